// A process that lives long (a host serving many commands, a test runner) holds as many
// mappings and folder watches after thousands of root switches and folder renames as it
// held after the first few: what a switch or a rename made unreachable is given back.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string>

#include "plat/system.h"
#include "test_root.h"
#include "win/files.h"

namespace long_lived_process_test {

namespace {

// Lines of /proc/self/maps: the process's mappings.
std::size_t Mappings() {
  std::ifstream maps("/proc/self/maps");
  std::size_t n = 0;
  for (std::string line; std::getline(maps, line);) ++n;
  return n;
}

// Watches held by the process's inotify instances (each a "inotify wd:" line of the
// instance's fdinfo); -1 when the process has no instance.
long FolderWatches() {
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return -1;
  long watches = -1;
  while (const dirent* e = ::readdir(fds)) {
    char target[PATH_MAX] = {};
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    if (::readlink(link.c_str(), target, sizeof target - 1) <= 0 || std::string(target) != "anon_inode:inotify")
      continue;
    std::ifstream info(std::string("/proc/self/fdinfo/") + e->d_name);
    if (watches < 0) watches = 0;
    for (std::string line; std::getline(info, line);)
      if (line.rfind("inotify wd:", 0) == 0) ++watches;
  }
  ::closedir(fds);
  return watches;
}

DWORD AttributesOf(const char16_t* path) { return GetFileAttributesW(path); }

}  // namespace

TEST(LongLivedProcess, RootSwitchesKeepOneMappingOfTheCounters) {
  kovatest::TempRoot root;
  AttributesOf(u"C:\\none.txt");  // the counters mapped
  const std::size_t before = Mappings();
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(plat::SetSystemRoot(root.Host()));
    AttributesOf(u"C:\\none.txt");
  }
  // A few for what the C library or the sanitizers map meanwhile; a mapping per switch would
  // add thousands.
  EXPECT_LE(Mappings(), before + 16);
}

TEST(LongLivedProcess, RenamedFoldersLeaveNoWatchesBehind) {
  kovatest::TempRoot root;
  const std::string w = root.HostPath(u"C:\\w");
  const std::string away = root.HostPath(u"C:\\away");  // out of the looks' way: a long folder is slow to search
  ASSERT_EQ(::mkdir(w.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(away.c_str(), 0755), 0);
  long most = 0;
  for (int i = 0; i < 3000; ++i) {
    // A folder with a folder in it, looked into (both watched), then moved by a plain call.
    const std::string n = std::to_string(i);
    const std::u16string name(n.begin(), n.end());
    ASSERT_EQ(::mkdir((w + "/d" + n).c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((w + "/d" + n + "/s").c_str(), 0755), 0);
    EXPECT_EQ(AttributesOf((u"C:\\w\\d" + name + u"\\s\\f.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(::rename((w + "/d" + n).c_str(), (away + "/e" + n).c_str()), 0);
    if (i % 500 == 499) most = std::max(most, FolderWatches());
  }
  AttributesOf(u"C:\\w\\x.txt");  // the last rename read
  ASSERT_GE(FolderWatches(), 0) << "no inotify instance: nothing was watched";
  // The root's folders on the way and the folders looked into last; a watch kept per rename
  // would count in thousands.
  EXPECT_LE(std::max(most, FolderWatches()), 16);
}

}  // namespace long_lived_process_test
