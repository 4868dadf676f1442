// A person's own large files kept beside the printer's settings (in the settings folder and
// in the user's data folder): the document sheet's OK, the device sheet's OK and a printer
// event store as they do without them, and no sentence names a limit that is not the cause.
// The files are sparse: they take no room on the disk, and a command that read them whole
// would still pay for every byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace fs = std::filesystem;

namespace drvhost_persons_files_test {
namespace {

using kovatest::HostRun;
using kovatest::Slurp;

constexpr const char* kPrinter = "Kova Sample Printer";
constexpr std::uintmax_t kLarge = 70u << 20;

class DrvhostPersonsFilesTest : public kovatest::SampleHostTest {
 protected:
  fs::path Kova(const std::string& root) const { return fs::path(root) / "drives/c/_kova"; }
  // The person's files: one of 70 MiB beside the settings, two of 40 MiB in a folder of the
  // user's own beside them.
  std::vector<fs::path> KeepPersonsFiles(const std::string& root) const {
    const fs::path own = Kova(root) / "Holidays";
    fs::create_directories(own);
    const std::vector<std::pair<fs::path, std::uintmax_t>> files{
        {Kova(root) / "film.mp4", kLarge}, {own / "a.mov", 40u << 20}, {own / "b.mov", 40u << 20}};
    std::vector<fs::path> made;
    for (const auto& [path, size] : files) {
      std::ofstream(path, std::ios::binary).put('k');
      fs::resize_file(path, size);
      made.push_back(path);
    }
    return made;
  }
};

TEST_F(DrvhostPersonsFilesTest, StoresAsWithoutThemAndNamesNoLimit) {
  const struct Road {
    const char* name;
    std::vector<std::string> args;  // after the root
  } roads[] = {
      {"the document sheet's OK, stored", {kPrinter, "document", "--select", "2032=Proof print", "--ok", "--store"}},
      {"the device sheet's OK", {kPrinter, "device", "--ok"}},
      {"the add-connection event", {kPrinter, "add-connection"}},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    std::string stored;  // the settings after the road without the person's files
    for (const bool persons : {false, true}) {
      const std::string root = (dir_ / (persons ? "with" : "without")).string();
      fs::remove_all(root);
      fs::copy(root_, root, fs::copy_options::recursive);
      const std::vector<fs::path> files = persons ? KeepPersonsFiles(root) : std::vector<fs::path>{};
      std::vector<std::string> args{road.args.back() == "add-connection" ? "event" : "sheet", root};
      args.insert(args.end(), road.args.begin(), road.args.end());
      const HostRun run = Host(args);
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
      for (const char* limit : {"ulimit", "limit", "too large"}) {
        EXPECT_EQ(run.out.find(limit), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find(limit), std::string::npos) << run.err;
      }
      const std::string settings = Slurp(Kova(root) / "Dorvale.ini");
      if (!persons) stored = settings;
      else EXPECT_EQ(settings, stored);
      // The person's files stay as they were.
      for (const fs::path& file : files) EXPECT_EQ(fs::file_size(file), file.filename() == "film.mp4" ? kLarge : 40u << 20);
      fs::remove_all(root);
    }
  }
}

}  // namespace
}  // namespace drvhost_persons_files_test
