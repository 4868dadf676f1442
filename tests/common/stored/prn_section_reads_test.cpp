// The printer-side saves that find their file by a read (the settings folder looked at, the
// model's default settings file named in the model INI): a read that failed fails the save
// with its error and leaves the file as it was, never a save that answers success with
// nothing written.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "allocation_faults.h"
#include "field_ids.h"
#include "model_context.h"
#include "plat/system.h"
#include "stored/prn_section.h"
#include "stored/settings_file.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace kovatest {
namespace prn_section_reads_test {
namespace {

constexpr const char16_t* kSection = u"KOVA Sample";

// The platform's first allocation inside the first passing of g_step fails.
std::string g_step;
std::optional<FailPlatformAllocation> g_failing;
void FailAtTheStep(const char* step) {
  if (!g_failing && g_step == step) g_failing.emplace(1);
}

class PrnSectionReads : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    Copy(m_.work().printerName, kSection);
    Copy(m_.work().secondIniPath, u"C:\\drv\\KOVA2.INI");
    Copy(m_.work().driverDirectory, u"C:\\drv");
    root_.WriteFile(u"C:\\drv\\KOVA2.INI", "[us]\r\nDefaultKst=KOVAus.ksd\r\n");
    m_.SetRaw(fid::kdmLanguageID, 1);  // "us"
  }
  static void Copy(WCHAR* target, const char16_t* text) {
    int i = 0;
    for (; text[i]; ++i) target[i] = text[i];
    target[i] = 0;
  }
  DriverContext* ctx() { return m_.ctx(); }

  TempRoot root_;
  ModelContext m_;
};

TEST_F(PrnSectionReads, ASaveWhoseFileCannotBeFoundFailsWithTheError) {
  struct Case {
    const char* step;
    const char16_t* file;
    std::function<BOOL(DriverContext*)> save;
  } cases[] = {
      {"file look _kova", u"C:\\_kova\\Fennict.txt",
       [](DriverContext* c) { return SavePrnSection(u"C:\\Users\\me\\mine.kst", SFT_TEXTFILE, c); }},
      {"ini read KOVA2.INI", u"C:\\drv\\KOVAus.ksd", [](DriverContext* c) { return WriteInstallSettingsSection(c); }},
  };
  const std::string before = "[old]\r\nkept=1\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    root_.WriteFile(c.file, before);
    ASSERT_TRUE(c.save(ctx()));
    ASSERT_NE(root_.ReadFile(c.file), before) << "the sound save writes the file";
    root_.WriteFile(c.file, before);
    g_step = c.step;
    g_failing.reset();
    SetLastError(ERROR_SUCCESS);
    plat::WatchTestSteps(&FailAtTheStep);
    const BOOL saved = c.save(ctx());
    const DWORD error = GetLastError();
    plat::WatchTestSteps(nullptr);
    const bool fired = g_failing && g_failing->Fired();
    g_failing.reset();
    ASSERT_TRUE(fired);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(root_.ReadFile(c.file), before);
  }
}

}  // namespace
}  // namespace prn_section_reads_test
}  // namespace kovatest
