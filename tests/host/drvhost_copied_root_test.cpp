// The roots the host tests start from are copies of one installed root (CopyInstalledRoot):
// a copy answers every command as the root an install makes there does, stores what it
// stores, and keeps what the platform records of its files by their identity or path (the
// stored attributes, the sharing records, the INI writer locks) about its own files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace kovatest {
namespace drvhost_copied_root_test {
namespace {

namespace fs = std::filesystem;

constexpr char kPrinter[] = "Kova Sample Printer";

std::string WithoutRoot(std::string text, const std::string& root) {
  for (std::size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "ROOT");
  return text;
}

// The files of a root that the driver and the platform store, by their path in the root: a
// file by its bytes (in the registry's files without the keys' times of their last write,
// which tell the two installs apart) and its other names in the root, a file linked to a
// folder outside the root by its identity. The platform's records of files, change counters
// and locks are left out (checked apart).
std::map<std::string, std::string> StoredFiles(const fs::path& root) {
  std::map<std::pair<dev_t, ino_t>, std::set<std::string>> names;
  std::map<std::string, struct stat> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string path = it->path().lexically_relative(root).string();
    if (path.rfind("store/sharing", 0) == 0 || path.rfind("store/profile", 0) == 0 ||
        path.rfind("store/changes", 0) == 0 || path == "store/attributes/table")
      continue;
    struct stat st {};
    EXPECT_EQ(::lstat(it->path().c_str(), &st), 0) << path;
    entries[path] = st;
    names[{st.st_dev, st.st_ino}].insert(path);
  }
  std::map<std::string, std::string> files;
  for (const auto& [path, st] : entries) {
    const std::set<std::string>& same = names[{st.st_dev, st.st_ino}];
    if (S_ISDIR(st.st_mode)) {
      files[path + "/"] = "";
    } else if (st.st_nlink > same.size()) {
      files[path] = "linked to " + std::to_string(st.st_ino);
    } else if (path.rfind("store/registry/", 0) == 0) {
      std::string kept;
      std::istringstream lines(Slurp(root / path));
      for (std::string line; std::getline(lines, line);) kept += line.substr(0, line.find("] t=")) + "\n";
      files[path] = kept;
    } else {
      files[path] = Slurp(root / path);
      for (const std::string& other : same)
        if (other != path) files[path] += "\nalso named " + other;
    }
  }
  return files;
}

// The inodes of the files below some folders, named as the sharing records name them.
std::set<std::string> RecordNames(const std::vector<fs::path>& folders) {
  std::set<std::string> names;
  for (const fs::path& folder : folders)
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) != 0) continue;
      char name[64];
      std::snprintf(name, sizeof name, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                    static_cast<unsigned long long>(st.st_ino));
      names.insert(name);
    }
  return names;
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

class DrvhostCopiedRootTest : public HostTest {
 protected:
  // Each root as the commands leave it, and what the commands said.
  struct Seen {
    std::map<std::string, std::string> files;
    std::vector<std::string> attributes, locks;
    std::string said;
  };

  Seen RunOn(const fs::path& root, const fs::path& samples) {
    Seen seen;
    const std::string job = kSamples + "/job-two-pages.txt";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"printers", root}, {"devmode", root, kPrinter},
          {"sheet", root, kPrinter, "document", "--select", "2017=A3", "--ok", "--store"},
          {"print", root, kPrinter, job, "duplex=long"}, {"install", "--replace", root, kPrinter, samples},
          {"upgrade", root, kPrinter}, {"machine", root, "windows=98"}, {"devmode", root, kPrinter},
          {"print", root, kPrinter, job}, {"printers", root}}) {
      const HostRun run = Host(args);
      EXPECT_EQ(run.exitCode, 0) << args[0] << "\n" << run.out << run.err;
      seen.said += WithoutRoot(WithoutRoot(run.out + run.err, root.string()), samples.string());
    }
    seen.files = StoredFiles(root);
    seen.attributes = StoredAttributeLines(root);
    seen.locks = NamesIn(root / "store/profile");
    const fs::path build = fs::path(kHost).parent_path().parent_path().parent_path();
    const std::set<std::string> inodes = RecordNames({root, samples, build});
    for (const std::string& record : NamesIn(root / "store/sharing"))
      EXPECT_TRUE(inodes.count(record)) << "the sharing record " << record << " names no file";
    return seen;
  }

  // A root installed here and a copy, each put through the same commands: the same answers,
  // the same files (the driver files linked to the same files), the same attributes on the
  // files of its own, as many writer locks.
  void Compare(const fs::path& samples) {
    const fs::path installed = dir_ / "installed", copied = dir_ / "copied";
    const HostRun install = Host({"install", installed.string(), kPrinter, samples.string()});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    ASSERT_EQ(CopyInstalledRoot(copied, kPrinter, samples), "");
    EXPECT_EQ(StoredFiles(copied), StoredFiles(installed));
    EXPECT_EQ(StoredAttributeLines(copied), StoredAttributeLines(installed));
    EXPECT_EQ(NamesIn(copied / "store/profile").size(), NamesIn(installed / "store/profile").size());
    const Seen fromInstall = RunOn(installed, samples), fromCopy = RunOn(copied, samples);
    EXPECT_EQ(fromCopy.said, fromInstall.said);
    EXPECT_EQ(fromCopy.files, fromInstall.files);
    EXPECT_EQ(fromCopy.attributes, fromInstall.attributes);
    EXPECT_EQ(fromCopy.locks.size(), fromInstall.locks.size());
  }
};

TEST_F(DrvhostCopiedRootTest, ACopyOfTheInstalledRootWorksAsTheInstalledRoot) { Compare(kSamples); }

// The same from a test's own copy of the sample folder: the copy's driver files are linked to
// that folder's files, not to those the root was first installed from.
TEST_F(DrvhostCopiedRootTest, ACopyFromASampleFolderOfItsOwnIsLinkedToThatFolder) {
  const fs::path samples = dir_ / "samples";
  fs::copy(kSamples, samples, fs::copy_options::recursive);
  Compare(samples);
}

}  // namespace
}  // namespace drvhost_copied_root_test
}  // namespace kovatest
