// drvhost sheet through the print-type page of the sample printer: the first page's print
// type button opens it; with the job merge chosen, OK checks the merge file name typed into
// its edit before the page may close, and a typed password must be typed again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_fixture.h"
#include "stream_lines.h"

namespace drvhost_print_type_test {
namespace {

using kovatest::HostRun;

constexpr const char* kPrinter = "Kova Sample Printer";

class DrvhostPrintType : public kovatest::SampleCopyTest {
 protected:
  // The first page's print type button, the job merge chosen, NAME typed as the merge file
  // name, OK; then the focus put on the name edit (which fails once the page has closed) and
  // Cancel on whatever is open.
  HostRun MergeAndOk(const std::string& name) {
    return Host({"sheet", root_, kPrinter, "document", "--click", "2033", "--select", "2244=Job merge", "--type",
                 "2243=" + name, "--ok", "--focus", "2243", "--cancel", "--cancel"});
  }
  // The merge folder of a printer whose model names none: Temp\Kmp in the Windows folder.
  std::filesystem::path MergeFolder() const {
    return std::filesystem::path(root_) / "drives" / "c" / "Windows" / "Temp" / "Kmp";
  }
};

// The box that refuses a name for a character names it (the listing writes a quotation
// mark inside the box's text as \").
std::string NameRefused(const std::string& character) {
  return R"("The job-merge file name cannot contain the character \")" + character +
         R"(\": a file name cannot hold \ / : ; , * ? \" < > or |.")";
}
const std::string kNameRefused = NameRefused(":");
constexpr const char* kFileExists = "\"A job-merge file of this name exists already.\"";

// A name with a colon is refused on OK with its message; the page stays open, so the focus
// still finds the name edit with the typed text, and Cancel closes it.
TEST_F(DrvhostPrintType, AMergeNameWithAColonKeepsThePageOpen) {
  HostRun run = MergeAndOk("x:y");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string& out = run.out;
  EXPECT_NE(out.find("2244 ComboBox   \"Job merge\""), std::string::npos) << out;
  const std::size_t ok = out.find("--ok \n--focus 2243\n");
  ASSERT_NE(ok, std::string::npos) << out;
  EXPECT_NE(out.find("2243 Edit       \"x:y\"", ok), std::string::npos) << out;
  EXPECT_NE(out.find(kNameRefused), std::string::npos) << out;
  EXPECT_EQ(out.find(kFileExists), std::string::npos) << out;
}

// A path, a character the code page lacks (named as it was typed, though the name field
// holds a question mark for it), or a name longer than the field holds, is refused with a
// box that names the character or how much of the name fits; the edit keeps what was typed.
TEST_F(DrvhostPrintType, TheBoxOfARefusedMergeNameNamesTheCharacter) {
  // Seventy characters typed: the field has room for 64, and a box says so when the next one
  // comes.
  const std::string seventy(70, 'n');
  struct Case {
    std::string name;
    std::string box;
    std::string shown;  // what the edit holds after OK
  } const cases[] = {
      {"C:\\forms\\form1.prn", NameRefused(":"), "C:\\forms\\form1.prn"},
      {"forms\\form1", NameRefused("\\"), "forms\\form1"},
      {"form\u03A9",
       "\"The job-merge file name cannot contain the character \\\"\u03A9\\\": this computer's code page "
       "cannot hold it. Use another character.\"",
       "form\u03A9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostRun run = MergeAndOk(c.name);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("box \"Kova Sample Printer\": " + c.box), std::string::npos) << run.out;
    const std::size_t typed = run.out.find("--ok \n");
    ASSERT_NE(typed, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2243 Edit       \"" + c.shown + "\"", typed), std::string::npos) << run.out;
  }
  // The 64 characters that fit make a name that OK takes.
  HostRun run = MergeAndOk(seventy);
  EXPECT_NE(run.out.find("box \"Kova Sample Printer\": \"The job-merge file name is too long: only 64 characters of "
                         "it fit.\""),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("2243 Edit       \"" + seventy.substr(0, 64) + "\""), std::string::npos) << run.out;
}

// A file of that name in the merge folder is refused with its own message; a fresh name
// closes the page, and the focus action afterwards has no name edit left to find.
TEST_F(DrvhostPrintType, AMergeNameOfAnExistingFileKeepsThePageOpen) {
  std::filesystem::create_directories(MergeFolder());
  std::ofstream(MergeFolder() / "monthly.kmp") << "merged job\n";

  HostRun taken = MergeAndOk("monthly");
  EXPECT_EQ(taken.exitCode, 0) << taken.out << taken.err;
  EXPECT_NE(taken.out.find(kFileExists), std::string::npos) << taken.out;
  EXPECT_EQ(taken.out.find(kNameRefused), std::string::npos) << taken.out;

  HostRun fresh = MergeAndOk("weekly");
  EXPECT_NE(fresh.exitCode, 0) << fresh.out;
  EXPECT_NE(fresh.out.find("--focus 2243  (could not be done: page 1001 has no control 2243"), std::string::npos) << fresh.out;
  EXPECT_EQ(fresh.out.find("box \""), std::string::npos) << fresh.out;
}

// A proof print's password must be typed again on OK: a different re-entry shows its
// message, empties the password and keeps the page open (the re-entry's OK was not done, and
// drvhost says so and fails); the same text lets it close.
TEST_F(DrvhostPrintType, APasswordTypedAgainDifferentlyIsRefused) {
  struct Case {
    const char* again;
    bool refused;
  } const cases[] = {{"9999", true}, {"1234", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.again);
    HostRun run = Host({"sheet", root_, kPrinter, "document", "--click", "2033", "--select", "2244=Proof print",
                        "--type", "2245=1234", "--ok", "--type", std::string("2527=") + c.again, "--ok", "--focus",
                        "2245", "--cancel", "--cancel"});
    const std::string& out = run.out;
    const bool shown = out.find("\"The passwords typed do not match.\"") != std::string::npos;
    EXPECT_EQ(shown, c.refused) << out;
    const std::size_t focus = out.find("--focus 2245\n");
    EXPECT_EQ(focus != std::string::npos, c.refused) << out;
    if (c.refused && focus != std::string::npos) {
      EXPECT_EQ(run.exitCode, 1) << out << run.err;
      EXPECT_NE(out.find("--ok on dialog 4005 \"Password\"  (not done; the driver said why: "), std::string::npos)
          << out;
      EXPECT_NE(out.find("2245 Edit       \"\"", focus), std::string::npos) << out;
    }
  }
}

// The page's texts as the job carries them, decoded: the lines of the job header that say
// the print type and the texts.
std::string JobTexts(const std::string& dump) {
  std::string said;
  for (const std::string& line : kovatest::SaidLines(dump))
    for (const char* word : {"@PJL SET HOLD", "@PJL SET USER", "@PJL SET HOLDJOBNAME", "@PJL SET HOLDKEY"})
      if (line.rfind(word, 0) == 0) said += line + "\n";
  return said;
}

class DrvhostPrintTypeJob : public DrvhostPrintType {
 protected:
  std::string PrintAndDump(const std::string& job) {
    HostRun print = Host({"print", root_, kPrinter, job});
    EXPECT_EQ(print.exitCode, 0) << print.out << print.err;
    HostRun dump = Host({"dump", root_, "C:\\KovaPort\\KovaSample.prn"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    return dump.out;
  }
  // A job of the device-mode file whose application names its owner through the private
  // escape before the document starts.
  std::string EscapeJob(const std::string& devmode) {
    const std::string job = (dir_ / "owner.job").string();
    std::ofstream(job) << "devmode " << devmode << "\ndocument Owner job\njob 9\nescape 112 text Sample Owner\npage\n"
                       << "rect 600 600 2400 1200 0x0000FF\n";
    return job;
  }
};

// A proof print OK'd with no owner typed leaves the owner empty with the printer; an
// application that names the owner of its job through the escape still has it sent: an empty
// text is no owner that would take the application's place.
TEST_F(DrvhostPrintTypeJob, AnOwnerLeftEmptyOnTheSheetKeepsTheApplicationsOwner) {
  const std::string handed = (dir_ / "proof.dm").string();
  HostRun sheet = Host({"sheet", root_, kPrinter, "document", "--click", "2033", "--select", "2244=Proof print",
                        "--ok", "--ok", "--out", handed});
  ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
  EXPECT_EQ(JobTexts(PrintAndDump(EscapeJob(handed))),
            "@PJL SET HOLD=PROOF\n@PJL SET USERNAME = \"Sample Owner\" \n");
}

// Without the job-control library in the system folder the page's texts have no road to the
// job: the sheet takes them and closes with OK, the job prints without them, and nothing says
// an error.
TEST_F(DrvhostPrintTypeJob, WithoutTheJobControlLibraryTheTextsStayOffTheJob) {
  const std::filesystem::path library = std::filesystem::path(root_) / "drives/c/Windows/system32/Jobcora32.so";
  ASSERT_TRUE(std::filesystem::is_regular_file(library));
  std::filesystem::remove(library);
  HostRun sheet = Host({"sheet", root_, kPrinter, "document", "--click", "2033", "--select", "2244=Stored print",
                        "--type", "2423=Alice", "--type", "2241=U123", "--ok", "--ok", "--store"});
  ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
  EXPECT_NE(sheet.out.find("sheet: OK, result 1"), std::string::npos) << sheet.out;
  EXPECT_EQ(sheet.err, "");
  EXPECT_EQ(JobTexts(PrintAndDump(kovatest::kSamples + "/job-two-pages.txt")), "@PJL SET HOLD=STORE\n");
}

}  // namespace
}  // namespace drvhost_print_type_test
