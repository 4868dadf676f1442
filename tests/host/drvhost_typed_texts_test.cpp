// drvhost sheet on the sample printer, a text typed key by key into each text edit that
// reaches the job, holding a character the machine's code page lacks: the edit shows the
// text in the order it was typed (the character the page lacks as a question mark), and the
// job sends it so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace drvhost_typed_texts_test {
namespace {

using kovatest::HostRun;

constexpr const char* kPrinter = "Kova Sample Printer";

// A text edit of the sheets: the steps around the typing ("{}" stands for the typing), the
// edits typed into and the job lines that carry the text (none for the stamp's name).
struct TypedEdit {
  const char* what;
  std::vector<std::string> steps;
  std::vector<int> edits;
  std::vector<std::string> lines;  // the line's start, up to the opening quotation mark
  bool shortField;                 // the field holds 8 bytes (the user ID)
};

const std::vector<TypedEdit>& TypedEdits() {
  static const std::vector<TypedEdit> edits = {
      {"stamp name and text",
       {"--page", "1003", "--click", "2091", "{2310}", "{2312}", "--ok", "--click", "2088"},
       {2310, 2312},
       {"@PJL SET WMKCHAR = \""},
       false},
      {"owner", {"--click", "2033", "--select", "2244=Stored print", "{2423}", "--ok"}, {2423},
       {"@PJL SET USERNAME = \""}, false},
      {"document name", {"--click", "2033", "--select", "2244=Stored print", "{2532}", "--ok"}, {2532},
       {"@PJL SET HOLDJOBNAME = \""}, false},
      {"user id of the print type page", {"--click", "2033", "{2241}", "--ok"}, {2241}, {"@PJL SET USERID = \""},
       true},
      {"user id of the initial settings page", {"--page", "1010", "{2241}"}, {2241}, {"@PJL SET USERID = \""}, true},
  };
  return edits;
}

// What is typed on a code page, what the edit then shows, and what the job sends (as the
// dump writes it), whole and in a field of 8 bytes.
struct CodePageText {
  int codePage;
  std::string typed;
  std::string shown, shownShort;
  std::string sent, sentShort;
};

const CodePageText kTexts[] = {
    {1252, "x\u03A9yz", "x?yz", "x?yz", "x?yz", "x?yz"},
    // Omega, mu, gamma and alpha are characters of 932, epsilon with tonos is not.
    {932, "\u03A9\u03BC\u03AD\u03B3\u03B1", "\u03A9\u03BC?\u03B3\u03B1", "\u03A9\u03BC?\u03B3",
     "\\x83\\xB6\\x83\\xCA?\\x83\\xC1\\x83\\xBF", "\\x83\\xB6\\x83\\xCA?\\x83\\xC1"},
};

class DrvhostTypedTexts : public kovatest::HostTest {
 protected:
  std::string Root(int codePage, const std::string& name) {
    const std::string root = InstallSampleRoot(name);
    if (codePage != 1252) {
      std::filesystem::create_directories(std::filesystem::path(root) / "store/machine");
      std::ofstream(std::filesystem::path(root) / "store/machine/settings.ini", std::ios::app)
          << "AnsiCodePage=" << codePage << "\nOemCodePage=" << codePage << "\n";
    }
    return root;
  }
  std::string PrintAndDump(const std::string& root) {
    HostRun print = Host({"print", root, kPrinter, kovatest::kSamples + "/job-two-pages.txt"});
    EXPECT_EQ(print.exitCode, 0) << print.out << print.err;
    HostRun dump = Host({"dump", root, "C:\\KovaPort\\KovaSample.prn"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    return dump.out;
  }
};

TEST_F(DrvhostTypedTexts, ATextTypedKeyByKeyKeepsItsOrderOnTheSheetAndInTheJob) {
  int n = 0;
  for (const CodePageText& t : kTexts) {
    for (const TypedEdit& e : TypedEdits()) {
      SCOPED_TRACE(testing::Message() << e.what << ", code page " << t.codePage);
      const std::string root = Root(t.codePage, "root" + std::to_string(++n));
      std::vector<std::string> args{"sheet", root, kPrinter, "document"};
      for (const std::string& step : e.steps) {
        if (step.front() != '{') {
          args.push_back(step);
          continue;
        }
        args.push_back("--keys");
        args.push_back(step.substr(1, step.size() - 2) + "=" + t.typed);
      }
      args.insert(args.end(), {"--ok", "--store"});
      HostRun sheet = Host(args);
      ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
      ASSERT_NE(sheet.out.find("sheet: OK, result 1"), std::string::npos) << sheet.out;
      const std::string& shown = e.shortField ? t.shownShort : t.shown;
      for (int id : e.edits)
        EXPECT_NE(sheet.out.find(std::to_string(id) + " Edit       \"" + shown + "\""), std::string::npos)
            << id << "\n" << sheet.out;
      const std::string dump = PrintAndDump(root);
      for (const std::string& line : e.lines)
        EXPECT_NE(dump.find(line + (e.shortField ? t.sentShort : t.sent) + "\" \n"), std::string::npos)
            << line << "\n" << dump;
      std::filesystem::remove_all(root);
    }
  }
}

}  // namespace
}  // namespace drvhost_typed_texts_test
