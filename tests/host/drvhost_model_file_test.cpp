// A printer's model file that the driver cannot use (random bytes, empty, without its
// *OpenUI lines, without its papers, without its job commands): install refuses it from the
// sample folder before anything is made, and the sheets, caps and print on a root whose
// model file was replaced refuse to run, naming the file and what it lacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace {

namespace fs = std::filesystem;
using kovatest::HostRun;
using kovatest::kSamples;
using kovatest::Slurp;

// The sample model without the lines from the first that starts with `from` to the next
// that starts with `to` (both included), or without every line that starts with `from`
// when `to` is null.
std::string SampleWithout(const char* from, const char* to) {
  std::istringstream in(Slurp(kSamples + "/KOVA1.KMD"));
  std::string out, line;
  bool skipping = false, done = false;
  while (std::getline(in, line)) {
    const bool starts = !done && line.rfind(from, 0) == 0;
    if (!to) {
      if (!starts) out += line + "\n";
      continue;
    }
    if (starts) skipping = true;
    if (!skipping) out += line + "\n";
    else if (line.rfind(to, 0) == 0 && !starts) skipping = false, done = true;
  }
  return out;
}

// The sample model with its Judge 13 ("DuplexOn": two-sided printing is on, which makes the
// job say the binding edge) written as `rule`; *line receives the Judge's line.
std::string SampleWithJudge13(const std::string& rule, std::size_t* line = nullptr) {
  std::istringstream in(Slurp(kSamples + "/KOVA1.KMD"));
  std::string out, text;
  std::size_t n = 0;
  while (std::getline(in, text)) {
    ++n;
    if (text.rfind("*Judge 13=DuplexOn:", 0) == 0) {
      text = "*Judge 13=DuplexOn: " + rule + (text.back() == '\r' ? "\r" : "");
      if (line) *line = n;
    }
    out += text + "\n";
  }
  return out;
}

std::string RandomBytes() {
  std::mt19937 random(86);
  std::string bytes(4096, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

struct Row {
  const char* what;
  std::string text;
  std::string said;  // what the message says is wrong with the file
};

std::vector<Row> Rows() {
  std::size_t line = 0;
  return {
      {"random bytes", RandomBytes(), "has no options (no *OpenUI blocks)"},
      {"empty", "", "is empty"},
      {"without its *OpenUI lines", SampleWithout("*OpenUI", nullptr), "has no options (no *OpenUI blocks)"},
      {"without its papers", SampleWithout("*OpenUI *KPD_IDC_PRESET_CHOICE_PAPERSIZE:", "*CloseUI"),
       "has no paper sizes"},
      {"without its job commands", SampleWithout("*CommandGroup: JobStart", "}"),
       "has no commands that start a job (no *CommandGroup: JobStart)"},
      {"with a Judge that cannot be evaluated", SampleWithJudge13("Always !DuplexOff", &line),
       "cannot be used: its statement *Judge 13=DuplexOn on line " + std::to_string(line) +
           " is refused: its rule cannot be evaluated (an operator without its operands, or two values without an "
           "operator between them)"},
  };
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class DrvhostModelFile : public kovatest::HostTest {};

TEST_F(DrvhostModelFile, InstallRefusesASampleFolderWhoseModelFileCannotBeUsed) {
  const fs::path samples = dir_ / "samples";
  fs::copy(kSamples, samples, fs::copy_options::recursive);
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.what);
    fs::remove(samples / "KOVA1.KMD");
    Write(samples / "KOVA1.KMD", row.text);
    const fs::path root = dir_ / "root";
    HostRun install = Host({"install", root.string(), "P", samples.string()});
    EXPECT_EQ(install.exitCode, 1) << install.out;
    EXPECT_NE(install.err.find("the model file " + (samples / "KOVA1.KMD").string() + " " + row.said),
              std::string::npos)
        << install.err;
    EXPECT_NE(install.err.find("nothing was installed"), std::string::npos) << install.err;
    EXPECT_FALSE(fs::exists(root));
  }
}

TEST_F(DrvhostModelFile, SheetsCapsAndPrintRefuseAPrinterWhoseModelFileCannotBeUsed) {
  const std::string root = (dir_ / "root").string();
  HostRun install = Host({"install", root, "P", kSamples});
  ASSERT_EQ(install.exitCode, 0) << install.err;
  const fs::path model = fs::path(root) / "drives/c/Windows/system32/spool/DRIVERS/x64/3/KOVA1.KMD";
  ASSERT_TRUE(fs::exists(model));
  const std::string shown = "the model file C:\\Windows\\system32\\spool\\DRIVERS\\x64\\3\\KOVA1.KMD ";
  for (const Row& row : Rows()) {
    fs::remove(model);  // a link to the sample's file in the tests' installs
    Write(model, row.text);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"sheet", root, "P", "document", "--ok"},
          std::vector<std::string>{"sheet", root, "P", "device", "--ok"}, std::vector<std::string>{"caps", root, "P"},
          std::vector<std::string>{"print", root, "P", kSamples + "/job-two-pages.txt"}}) {
      SCOPED_TRACE(std::string(row.what) + ": " + command[0] + (command.size() > 3 ? " " + command[3] : ""));
      HostRun run = Host(command);
      EXPECT_EQ(run.exitCode, 1) << run.out;
      EXPECT_NE(run.err.find(shown + row.said), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("install the printer again"), std::string::npos) << run.err;
      // The driver was never handed the printer: no sheet, answer or job was made.
      EXPECT_EQ(run.out.find("sheet:"), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("DC_"), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("engine calls"), std::string::npos) << run.out;
    }
  }
}

// A Judge that names earlier Judges with '!' after an operator, or in a run with it, means
// what it says: the sample's "DuplexOn" written so makes a two-sided job say its binding edge
// and a one-sided job say none.
TEST_F(DrvhostModelFile, AJudgeWithNotAfterAnOperatorMeansWhatItSays) {
  const fs::path samples = dir_ / "samples";
  fs::copy(kSamples, samples, fs::copy_options::recursive);
  const char* const rules[] = {"Always && !DuplexOff", "Always &&!DuplexOff", "!DuplexOff && Always",
                               "!(DuplexOff || !Always)", "!!KPD_IDC_FUNCSELECTDUPLEX"};
  int n = 0;
  for (const char* rule : rules) {
    SCOPED_TRACE(rule);
    fs::remove(samples / "KOVA1.KMD");
    Write(samples / "KOVA1.KMD", SampleWithJudge13(rule));
    const std::string root = (dir_ / ("root" + std::to_string(++n))).string();
    HostRun install = Host({"install", root, "P", samples.string()});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    for (const bool twoSided : {false, true}) {
      std::vector<std::string> print{"print", root, "P", kSamples + "/job-two-pages.txt"};
      if (twoSided) print.push_back("duplex=long");
      HostRun job = Host(print);
      ASSERT_EQ(job.exitCode, 0) << job.err;
      HostRun dump = Host({"dump", root, "C:\\KovaPort\\KovaSample.prn"});
      EXPECT_EQ(dump.out.find("@PJL SET BINDING=LONGEDGE") != std::string::npos, twoSided) << dump.out;
      EXPECT_EQ(dump.out.find("@PJL SET DUPLEX=ON") != std::string::npos, twoSided) << dump.out;
    }
  }
}

}  // namespace
