// drvhost sheet: the sample printer's document sheet driven as a person would, end to end
// through the installed interface library and the common property-sheet host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host_fixture.h"
#include "win/devmode.h"

namespace drvhost_sheet_test {
namespace {

using kovatest::HostRun;
using kovatest::kSamples;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DrvhostSheetTest : public kovatest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // A copy of the sample folder, whose UI module holds every page's template.
    samples_ = dir_ / "samples";
    std::filesystem::copy(kSamples, samples_, std::filesystem::copy_options::recursive);
    root_ = (dir_ / "root").string();
    HostRun install = Host({"install", root_, "Kova Sample Printer", samples_.string()});
    ASSERT_EQ(install.exitCode, 0) << install.err;
  }
  short OrientationIn(const std::string& file) {
    const std::string bytes = ReadAll(dir_ / file);
    if (bytes.size() < sizeof(DEVMODEW)) return 0;
    return reinterpret_cast<const DEVMODEW*>(bytes.data())->dmOrientation;
  }
  std::filesystem::path samples_;
  std::string root_;
};

TEST_F(DrvhostSheetTest, OrientationChangedAndAcceptedReachesTheDevmode) {
  const std::string out = (dir_ / "ok.dm").string();
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1001", "--click", "2027", "--ok",
                      "--out", out});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("page 1001 (opened)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("2027 Button     \"Landscape\" checked"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("sheet: OK, result 1"), std::string::npos) << run.out;
  EXPECT_EQ(OrientationIn("ok.dm"), 2);
}

TEST_F(DrvhostSheetTest, CancelLeavesTheDevmodeAsItWas) {
  // The application's device-mode: the sheet's own answer to OK without changes.
  const std::string base = (dir_ / "base.dm").string(), out = (dir_ / "cancel.dm").string();
  ASSERT_EQ(Host({"sheet", root_, "Kova Sample Printer", "document", "--ok", "--out", base}).exitCode, 0);
  ASSERT_EQ(OrientationIn("base.dm"), 1);
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--devmode", base, "--click", "2027",
                      "--cancel", "--out", out});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("sheet: Cancel, result 0"), std::string::npos) << run.out;
  EXPECT_EQ(OrientationIn("cancel.dm"), 1);
}

// Transparency makes duplex ask first (an OK/Cancel warning): the answer given with --answer
// decides whether the duplex check box keeps its tick, and the box shows with that answer.
TEST_F(DrvhostSheetTest, AnAlertIsAnsweredEachWay) {
  struct Case {
    const char* answer;
    int code;
    const char* duplex;  // the check box after the click
  };
  for (const Case& c : {Case{"cancel", 2, "\"IDC_FUNCSELECTDUPLEX\"                   enabled visible"},
                        Case{"ok", 1, "\"IDC_FUNCSELECTDUPLEX\" checked           enabled visible"}}) {
    SCOPED_TRACE(c.answer);
    HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--select", "2009=13", "--page", "1004",
                        "--answer", c.answer, "--click", "2105", "--cancel"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::size_t clicked = run.out.find("page 1004 (after --click)");
    ASSERT_NE(clicked, std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::string("2105 Button     ") + c.duplex, clicked), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("(type 0x31, answer " + std::to_string(c.code) + ")"), std::string::npos) << run.out;
  }
  // Without the transparency no box asks.
  HostRun plain = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1004", "--answer", "cancel",
                        "--click", "2105", "--cancel"});
  ASSERT_EQ(plain.exitCode, 0) << plain.out << plain.err;
  EXPECT_EQ(plain.out.find("type 0x31"), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("2105 Button     \"IDC_FUNCSELECTDUPLEX\" checked"), std::string::npos) << plain.out;
}

// Neither sheet shows an Apply button: --apply applies as the person's Apply would and the
// sheet stays open on its page. A later Cancel leaves what was applied in force and drops
// what changed after it: the document sheet reports the applied device-mode accepted, the
// device sheet reports itself not accepted (its settings were saved by the Apply). The lock
// box ticked on the device sheet locks the selected tray (tray 1): the apply stores that lock
// and the trays the tray list shows as fitted (trays 1 to 3), and nothing else of the
// printer's data.
TEST_F(DrvhostSheetTest, ApplyRecordsTheChangesAndKeepsTheSheetOpen) {
  struct Case {
    const char* sheet;
    const char* page;
    const char* control;
    const char* afterApply;  // clicked after the apply, then cancelled
    const char* outcome;
  };
  for (const Case& c : {Case{"document", "1001", "2027", "2026", "sheet: OK, result 1"},
                        Case{"device", "1011", "2551", "2551", "sheet: OK, result 0"}}) {
    SCOPED_TRACE(c.sheet);
    // The first opening brings the preset lists up to date (printer data of its own).
    ASSERT_EQ(Host({"sheet", root_, "Kova Sample Printer", c.sheet, "--cancel"}).exitCode, 0);
    HostRun before = Host({"printers", root_});
    ASSERT_EQ(before.exitCode, 0) << before.err;
    const std::string out = (dir_ / (std::string(c.sheet) + ".dm")).string();
    HostRun run = Host({"sheet", root_, "Kova Sample Printer", c.sheet, "--click", c.control, "--apply", "--click",
                        c.afterApply, "--cancel", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("could not be done"), std::string::npos) << run.out;
    const std::size_t applied = run.out.find(std::string("page ") + c.page + " (after --apply)");
    ASSERT_NE(applied, std::string::npos) << run.out;
    // The clicked control shows checked on the page after the apply.
    const std::size_t shown = run.out.find(std::string(c.control) + " Button", applied);
    ASSERT_NE(shown, std::string::npos) << run.out;
    EXPECT_NE(run.out.substr(shown, run.out.find('\n', shown) - shown).find("checked"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.outcome), std::string::npos) << run.out;
    if (std::string(c.sheet) == "document") {
      EXPECT_EQ(OrientationIn("document.dm"), 2);
    } else {
      std::string expected = before.out;
      for (const char* name : {"Tray1Lock", "Tray1Field", "Tray2Field", "Tray3Field"}) {
        const std::string unset = std::string(name) + "  REG_BINARY  00 00 00 00";
        const std::size_t at = expected.find(unset);
        ASSERT_NE(at, std::string::npos) << name << "\n" << before.out;
        expected.replace(at, unset.size(), std::string(name) + "  REG_BINARY  01 00 00 00");
      }
      EXPECT_EQ(Host({"printers", root_}).out, expected);
    }
  }
}

TEST_F(DrvhostSheetTest, SelectionsShowAndBadArgumentsAreRefused) {
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--select", "2009=12", "--cancel"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("2009 ComboBox   \"12\" of 4"), std::string::npos) << run.out;
  EXPECT_EQ(Host({"sheet", root_, "Kova Sample Printer"}).exitCode, 2);
  EXPECT_EQ(Host({"sheet", root_, "Kova Sample Printer", "document", "--answer", "maybe"}).exitCode, 2);
  EXPECT_EQ(Host({"sheet", root_, "Kova Sample Printer", "document", "--bogus"}).exitCode, 2);
  EXPECT_EQ(Host({"sheet", root_, "No Such Printer", "document"}).exitCode, 1);
}

// A click on a list's item selects it (a list box also gets the press over the item); the
// focus goes to a control the page shows. Either fails, and says so, for a control or item
// the page does not have.
TEST_F(DrvhostSheetTest, ItemClicksAndFocus) {
  struct Case {
    const char* action;
    const char* value;
    bool done;
  } const cases[] = {
      {"--click-item", "2009=13", true},
      {"--click-item", "2009=no such item", false},
      {"--click-item", "9999=1", false},
      {"--focus", "2009", true},
      {"--focus", "9999", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.value);
    HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", c.action, c.value, "--cancel"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string echo = std::string(c.action) + " " + c.value;
    const std::size_t at = run.out.find(echo);
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
    EXPECT_EQ(line.find("could not be done") == std::string::npos, c.done) << line;
  }
  HostRun clicked = Host({"sheet", root_, "Kova Sample Printer", "document", "--click-item", "2009=13", "--cancel"});
  EXPECT_NE(clicked.out.find("2009 ComboBox   \"13\" of 4"), std::string::npos) << clicked.out;
  EXPECT_EQ(Host({"sheet", root_, "Kova Sample Printer", "document", "--focus"}).exitCode, 2);
}

// On the installable-options page the tray list draws each tray with its paper; choosing a
// tray and a paper for it stores the paper's code as that tray's paper in printer data, and
// leaves the other trays' papers as they were.
TEST_F(DrvhostSheetTest, ATrayTakesThePaperChosenForIt) {
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "device", "--select", "2166=Tray 3", "--select",
                      "2168=A4", "--ok"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("could not be done"), std::string::npos) << run.out;
  const std::size_t opened = run.out.find("page 1011 (opened)");
  ASSERT_NE(opened, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("drawn: \"Tray\" \"Paper\" \"Feed\" \"Media type\" \"Tray 1\" \"A4\" \"Tray 2\" \"Tray 3\"\n",
                         opened),
            std::string::npos)
      << run.out;
  const std::size_t chosen = run.out.find("page 1011 (after --select)", run.out.find("--select 2168=A4"));
  ASSERT_NE(chosen, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"Tray 3\" \"A4\"\n", chosen), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("sheet: OK"), std::string::npos) << run.out;
  const std::string data = Host({"printers", root_}).out;
  for (const char* stored : {"Tray1Paper  REG_BINARY  09 00", "Tray2Paper  REG_BINARY  00 00",
                             "Tray3Paper  REG_BINARY  09 00", "Tray3Field  REG_BINARY  01 00 00 00"})
    EXPECT_NE(data.find(stored), std::string::npos) << stored << "\n" << data;
}

}  // namespace
}  // namespace drvhost_sheet_test
