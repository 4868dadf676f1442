// Every page of the sample printer's sheets as a person reads it: words and numbers, no
// symbols or bare value ids, every label beside the control it names, no label twice, and
// no choice that offers nothing; and the sample model agreeing with itself: what it reports
// it can do is what its defaults and the job's commands do.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace drvhost_sample_pages_test {
namespace {

using kovatest::HostRun;
using kovatest::Slurp;

struct Shown {
  int id = 0;
  std::string cls;
  std::string text;  // what the listing shows between the quotes ("" without quotes)
  bool items = false;
  int count = 0;  // "of N" for lists and combos
  bool enabled = false;
  bool visible = false;
};

// The controls of the block that starts with head ("page N (after --page)", or a dialog's
// "dialog N \"Title\" (opened)") of a sheet's listing.
std::vector<Shown> ControlsOf(const std::string& out, const std::string& head) {
  std::vector<Shown> found;
  std::size_t at = out.find(head);
  if (at == std::string::npos) return found;
  std::istringstream lines(out.substr(at + head.size()));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    if (line.rfind("   ", 0) != 0 || line.rfind("        ", 0) == 0) {
      if (line.rfind("        ", 0) == 0) continue;  // drawn rows of a list view
      break;
    }
    std::istringstream words(line);
    Shown c;
    words >> c.id >> c.cls;
    const std::size_t open = line.find('"'), close = line.rfind('"');
    if (open != std::string::npos && close > open) c.text = line.substr(open + 1, close - open - 1);
    const std::size_t of = line.find(" of ", close == std::string::npos ? 0 : close);
    if (of != std::string::npos) {
      c.items = true;
      c.count = std::atoi(line.c_str() + of + 4);
    }
    c.enabled = line.find(" enabled ") != std::string::npos;
    c.visible = line.find(" visible") != std::string::npos;
    found.push_back(c);
  }
  return found;
}

bool IsField(const std::string& cls) {
  return cls == "ComboBox" || cls == "Edit" || cls == "ListBox" || cls == "SysListView32" ||
         cls == "msctls_trackbar32" || cls == "SysTreeView32";
}

bool IsBareNumber(const std::string& text) {
  return text.size() >= 4 && text.find_first_not_of("0123456789") == std::string::npos;
}

// The lines of a many-line text as the listing escapes it.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  const std::string breakAt = "\\x0d\\x0a";
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(breakAt, from)) != std::string::npos; from = at + breakAt.size())
    lines.push_back(text.substr(from, at - from));
  lines.push_back(text.substr(from));
  return lines;
}

// The text of a string of the sample's UI script.
std::string SampleString(int id) {
  const std::string script = Slurp(std::filesystem::path(kovatest::kSamples) / "KOVAUIus.rc");
  std::smatch m;
  const std::regex line("\\n\\s*" + std::to_string(id) + "\\s+\"([^\"]*)\"");
  return std::regex_search(script, m, line) ? m[1].str() : std::string();
}


// The push buttons of a template of the sample's UI script, in template order.
std::vector<int> PushButtonsOf(int templateId) {
  std::istringstream script(Slurp(std::filesystem::path(kovatest::kSamples) / "KOVAUIus.rc"));
  const std::regex head("^(\\d+) DIALOGEX .*"), button("^\\s*CONTROL \"[^\"]*\", (\\d+), \"Button\", BS_PUSHBUTTON.*");
  std::vector<int> found;
  std::string line;
  int current = 0;
  std::smatch m;
  while (std::getline(script, line)) {
    if (std::regex_match(line, m, head)) current = std::stoi(m[1].str());
    else if (current == templateId && std::regex_match(line, m, button)) found.push_back(std::stoi(m[1].str()));
  }
  return found;
}

// What an action printed: the lines after its own line up to the next action's.
std::string ActionOutput(const std::string& out, const std::string& action) {
  const std::size_t at = out.find("\n" + action + "\n");
  if (at == std::string::npos) return std::string();
  const std::size_t from = at + action.size() + 2;
  std::size_t to = out.find("\n--", from);
  return out.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

class DrvhostSamplePagesTest : public kovatest::SampleHostTest {};

TEST_F(DrvhostSamplePagesTest, EveryPageReadsAsWordsWithEachLabelBesideItsControl) {
  struct Page {
    const char* sheet;
    int id;
    int openedFrom = 0;  // the page whose button opens the dialog id
    const char* opener = nullptr;
    const char* title = nullptr;
    bool tab = false;  // the opener opens a sheet: the page is its tab id
    const char* closer = nullptr;  // the button that closes the dialog, when it has no Cancel
  };
  // Every page of both sheets, and the dialogs their buttons open.
  const Page pages[] = {{"document", 1001},
                        {"document", 1002},
                        {"document", 1003},
                        {"document", 1004},
                        {"document", 1005},
                        {"document", 1006},
                        {"document", 1010},
                        {"document", 4023},
                        {"device", 1011},
                        {"device", 1008},
                        {"device", 4019},
                        {"document", 1007, 1001, "2002", "Preset Maintenance", false, "8"},
                        {"document", 1019, 1001, "2033", "Print Type"},
                        {"document", 1032, 1002, "2038", "Save Preset"},
                        {"document", 1022, 1003, "2091", "Text Stamp"},
                        {"document", 1023, 1003, "2092", "Picture Stamp"},
                        {"document", 1037, 1003, "2407", "Overlay"},
                        {"document", 1042, 1004, "3364", "Cover and Marks"},
                        {"document", 4010, 1006, "3402", "Color Matching Mode"},
                        {"device", 1009, 1011, "3450", "Fonts"},
                        {"device", 4031, 1011, "3452", "Limitation"},
                        {"device", 4032, 1011, "3457", "Limitation Status"},
                        {"device", 1017, 1011, "3461", "Custom Sizes"},
                        {"document", 1021, 1006, "2136", nullptr, true},
                        {"document", 1038, 1006, "2136", nullptr, true}};
  // What a button does, in the words its label must say.
  const struct {
    int page, id;
    const char* label;
  } meanings[] = {{1007, 2140, "Delete"},       {1007, 2141, "Refresh"}, {1007, 2142, "Load..."},
                  {1007, 2143, "Move Up"},      {1007, 2144, "Move Down"}, {1007, 8, "Close"},
                  {1001, 2002, "Edit Presets..."}, {1001, 2034, "Restore Defaults"},
                  {1001, 2033, "Print Type..."}, {1002, 2038, "Save Preset..."},
                  {1004, 2096, "Edit Presets..."}, {1004, 3364, "Cover and Marks..."},
                  {1042, 2714, "Edit Presets..."}, {1042, 3824, "Chapters..."}};
  // The owner-drawn buttons draw a string of their own in place of their window text.
  const struct {
    int id, string;
  } drawn[] = {{2143, 13189}, {2144, 13190}, {2140, 13191}};
  for (const auto& d : drawn) {
    for (const auto& m : meanings) {
      if (m.id == d.id) {
        EXPECT_EQ(SampleString(d.string), m.label) << d.string;
      }
    }
  }
  for (const Page& p : pages) {
    SCOPED_TRACE(std::to_string(p.id));
    std::vector<std::string> args{"sheet", root_, "Kova Sample Printer", p.sheet, "--page", std::to_string(p.id)};
    std::string head = "page " + std::to_string(p.id) + " (after --page)";
    if (p.opener && p.tab) {
      args = {"sheet",  root_,    "Kova Sample Printer", p.sheet, "--page", std::to_string(p.openedFrom),
              "--click", p.opener, "--page", std::to_string(p.id), "--cancel"};
    } else if (p.opener) {
      args = {"sheet", root_, "Kova Sample Printer", p.sheet, "--page", std::to_string(p.openedFrom), "--click",
              p.opener};
      if (p.closer) {
        args.insert(args.end(), {"--click", p.closer});
      } else {
        args.push_back("--cancel");
      }
      head = "dialog " + std::to_string(p.id) + " \"" + p.title + "\" (opened)";
    }
    args.push_back("--cancel");
    HostRun run = Host(args);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    std::vector<Shown> all = ControlsOf(run.out, head);
    std::vector<Shown> shown;
    for (const Shown& c : all)
      if (c.visible) shown.push_back(c);
    ASSERT_FALSE(shown.empty()) << run.out;
    // The tray lines of the first settings page name the sample printer's trays that keep a
    // paper (trays 1 to 3), not trays it does not have, whose lines showed no paper.
    if (p.id == 1010) {
      std::set<int> trays;
      for (const Shown& c : shown)
        for (int line : {2410, 2411, 2412, 2413, 2538, 2539, 2540, 2770})
          if (c.id == line) trays.insert(line);
      EXPECT_EQ(trays, (std::set<int>{2410, 2412, 2413}));
    }
    for (const auto& m : meanings) {
      if (m.page != p.id) continue;
      bool found = false;
      for (const Shown& c : shown)
        if (c.id == m.id) {
          found = true;
          EXPECT_EQ(c.text, m.label) << m.id;
        }
      EXPECT_TRUE(found) << m.id;
    }
    std::set<std::string> labels, texts;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const Shown& c = shown[i];
      SCOPED_TRACE(std::to_string(c.id) + " \"" + c.text + "\"");
      // A line of text (a tray's name among them) stands once on a page.
      if (c.cls == "Static" && !c.text.empty()) {
        EXPECT_TRUE(texts.insert(c.text).second) << "the text stands twice";
      }
      // A choice of a page is named by a label right before it or after it.
      if (c.cls == "ComboBox" && c.enabled && !p.opener) {
        auto labelAt = [&](std::size_t k) {
          return k < shown.size() && shown[k].cls == "Static" && !shown[k].text.empty() && shown[k].text.back() == ':';
        };
        // Or by the check box right before it that switches it on.
        const bool switched = i > 0 && shown[i - 1].cls == "Button" && !shown[i - 1].text.empty();
        EXPECT_TRUE((i > 0 && labelAt(i - 1)) || labelAt(i + 1) || switched) << "a choice without its label";
      }
      for (const char* symbol : {"KPD_", "IDC_", "IDD_"}) EXPECT_EQ(c.text.find(symbol), std::string::npos);
      if (c.cls != "Edit") {
        EXPECT_FALSE(IsBareNumber(c.text));
      }
      // A settings summary names each value in words.
      if (c.cls == "Edit" && c.text.find("\\x0d\\x0a") != std::string::npos) {
        for (const std::string& line : LinesOf(c.text)) {
          EXPECT_FALSE(IsBareNumber(line)) << line;
          // "Label: value": the value is there, and in words.
          const std::size_t colon = line.rfind(": ");
          if (colon == std::string::npos) continue;
          EXPECT_LT(colon + 2, line.size()) << "a label without its value: " << line;
          EXPECT_FALSE(IsBareNumber(line.substr(colon + 2))) << line;
        }
      }
      EXPECT_EQ(c.text.find("::"), std::string::npos);
      // A one-line edit is named by a label right before or after it.
      if (c.cls == "Edit" && c.text.find("\\x0d\\x0a") == std::string::npos) {
        auto labelAt = [&](std::size_t k) {
          return k < shown.size() && shown[k].cls == "Static" && !shown[k].text.empty() && shown[k].text.back() == ':';
        };
        EXPECT_TRUE((i > 0 && labelAt(i - 1)) || labelAt(i + 1)) << "an edit without its label";
      }
      // A choice or list on a page offers something, greyed or not: an empty list shows
      // nothing a person could ever choose.
      if (c.cls == "ComboBox" || c.cls == "ListBox") {
        EXPECT_GT(c.count, 0);
      }
      const bool label = c.cls == "Static" && !c.text.empty() && c.text.back() == ':';
      // A line of text does not stand apart repeating what a list of the page shows chosen.
      if (c.cls == "Static" && !c.text.empty() && !label) {
        for (const Shown& list : shown) {
          if (list.cls == "ListBox" || list.cls == "ComboBox") {
            EXPECT_FALSE(list.text == c.text || list.text.rfind(c.text + " ", 0) == 0)
                << "the choice of " << list.id << " stands again apart from it";
          }
        }
      }
      if (!label) continue;
      EXPECT_TRUE(labels.insert(c.text).second) << "the label stands twice";
      const bool before = i + 1 < shown.size() && IsField(shown[i + 1].cls);
      const bool after = i > 0 && IsField(shown[i - 1].cls);
      EXPECT_TRUE(before || after) << "a label without its control";
    }
  }
}

// The user settings sheet shows the pages that hold something: its third page, of which the
// sample offers nothing, is left out.
TEST_F(DrvhostSamplePagesTest, TheUserSettingsSheetShowsNoEmptyPage) {
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1006", "--click", "2136",
                      "--page", "1029", "--cancel", "--cancel"});
  EXPECT_NE(run.out.find("--page 1029  (could not be done: the sheet has no page \"1029\"; its pages: 1021 \"User "
                         "Quality\", 1038 \"Color Balance\")"),
            std::string::npos)
      << run.out;
}

// The colour balance page's settings run from -50 to 50 and start at 0: a slider steps its
// edit's value below 0, a typed value stands, and the two buttons step red, green and blue
// together.
TEST_F(DrvhostSamplePagesTest, TheColourBalanceSettingsTakeTheirRange) {
  const struct {
    std::vector<std::string> actions;
    std::vector<std::pair<int, const char*>> shown;  // edit, text
  } cases[] = {
      {{}, {{2263, "0"}, {2266, "0"}, {2269, "0"}, {2272, "0"}, {2274, "0"}, {2276, "0"}}},
      {{"--scroll", "2264=line-up"}, {{2263, "-1"}}},
      {{"--scroll", "2270=page-down"}, {{2269, "10"}}},
      {{"--type", "2266=35"}, {{2266, "35"}}},
      {{"--click", "2502"}, {{2272, "-1"}, {2274, "-1"}, {2276, "-1"}, {2269, "0"}}},
      {{"--click", "2503"}, {{2272, "1"}, {2274, "1"}, {2276, "1"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"sheet", root_, "Kova Sample Printer", "document", "--page", "1006",
                                  "--click", "2136", "--page", "1038"};
    args.insert(args.end(), c.actions.begin(), c.actions.end());
    args.insert(args.end(), {"--cancel", "--cancel"});
    SCOPED_TRACE(c.actions.empty() ? std::string("opened") : c.actions[1]);
    HostRun run = Host(args);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string head = c.actions.empty() ? "page 1038 (after --page)" : "page 1038 (after " + c.actions[0] + ")";
    const std::vector<Shown> page = ControlsOf(run.out, head);
    for (const auto& [id, text] : c.shown) {
      bool found = false;
      for (const Shown& s : page)
        if (s.id == id) {
          found = true;
          EXPECT_EQ(s.text, text) << id;
        }
      EXPECT_TRUE(found) << id << run.out;
    }
  }
}

// The contrast slider dragged to each of its positions shows that position in its edit,
// and the last one dragged is what the device-mode stores.
TEST_F(DrvhostSamplePagesTest, ADraggedSliderStoresItsPosition) {
  std::vector<std::string> args{"sheet", root_, "Kova Sample Printer", "document", "--page", "1006",
                                "--click", "2136", "--page", "1038"};
  std::vector<int> positions;
  for (int v = -50; v <= 50; ++v) positions.push_back(v);
  positions.push_back(25);
  for (int v : positions) args.insert(args.end(), {"--scroll", "2267=thumb:" + std::to_string(v)});
  const std::string out = (dir_ / "out.dm").string();
  // OK on the user settings, on the box that saves them, and on the sheet.
  args.insert(args.end(), {"--ok", "--ok", "--ok", "--out", out});
  HostRun run = Host(args);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  std::size_t from = 0;
  for (int v : positions) {
    const std::string action = "\n--scroll 2267=thumb:" + std::to_string(v) + "\n";
    from = run.out.find(action, from);
    ASSERT_NE(from, std::string::npos) << action;
    bool found = false;
    for (const Shown& c : ControlsOf(run.out.substr(from), action.substr(1)))
      if (c.id == 2266) {
        found = true;
        EXPECT_EQ(c.text, std::to_string(v));
      }
    EXPECT_TRUE(found) << v;
    ++from;
  }
  HostRun shown = Host({"devmode", out});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.out.find("kdmContrast                      25"), std::string::npos) << shown.out;
}

// The print-quality page's user-quality list names each entry beside its picture: the two
// the driver package ships, and a quality saved over the second under a new name.
TEST_F(DrvhostSamplePagesTest, TheUserQualityListNamesEachSavedQuality) {
  HostRun save = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1006", "--click-item",
                       "2134=Drafts", "--click", "2136", "--ok", "--type", "2455=Mine", "--click-item", "2457=6138",
                       "--ok", "--ok"});
  ASSERT_EQ(save.exitCode, 0) << save.out << save.err;
  EXPECT_NE(save.out.find("   2134 ListBox    \"Photos\" of 2 "), std::string::npos) << save.out;
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1006", "--click-item",
                      "2134=Mine", "--click-item", "2134=Photos", "--cancel"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  for (const char* name : {"Mine", "Photos"}) {
    const std::vector<Shown> page = ControlsOf(run.out, std::string("--click-item 2134=") + name + "\n");
    bool found = false;
    for (const Shown& c : page)
      if (c.id == 2134) {
        found = true;
        EXPECT_EQ(c.text, name);
        EXPECT_EQ(c.count, 2);
      }
    EXPECT_TRUE(found) << name << run.out;
  }
}

// The setting-lock dialog names the locked pages per sheet in words, and under the lock of
// every kind each kind the layout page offers, one a line.
TEST_F(DrvhostSamplePagesTest, TheLockDialogNamesThePagesPerSheet) {
  const struct {
    std::vector<std::string> actions;
    const char* head;
    const char* shown;
  } cases[] = {
      {{}, "dialog 4031 \"Limitation\" (opened)", "1 page per sheet"},
      {{"--click", "3151"}, "dialog 4031 \"Limitation\" (after --click)",
       "1 page per sheet\\x0d\\x0a2 pages per sheet\\x0d\\x0a4 pages per sheet\\x0d\\x0a9 pages per "
       "sheet\\x0d\\x0a16 pages per sheet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    std::vector<std::string> args{"sheet", root_, "Kova Sample Printer", "device", "--page", "1011", "--click", "3452"};
    args.insert(args.end(), c.actions.begin(), c.actions.end());
    args.insert(args.end(), {"--cancel", "--cancel"});
    HostRun run = Host(args);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    bool found = false;
    for (const Shown& shown : ControlsOf(run.out, c.head)) {
      if (shown.id != 3150) continue;
      found = true;
      EXPECT_EQ(shown.text, c.shown);
    }
    EXPECT_TRUE(found) << run.out;
  }
}

// The capability the printer reports, the settings a job asks for and the command the
// printer gets agree: a duplex unit is reported and duplex goes out, collation is reported
// and collated copies go out collated, a printer that reports no colour starts in grey, and
// the custom paper and the free sizes that the paper list offers go out with their size.
TEST_F(DrvhostSamplePagesTest, WhatTheModelReportsIsWhatItsJobsDo) {
  struct Case {
    const char* capability;  // a line of the caps listing
    std::vector<std::string> settings;
    std::vector<std::string> sheet;  // the document sheet's steps that make the job's device-mode
    std::vector<const char*> commands;  // lines of the job's commands
  };
  const Case cases[] = {
      {"DC_DUPLEX: 1", {"duplex=long"}, {}, {"@PJL SET DUPLEX=ON"}},
      {"DC_COLLATE: 1", {"copies=3", "collate=on"}, {}, {"@PJL SET COLLATE=ON"}},
      {"DC_COLLATE: 1", {"copies=3", "collate=off"}, {}, {"@PJL SET COLLATE=OFF"}},
      {"DC_COLORDEVICE: 0", {}, {}, {"@PJL SET RENDERMODE=GRAYSCALE"}},
      // 250 x 150 mm in 1200-dpi units.
      {"  256",
       {},
       {"--select", "2017=Custom paper", "--type", "2682=250", "--type", "2689=150", "--ok", "--ok"},
       {"@PJL SET PAPER=CUSTOM", "@PJL SET CUSTOMWIDTH = 7086 ", "@PJL SET CUSTOMLENGTH = 11810 "}},
      // A free size printed on is A4 until the free-size page makes it another; the lists name
      // it with its size.
      {"  386",
       {},
       {"--select", "2017=Free size 3(210.0 x 297.0mm)", "--select", "2023=Free size 3(210.0 x 297.0mm)", "--ok"},
       {"@PJL SET PAPER=CUSTOM", "@PJL SET CUSTOMWIDTH = 9921 ", "@PJL SET CUSTOMLENGTH = 14031 "}},
      // A free size chosen as the paper only, printed at a size of the model's own, still
      // tells the printer the paper's size.
      {"  386",
       {},
       {"--select", "2017=Free size 3(210.0 x 297.0mm)", "--select", "2023=A4", "--ok"},
       {"@PJL SET PAPER=CUSTOM", "@PJL SET CUSTOMWIDTH = 9921 ", "@PJL SET CUSTOMLENGTH = 14031 "}},
  };
  const std::string job = (std::filesystem::path(kovatest::kSamples) / "job-two-pages.txt").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands.back());
    HostRun caps = Host({"caps", root_, "Kova Sample Printer"});
    ASSERT_EQ(caps.exitCode, 0) << caps.err;
    EXPECT_NE(caps.out.find(std::string(c.capability) + "\n"), std::string::npos) << caps.out;
    std::string jobFile = job;
    if (!c.sheet.empty()) {
      const std::string devmode = (dir_ / "job.dm").string();
      std::vector<std::string> args{"sheet", root_, "Kova Sample Printer", "document"};
      args.insert(args.end(), c.sheet.begin(), c.sheet.end());
      args.insert(args.end(), {"--out", devmode});
      HostRun sheet = Host(args);
      ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
      ASSERT_NE(sheet.out.find("sheet: OK, result 1"), std::string::npos) << sheet.out;
      jobFile = (dir_ / "job.txt").string();
      std::ofstream(jobFile, std::ios::binary | std::ios::trunc) << "devmode " << devmode << "\n" << Slurp(job);
    }
    std::vector<std::string> args{"print", root_, "Kova Sample Printer", jobFile};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    HostRun print = Host(args);
    ASSERT_EQ(print.exitCode, 0) << print.out << print.err;
    HostRun dump = Host({"dump", root_, "C:\\KovaPort\\KovaSample.prn"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    for (const char* command : c.commands) EXPECT_NE(dump.out.find(command), std::string::npos) << dump.out;
  }
}

// The custom paper and the free sizes are offered with the trays that take them (the manual
// feed and tray 1) and not with trays 2 and 3, for the document's paper and the print size alike.
TEST_F(DrvhostSamplePagesTest, CustomPaperIsOfferedWithTheTraysThatFeedIt) {
  const struct {
    const char* tray;
    int papers;  // the papers each of the two lists offers
  } cases[] = {{"Manual feed", 21}, {"Tray 1", 21}, {"Tray 2", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tray);
    HostRun sheet = Host({"sheet", root_, "Kova Sample Printer", "document", "--select",
                          std::string("2007=") + c.tray, "--cancel"});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
    // The page as it stands after the choice: its last listing.
    for (const char* list : {"2017", "2023"}) {
      const std::size_t at = sheet.out.rfind(std::string(list) + " ComboBox ");
      ASSERT_NE(at, std::string::npos) << sheet.out;
      const std::string line = sheet.out.substr(at, sheet.out.find('\n', at) - at);
      EXPECT_NE(line.find("\"A4\" of " + std::to_string(c.papers) + " "), std::string::npos) << line;
    }
  }
  // Custom paper can be chosen with the manual feed.
  HostRun sheet = Host({"sheet", root_, "Kova Sample Printer", "document", "--select", "2007=Manual feed",
                        "--select", "2017=Custom paper", "--ok", "--cancel"});
  ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
  const std::size_t at = sheet.out.rfind("2017 ComboBox ");
  ASSERT_NE(at, std::string::npos) << sheet.out;
  EXPECT_EQ(sheet.out.compare(at, 36, "2017 ComboBox   \"Custom paper\" of 21"), 0) << sheet.out;
}

// The paper lists the printer reports and the one the sheet offers hold the same papers: the
// model's papers, the custom paper and the ten free sizes of the free-size page, each by name.
TEST_F(DrvhostSamplePagesTest, ThePaperListsOfferTheFreeSizes) {
  HostRun caps = Host({"caps", root_, "Kova Sample Printer", "DC_PAPERS", "DC_PAPERNAMES"});
  ASSERT_EQ(caps.exitCode, 0) << caps.err;
  const std::size_t names = caps.out.find("DC_PAPERNAMES: ");
  ASSERT_NE(names, std::string::npos) << caps.out;
  const std::string codes = caps.out.substr(0, names), texts = caps.out.substr(names);
  EXPECT_NE(codes.find("DC_PAPERS: 21 entries\n"), std::string::npos) << caps.out;
  EXPECT_NE(texts.find("DC_PAPERNAMES: 21 entries\n"), std::string::npos) << caps.out;
  HostRun sheet = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1001", "--cancel"});
  ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
  EXPECT_NE(sheet.out.find("2017 ComboBox   \"A4\" of 21"), std::string::npos) << sheet.out;
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE(n);
    EXPECT_NE(codes.find("  " + std::to_string(384 + n) + "\n"), std::string::npos);
    EXPECT_NE(texts.find("  \"Free size " + std::to_string(n + 1) + "(210.0 x 297.0mm)\"\n"), std::string::npos);
  }
}

// A value typed on the first page stays after OK, with the first preset selected (the change
// drops the selection) and without one.
TEST_F(DrvhostSamplePagesTest, AValueTypedOnTheFirstPageStays) {
  const std::string noPreset = (dir_ / "no-preset.dm").string();
  HostRun made = Host({"devmode", root_, "Kova Sample Printer", "--set", "kdmPresetNo=-1", "--out", noPreset});
  ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
  const struct {
    bool preset;
    const char* typed;  // CONTROL=TEXT
    const char* field;  // a line of the returned device-mode
  } cases[] = {
      {true, "2415=50", "kdmScaleV                        500\n"},
      {true, "2417=60", "kdmScaleH                        600\n"},
      {true, "2020=80", "scale        80 %\n"},
      {false, "2415=50", "kdmScaleV                        500\n"},
      {false, "2417=250", "kdmScaleH                        2500\n"},
  };
  const std::string out = (dir_ / "out.dm").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.preset ? "preset " : "no preset ") + c.typed);
    std::vector<std::string> args{"sheet", root_, "Kova Sample Printer", "document"};
    if (!c.preset) args.insert(args.end(), {"--devmode", noPreset});
    args.insert(args.end(), {"--type", c.typed, "--ok", "--out", out});
    HostRun run = Host(args);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_NE(run.out.find("sheet: OK, result 1"), std::string::npos) << run.out;
    HostRun shown = Host({"devmode", out});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find(c.field), std::string::npos) << shown.out;
  }
}

// OK on the custom sizes writes back the sizes nobody edited exactly as they were stored.
TEST_F(DrvhostSamplePagesTest, OkOnTheCustomSizesKeepsEveryStoredSize) {
  const std::filesystem::path ini = dir_ / "root" / "drives" / "c" / "_kova" / "Dorvale.ini";
  // The free-size sections' size keys, in file order.
  auto sizes = [&] {
    std::istringstream lines(Slurp(ini));
    std::string line, kept;
    while (std::getline(lines, line))
      if (line.rfind("wdmFreeSizeWidth=", 0) == 0 || line.rfind("wdmFreeSizeLength=", 0) == 0) kept += line + "\n";
    return kept;
  };
  const std::string before = sizes();
  ASSERT_NE(before.find("wdmFreeSizeLength=14031"), std::string::npos) << before;
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "device", "--page", "1011", "--click", "3461", "--ok",
                      "--ok"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(sizes(), before);
}

// Every push button of every page of both sheets does what it offers: a click opens a dialog
// (or the box of what it did), or changes a setting the page shows; a button that can do
// nothing is greyed. Each page is driven once: a button's own steps, its click, and the close of
// what it opened, one button after another.
TEST_F(DrvhostSamplePagesTest, EveryButtonOfEveryPageDoesWhatItOffers) {
  struct Button {
    int id;
    const char* opens;  // the line of what the click opens; null: it changes the page
    std::vector<std::string> before = {};  // steps that give the click something to change
    const char* close = "--cancel";
  };
  struct Page {
    const char* sheet;
    int id;
    std::vector<Button> buttons;
  };
  const Page pages[] = {
      {"document",
       1001,
       {{2003, "dialog \"Kova Sample Printer\" opened"},
        {3016, "dialog 4009 \"Save the settings to a file\" opened"},
        {2033, "dialog 1019 \"Print Type\" opened"},
        {2034, nullptr, {"--click", "2027"}, nullptr},
        {2002, "dialog 1007 \"Preset Maintenance\" opened", {}, "8"}}},
      {"document",
       1002,
       {{2037, "dialog 1007 \"Preset Maintenance\" opened", {}, "8"}, {2038, "dialog 1032 \"Save Preset\" opened"}}},
      {"document",
       1003,
       {{2091, "dialog 1022 \"Text Stamp\" opened"},
        {2092, "dialog 1023 \"Picture Stamp\" opened"},
        {2407, "dialog 1037 \"Overlay\" opened"},
        {2079, "dialog 1007 \"Preset Maintenance\" opened", {}, "8"},
        {2080, "dialog 1032 \"Save Preset\" opened"}}},
      {"document",
       1004,
       {{2096, "dialog 1007 \"Preset Maintenance\" opened", {}, "8"},
        {2097, "dialog 1032 \"Save Preset\" opened"},
        {3364, "dialog 1042 \"Cover and Marks\" opened"}}},
      {"document",
       1005,
       {{2114, "dialog 1007 \"Preset Maintenance\" opened", {}, "8"}, {2115, "dialog 1032 \"Save Preset\" opened"}}},
      {"document",
       1006,
       {{2136, "dialog \"User Settings\" opened"}, {3402, "dialog 4010 \"Color Matching Mode\" opened"}}},
      // The printer cannot be reached from the test's root: the box says so.
      {"document", 1010, {{2160, "box \"Kova Sample Printer\": \"The printer could not be reached.", {}, nullptr}}},
      {"document", 4023, {}},
      {"device",
       1011,
       {{3450, "dialog 1009 \"Fonts\" opened"},
        {3452, "dialog 4031 \"Limitation\" opened"},
        {3457, "dialog 4032 \"Limitation Status\" opened"},
        {3461, "dialog 1017 \"Custom Sizes\" opened"}}},
      {"device", 1008, {}},
      {"device", 4019, {}},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(std::to_string(p.id));
    std::vector<std::string> args{"sheet", root_, "Kova Sample Printer", p.sheet, "--page", std::to_string(p.id)};
    for (const Button& b : p.buttons) {
      args.insert(args.end(), b.before.begin(), b.before.end());
      args.insert(args.end(), {"--click", std::to_string(b.id)});
      if (b.close && std::string(b.close) == "--cancel") args.push_back("--cancel");
      else if (b.close) args.insert(args.end(), {"--click", b.close});
    }
    args.push_back("--cancel");
    HostRun run = Host(args);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<Shown> shown = ControlsOf(run.out, "page " + std::to_string(p.id) + " (after --page)");
    // Every push button a person can press is in the table.
    for (int id : PushButtonsOf(p.id)) {
      bool pressable = false, listed = false;
      for (const Shown& c : shown) pressable = pressable || (c.id == id && c.enabled && c.visible);
      for (const Button& b : p.buttons) listed = listed || b.id == id;
      EXPECT_TRUE(listed || !pressable) << id << " can be pressed and is not in the table";
    }
    // What each click did, in the order of the clicks.
    std::size_t from = 0;
    for (const Button& b : p.buttons) {
      SCOPED_TRACE(b.id);
      const std::string click = "\n--click " + std::to_string(b.id) + "\n";
      const std::size_t at = run.out.find(click, from);
      ASSERT_NE(at, std::string::npos) << run.out;
      const std::string before = run.out.substr(0, at);
      std::size_t next = run.out.find("\n--", at + click.size() - 1);
      if (b.close == nullptr && b.opens) next = run.out.find("\n--", next + 3);  // a box shows after the click
      const std::string did = run.out.substr(at + click.size(), next == std::string::npos ? std::string::npos : next - at - click.size());
      from = at + click.size();
      if (b.opens) {
        EXPECT_NE(did.find(b.opens), std::string::npos) << did;
        continue;
      }
      // The page after the click differs from the page before it.
      const std::string head = "page " + std::to_string(p.id) + " (";
      const std::size_t last = before.rfind(head);
      ASSERT_NE(last, std::string::npos) << run.out;
      const std::string shownBefore = before.substr(before.find('\n', last));
      const std::string shownAfter = did.substr(did.find('\n'));
      EXPECT_NE(shownBefore, shownAfter) << "the click changed nothing the page shows";
    }
  }
}

// A choice a dialog of the device sheet accepts is kept: changed, OK in the dialog, OK on the
// sheet, and the dialog of a new sheet shows it. Every button of the device sheet that opens a
// dialog is in the table.
TEST_F(DrvhostSamplePagesTest, ADeviceSheetDialogKeepsWhatItAccepted) {
  const struct {
    int opener;
    std::vector<std::string> change;  // in the dialog, before its OK
    int control;                      // and what the dialog opened again shows
    const char* shown;
  } cases[] = {
      // A printer font other than the default one (Mincho, which the table does not store: a
      // font mapped to it shows it again by default).
      {3450, {"--select", "2384=Gothic"}, 2385, "2385 ListBox    \"Arial Gothic\""},
      {3452, {"--click", "3147", "--click", "3151"}, 3147, "3147 Button     \"Limit the resolution\" checked"},
      {3452, {}, 3151, "3151 Button     \"Apply pages per sheet to every job\" checked"},
      {3457, {}, 3164, "3164 Edit       \"Paper size: A4"},  // shows the locks; changes nothing
      {3461, {"--type", "2220=200.0"}, 2220, "2220 Edit       \"200.0\""},
  };
  for (const char* page : {"1011", "1008", "4019"}) {
    for (int id : PushButtonsOf(std::atoi(page))) {
      const std::string caption = [&] {
        std::istringstream script(Slurp(std::filesystem::path(kovatest::kSamples) / "KOVAUIus.rc"));
        std::string line;
        while (std::getline(script, line))
          if (line.find("\", " + std::to_string(id) + ", \"Button\"") != std::string::npos) return line;
        return std::string();
      }();
      if (caption.find("...\"") == std::string::npos) continue;  // it opens no dialog
      bool listed = false;
      for (const auto& c : cases) listed = listed || c.opener == id;
      EXPECT_TRUE(listed) << id << " opens a dialog of the device sheet and is not in the table";
    }
  }
  std::vector<std::string> change{"sheet", root_, "Kova Sample Printer", "device"};
  std::vector<std::string> reopen = change;
  int last = 0;
  for (const auto& c : cases) {
    if (c.opener == last) continue;
    last = c.opener;
    change.insert(change.end(), {"--click", std::to_string(c.opener)});
    change.insert(change.end(), c.change.begin(), c.change.end());
    change.push_back("--ok");
    reopen.insert(reopen.end(), {"--click", std::to_string(c.opener), "--cancel"});
  }
  change.push_back("--ok");
  reopen.push_back("--cancel");
  HostRun changed = Host(change);
  ASSERT_EQ(changed.exitCode, 0) << changed.out << changed.err;
  ASSERT_NE(changed.out.find("sheet: OK, result 1"), std::string::npos) << changed.out;
  HostRun again = Host(reopen);
  ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    const std::string opened = ActionOutput(again.out, "--click " + std::to_string(c.opener));
    EXPECT_NE(opened.find(c.shown), std::string::npos) << opened;
  }
}

}  // namespace
}  // namespace drvhost_sample_pages_test
