// The sample printer end to end in the shared core: its model description, its UI resource
// module and a context built for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "context_fixture.h"
#include "base/ui_strings.h"
#include "base/paths_and_names.h"
#include "model/capability_lists.h"
#include "model/rule_apply.h"
#include "build_paths.h"

namespace kovatest {
namespace sample_printer_test {
namespace {

std::string ReadSource(const std::string& relative) {
  std::ifstream in(kovatest::SourceDir() + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SampleResources : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    root_.WriteFile(kDataFile, ReadSource("samples/KOVA1.KMD"));
    root_.WriteFile(u"C:\\drv\\KOVAUIus.rc", ReadSource("samples/KOVAUIus.rc"));
    root_.WriteFile(u"C:\\drv\\hand.cur", ReadSource("samples/hand.cur"));
    root_.WriteFile(u"C:\\drv\\hand_pressed.cur", ReadSource("samples/hand_pressed.cur"));
    for (const char* name : {"check_off.bmp", "check_off_grey.bmp", "check_on.bmp", "check_on_grey.bmp",
                             "feed_short_edge.bmp", "feed_long_edge.bmp"})
      root_.WriteFile(u"C:\\drv\\" + std::u16string(name, name + std::char_traits<char>::length(name)),
                      ReadSource(std::string("samples/") + name));
  }
};

TEST_F(SampleResources, UiStringsComeFromTheModelsResourceModule) {
  HANDLE printer = Install(u"Sample", true, {plat::spooler::StringValue(u"HelpFileName", u"KOVAUS.HLP")});
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  ASSERT_NE(context->model, nullptr);
  // The model names "KOVAUIUS.DLL"; the language code of the context goes before the dot.
  EXPECT_EQ(std::u16string(GetUiResourcePath(context)), u"C:\\drv\\KOVAUIus.DLL");
  WCHAR text[64];
  EXPECT_EQ(LoadUiString(context, 13479, text, 64, 0), 8);
  EXPECT_EQ(std::u16string(text), u"Portrait");
  ReleaseContext(context, CTXR_DESTROY);
}

// The bins and papers an application lists carry the names of the resource module.
TEST_F(SampleResources, BinAndPaperNamesAreTheModulesTexts) {
  HANDLE printer = Install(u"Sample", true, {plat::spooler::StringValue(u"HelpFileName", u"KOVAUS.HLP")});
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  constexpr int kSlot = 64;
  auto names = [&](int (*list)(DriverContext*, WCHAR*, int)) {
    std::vector<std::u16string> out;
    const int n = list(context, nullptr, kSlot);
    if (n <= 0) return out;
    std::vector<WCHAR> buffer(static_cast<std::size_t>(n) * kSlot);
    EXPECT_EQ(list(context, buffer.data(), kSlot), n);
    for (int i = 0; i < n; ++i) out.emplace_back(buffer.data() + static_cast<std::size_t>(i) * kSlot);
    return out;
  };
  const auto bins = names(ListBinNames);
  ASSERT_FALSE(bins.empty());
  EXPECT_EQ(bins[0], u"Automatic selection");
  for (const auto& name : bins) EXPECT_FALSE(name.empty());
  const auto papers = names(ListPaperNames);
  ASSERT_FALSE(papers.empty());
  EXPECT_EQ(papers[0], u"Letter");
  for (const char16_t* paper : {u"A4", u"A5", u"Legal"})
    EXPECT_NE(std::find(papers.begin(), papers.end(), paper), papers.end()) << std::string(paper, paper + 2);
  for (const auto& name : papers) EXPECT_FALSE(name.empty());
  ReleaseContext(context, CTXR_DESTROY);
}

// The buttons of the installable-options page open its sub-pages, each through the page
// action of its rules.
TEST_F(SampleResources, OptionPageButtonsOpenTheirPages) {
  HANDLE printer = Install(u"Sample", true, {plat::spooler::StringValue(u"HelpFileName", u"KOVAUS.HLP")});
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  struct Case {
    WORD item;  // the button's control name
    WORD page;
  } const cases[] = {{1051, 1009}, {1052, 4031}, {1055, 4032}, {1056, 1013}, {1057, 1017}, {1059, 1041}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(ApplyConditionBlockTransacts(c.item, context), c.page);
  }
  ReleaseContext(context, CTXR_DESTROY);
}

}  // namespace
}  // namespace sample_printer_test
}  // namespace kovatest
