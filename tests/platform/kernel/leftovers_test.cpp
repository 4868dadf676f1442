// What a process that was killed made goes with the next sweep of the root
// (plat::SweepLeftovers): a folder the platform made for it goes again while it is empty and
// is still the folder it made; one that holds something, or one made again under its name
// since, stays. The process here is a forked child that ends without its own clearing (as a
// killed one does).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "plat/system.h"
#include "process_probes.h"
#include "test_root.h"
#include "win/commdlg.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

bool MakeFileIn(const char16_t* path) {
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  return h != INVALID_HANDLE_VALUE && CloseHandle(h);
}

TEST(KilledProcessLeftovers, AFolderMadeForAKilledProcessGoesWhileItIsEmptyAndItsOwn) {
  const kovatest::TempRoot root;
  struct Case {
    const char* name;
    std::function<bool()> killed;  // what the process did before it was killed
    std::function<void()> since;   // what happened after
    std::u16string folder;         // looked at after the sweep
    bool stays;
  };
  const Case cases[] = {
      {"empty, with an empty folder in it",
       [] { return CreateDirectoryW(u"C:\\made", nullptr) && CreateDirectoryW(u"C:\\made\\inner", nullptr); }, [] {},
       u"C:\\made", false},
      {"holding a file", [] { return CreateDirectoryW(u"C:\\made", nullptr) && MakeFileIn(u"C:\\made\\kept.txt"); },
       [] {}, u"C:\\made", true},
      {"made again under its name since",
       [] { return CreateDirectoryW(u"C:\\made", nullptr) != 0; },
       [&root] {
         std::filesystem::remove(root.HostPath(u"C:\\made"));
         std::filesystem::create_directory(root.HostPath(u"C:\\made"));
       },
       u"C:\\made", true},
      {"the user's documents folder, made on first use",
       [] {
         WCHAR path[MAX_PATH] = {};
         return SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, path) == 0;
       },
       [] {}, plat::UserProfileDirectory() + u"\\Documents", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    std::filesystem::remove_all(root.HostPath(c.folder), ec);
    ASSERT_EQ(kovatest::InChild(c.killed), 0);
    ASSERT_TRUE(std::filesystem::is_directory(root.HostPath(c.folder)));
    c.since();
    plat::SweepLeftovers();
    EXPECT_EQ(std::filesystem::exists(root.HostPath(c.folder)), c.stays);
    std::filesystem::remove_all(root.HostPath(c.folder), ec);
  }
}

}  // namespace
