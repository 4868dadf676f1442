// drvhost sheet through the module pages of the sample printer: the colour-profile chooser
// of the add-profile page refuses a file that is not a colour profile; the chapter page turns
// a typed page list into one entry a page; the user quality button saves the entry chosen on
// the user settings page; the custom-sizes page writes its entries only at its OK, each entry
// shown from its own record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace drvhost_module_pages_test {
namespace {

using kovatest::HostRun;

class DrvhostModulePages : public kovatest::SampleCopyTest {
 protected:
  std::filesystem::path IniPath() const {
    return std::filesystem::path(root_) / "drives" / "c" / "_kova" / "Dorvale.ini";
  }
  // The settings file of user quality entry k: the user copies of the two qualities the
  // driver package gives the printer.
  std::filesystem::path QualityFile(int k) const {
    return std::filesystem::path(root_) / "drives" / "c" / "_kova" / (k == 0 ? "KOVAPhoto.ksr" : "KOVADraft.ksr");
  }
  // The name key of user quality entry k in the printer section.
  std::string QualityName(int k) const {
    const std::string text = kovatest::Slurp(IniPath());
    const std::string key = "\nQualityList" + std::to_string(k) + "Name=";
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return "(none)";
    const std::size_t from = at + key.size();
    return text.substr(from, text.find_first_of("\r\n", from) - from);
  }
};

// Page 1006 opens the colour-matching page, which opens the add-profile page; its browse
// button opens the colour-profile chooser, whose OK refuses a plain file with 10077 and
// stays open until cancelled.
TEST_F(DrvhostModulePages, TheProfileChooserRefusesAFileThatIsNoProfile) {
  std::ofstream(std::filesystem::path(root_) / "drives" / "c" / "plain.kcm")
      << "not a profile, just text that is long enough to read fifty-two bytes\n";
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1006", "--click", "3402",
                      "--click", "3924", "--file", "C:\\plain.kcm", "--click", "2826", "--cancel", "--cancel",
                      "--cancel"});
  EXPECT_NE(run.out.find("file dialog open: title \"Choose a colour profile\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"The file is not a colour profile for this printer.\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("sheet: Cancel, result 0"), std::string::npos) << run.out;
}

// The finishing page opens the cover-and-marks page, whose chapters button opens the chapter
// page. With
// the room for ten chapters and three trays the driver package gives the printer, "5,3-4,5"
// added gives pages 3, 4 and 5, sorted and with the repeated 5 once, as blank-sheet entries
// (the chapter kind the page starts with) from the chapter tray the page starts with; the
// fourth row stays empty.
TEST_F(DrvhostModulePages, TheChapterPageAddsOneEntryForEachTypedPage) {
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1004", "--click", "3364",
                      "--click", "3824", "--keys", "2776=5,3-4,5", "--click", "2792", "--click-item", "2800=1",
                      "--click-item", "2800=2", "--click-item", "2800=3", "--click-item", "2800=4", "--cancel",
                      "--cancel", "--cancel"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string out = run.out;
  const std::size_t added = out.find("--click 2792");
  ASSERT_NE(added, std::string::npos) << out;
  std::size_t at = added;
  for (const char* row : {"\"1 3 Blank sheet Tray 1 As set\" of 10", "\"2 4 Blank sheet Tray 1 As set\" of 10",
                          "\"3 5 Blank sheet Tray 1 As set\" of 10",
                          "\"4\" of 10"}) {
    at = out.find(row, at);
    ASSERT_NE(at, std::string::npos) << row << "\n" << out;
  }
  EXPECT_EQ(out.find("box \""), std::string::npos) << out;
}

// The print-quality page's button opens the user quality pages with the entry chosen in the
// list applied; their OK asks on the user settings page which entry to save into. Confirmed
// there, the settings are saved as that entry (set type 1: entry 1, with the name the applied
// entry brought, or the one typed on the user settings page); cancelled, nothing is saved.
TEST_F(DrvhostModulePages, TheUserQualityButtonSavesTheChosenEntryWhenConfirmed) {
  struct Case {
    const char* name;
    std::vector<std::string> actions;
    bool saved;
    const char* savedName;
  } const cases[] = {
      {"confirmed", {"--ok", "--click-item", "2457=6138", "--ok"}, true, "Photos"},
      {"named", {"--ok", "--click-item", "2457=6138", "--type", "2455=Mine", "--ok"}, true, "Mine"},
      {"cancelled", {"--cancel"}, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(QualityFile(1));
    const std::string name1 = QualityName(1);
    const std::string file0 = kovatest::Slurp(QualityFile(0));
    std::vector<std::string> args{"sheet", root_, "Kova Sample Printer", "document", "--page", "1006",
                                  "--click-item", "2134=Photos", "--click", "2136"};
    args.insert(args.end(), c.actions.begin(), c.actions.end());
    args.push_back("--cancel");
    HostRun run = Host(args);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(std::filesystem::exists(QualityFile(1)), c.saved) << run.out;
    if (c.saved) {
      EXPECT_GT(std::filesystem::file_size(QualityFile(1)), 0u);
    }
    EXPECT_EQ(QualityName(1), c.saved ? c.savedName : name1) << run.out;
    EXPECT_EQ(QualityName(0), "Photos");
    EXPECT_EQ(kovatest::Slurp(QualityFile(0)), file0);
  }
}

// The per-printer INI without the named section (its header and keys).
std::string WithoutSection(std::string text, const std::string& name) {
  const std::size_t at = text.find("[" + name + "]");
  if (at == std::string::npos) return text;
  const std::size_t end = text.find("\n[", at);
  text.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  return text;
}

// A key of the named section, or "(none)".
std::string SectionKey(const std::string& text, const std::string& name, const std::string& key) {
  const std::size_t at = text.find("[" + name + "]");
  if (at == std::string::npos) return "(none)";
  const std::size_t end = text.find("\n[", at);
  const std::size_t found = text.find("\n" + key + "=", at);
  if (found == std::string::npos || (end != std::string::npos && found > end)) return "(none)";
  const std::size_t from = found + key.size() + 2;
  return text.substr(from, text.find_first_of("\r\n", from) - from);
}

// The custom-sizes page keeps its edits until its OK: a tray chosen there updates only the
// entry being edited, so cancelling the page and the sheet leaves the per-printer INI byte
// for byte as it was.
TEST_F(DrvhostModulePages, ATrayChosenOnTheCustomSizesPageWritesNothingBeforeItsOk) {
  // The sheet's first opening writes its own keys.
  ASSERT_EQ(Host({"sheet", root_, "Kova Sample Printer", "device", "--cancel"}).exitCode, 0);
  const std::string before = kovatest::Slurp(IniPath());
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "device", "--click", "3461", "--type", "2365=Foo",
                      "--type", "2220=250.0", "--select", "2217=Tray 1", "--cancel", "--cancel"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("2217 ComboBox   \"Tray 1\""), std::string::npos) << run.out;
  EXPECT_EQ(kovatest::Slurp(IniPath()), before);
}

// Each entry of the custom-sizes list shows its own record, an empty one too: a size typed
// after choosing a new entry goes into that entry with its own (empty) name, not the name
// and width of the entry edited before, which keeps them; nothing else of the INI changes.
TEST_F(DrvhostModulePages, ACustomSizeEntryShowsItsOwnRecordWhenChosen) {
  ASSERT_EQ(Host({"sheet", root_, "Kova Sample Printer", "device", "--cancel"}).exitCode, 0);
  const std::string before = kovatest::Slurp(IniPath());
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "device", "--click", "3461", "--type", "2365=Foo",
                      "--type", "2224=100", "--click-item", "2364=110", "--type", "2220=200", "--ok", "--ok"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string after = kovatest::Slurp(IniPath());
  EXPECT_EQ(SectionKey(after, "FreeSize0us", "wdmFreeSizeName"), "Foo") << after;
  EXPECT_EQ(SectionKey(after, "FreeSize0us", "wdmFreeSizeWidth"), "4724");  // 100.0 mm
  EXPECT_EQ(SectionKey(after, "FreeSize1us", "wdmFreeSizeName"), "Free size 2");
  EXPECT_NE(SectionKey(after, "FreeSize1us", "wdmFreeSizeWidth"), "4724");
  EXPECT_EQ(SectionKey(after, "FreeSize1us", "wdmFreeSizeLength"), "9448");  // 200.0 mm
  EXPECT_EQ(WithoutSection(WithoutSection(after, "FreeSize0us"), "FreeSize1us"),
            WithoutSection(WithoutSection(before, "FreeSize0us"), "FreeSize1us"));
}

}  // namespace
}  // namespace drvhost_module_pages_test
