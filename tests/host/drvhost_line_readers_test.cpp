// Every reader of a text that drvhost reads line by line or word by word (a script and its
// lines, a job file and its lines, an answers file, a sample manifest, the printer's record
// as a sheet compares the root before and after), run by the allocation-failure build of
// drvhost with each of the first allocations after the reading began failing in turn: inside
// a line as it is read (the text starts with lines each longer than the one before, so that
// the line read grows at each), or inside a word. The command answers as the sound command
// does, or ends with exit status 1 saying that the memory ran out; never a cut text taken for
// the whole one (a script ended early with success, an empty job printed, fewer answers
// stored, a record taken as changed).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace kovatest {
namespace drvhost_line_readers_test {
namespace {

namespace fs = std::filesystem;

const std::string kFaultHost = BuiltFile("drvhost_faults");
const char* const kPrinter = "Kova Sample Printer";

// `count` comment lines (`mark` and a space first), each twice as long as the one before
// from 20 characters on: the string a reader reads them into grows at each one.
std::string GrowingComments(char mark, int count) {
  std::string out;
  std::size_t length = 20;
  for (int i = 0; i < count; ++i, length *= 2) out += std::string(1, mark) + " " + std::string(length, 'x') + "\n";
  return out;
}

struct ReaderRow {
  const char* name;
  const char* step;  // the reading's step: the allocations are counted from there
  std::string text;  // the text the command reads (FILE), or the manifest's first lines
  std::vector<std::string> args;  // ROOT, FILE, SAMPLES and NEWROOT stand for the test's
  const char* stored;             // a file of the root whose bytes belong to the answer
  int failing;                    // how many allocations after the step fail, in turn
};

void PrintTo(const ReaderRow& row, std::ostream* os) { *os << row.name; }

struct Answer {
  bool signalled = false;
  int exitCode = -1;
  std::string out, err, stored;
  bool fired = false, began = false;
  bool operator==(const Answer& o) const {
    return exitCode == o.exitCode && out == o.out && err == o.err && stored == o.stored;
  }
};

class LineReaders : public SampleHostTest, public ::testing::WithParamInterface<ReaderRow> {
 protected:
  // The allocation-failure build with the k-th allocation after the row's step failing (0:
  // none, the allocations only counted).
  Answer Run(const ReaderRow& row, long k) {
    const fs::path out = dir_ / "fault-out.txt", err = dir_ / "fault-err.txt", count = dir_ / "fault-count.txt";
    std::vector<std::string> argv{kFaultHost};
    for (const std::string& a : row.args)
      argv.push_back(a == "ROOT" ? root_ : a == "FILE" ? file_.string() : a == "SAMPLES" ? samples_.string()
                     : a == "NEWROOT" ? newRoot_.string() : a);
    const int status = RunCommand(argv, out.string(), err.string(),
                                  {std::string("KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP=") + row.step,
                                   "KOVA_TEST_FAIL_ALLOCATION=" + std::to_string(k),
                                   "KOVA_TEST_ALLOCATION_COUNT=" + count.string()});
    Answer a;
    a.signalled = !WIFEXITED(status);
    a.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    a.out = Slurp(out);
    a.err = Slurp(err);
    if (row.stored) a.stored = Slurp(fs::path(root_) / row.stored);
    if (std::FILE* file = std::fopen(count.string().c_str(), "r")) {
      long counted = 0;
      int fired = 0, began = 0;
      if (std::fscanf(file, "%ld %d %d", &counted, &fired, &began) == 3) {
        a.fired = fired != 0;
        a.began = began != 0;
      }
      std::fclose(file);
    }
    for (const fs::path& p : {out, err, count}) fs::remove(p);
    // An install's new root goes again, for the next run to make it anew.
    fs::remove_all(newRoot_);
    return a;
  }

  fs::path file_, samples_, newRoot_;
};

TEST_P(LineReaders, AnAllocationFailingInsideALineEndsWithTheMemorySentence) {
  ASSERT_TRUE(fs::exists(kFaultHost)) << "the allocation-failure build of drvhost is not built: " << kFaultHost;
  const ReaderRow& row = GetParam();
  file_ = dir_ / "text.txt";
  samples_ = dir_ / "samples";
  newRoot_ = dir_ / "new-root";
  const bool manifest = std::string(row.step) == "read manifest";
  if (manifest) {
    // A copy of the sample folder whose manifest starts with the row's lines.
    fs::copy(kSamples, samples_, fs::copy_options::recursive);
    const std::string ini = Slurp(samples_ / "printer.ini");
    std::ofstream(samples_ / "printer.ini", std::ios::binary | std::ios::trunc) << row.text << ini;
  } else {
    std::ofstream(file_, std::ios::binary) << row.text;
  }
  // A first run brings what the command keeps up to date (a sheet's preset lists); the
  // second is the sound answer every run is held to.
  Run(row, 0);
  const Answer sound = Run(row, 0);
  ASSERT_FALSE(sound.signalled) << sound.err;
  ASSERT_TRUE(sound.began) << "the step \"" << row.step << "\" was never passed\n" << sound.out << sound.err;
  int memory = 0;
  for (long k = 1; k <= row.failing; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " after the step");
    const Answer run = Run(row, k);
    ASSERT_FALSE(run.signalled) << "ended by signal " << run.exitCode << "\n" << run.err;
    ASSERT_TRUE(run.fired) << "no allocation failed\n" << run.out << run.err;
    if (run == sound) continue;
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("drvhost: the memory ran out"), std::string::npos)
        << "an answer that is neither the sound one nor the memory sentence\n--- sound:\n"
        << sound.out << sound.err << "--- this run:\n"
        << run.out << run.err;
    ++memory;
    if (HasFailure()) return;
  }
  EXPECT_GT(memory, 0) << "no failing allocation was answered as memory that ran out";
}

const ReaderRow kRows[] = {
    // The script's lines; then a line's words, read after its call: "set" lines, which
    // without a handle reach nothing of the driver that allocates, before the calls that do.
    {"Script", "read script", GrowingComments('#', 8) + "check\nenable\ndevmode 1\ndisable\n",
     {"api", "ROOT", kPrinter, "FILE"}, nullptr, 8},
    {"ScriptLine", "read script line",
     "set 9 1 4=3 8=0 12=0 16=0 20=0\nset 9 1 4=3 8=0 12=0 16=0 20=0 24=0 28=0 32=0 36=0 40=0 44=0 48=0\n"
     "set 9 1 4=3 8=0 12=0 16=0 20=0 24=0 28=0 32=0 36=0 40=0 44=0 48=0 52=0 56=0 60=0 64=0 68=0 72=0 76=0\n"
     "enable\ndevmode 4\ndisable\n",
     {"api", "ROOT", kPrinter, "FILE"}, nullptr, 8},
    // The job file's lines (a comment is read and then trimmed: two allocations a line); then
    // a statement's words, a text's characters read as the rest of its line.
    {"JobFile", "read job file", GrowingComments('#', 8) + "document Lines\njob 5\npage\nrect 600 600 2400 1200 0xFF\n",
     {"print", "ROOT", kPrinter, "FILE"}, nullptr, 16},
    {"JobLine", "read job line",
     "page\ntext 600 800 DejaVuSans.ttf 80 0x000000 A line of text long enough to need its own buffer\n"
     "document Lines\njob 5\n",
     {"print", "ROOT", kPrinter, "FILE"}, nullptr, 10},
    // An answers file of Key=Value lines, and the answers the command stores from it.
    {"AnswersFile", "read key-value lines", GrowingComments(';', 8) + "Model=KOVA Sample\nKind1=3 5\nKind2=1 3\n",
     {"twoway", "ROOT", kPrinter, "FILE"}, "drives/c/Windows/Bidiman4NT.ini", 8},
    // A sample manifest, read by an install into a new root.
    {"Manifest", "read manifest", GrowingComments(';', 4), {"install", "NEWROOT", kPrinter, "SAMPLES"}, nullptr, 4},
    // The printer's record, read as a sheet takes the root before it opens: a sheet whose
    // action cannot be done says what it stored, which a cut record would name.
    {"PrinterRecord", "read printer record", "", {"sheet", "ROOT", kPrinter, "document", "--click", "31999", "--cancel"},
     nullptr, 8},
};

INSTANTIATE_TEST_SUITE_P(Readers, LineReaders, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ReaderRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace drvhost_line_readers_test
}  // namespace kovatest
