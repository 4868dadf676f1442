// A writer that finds one of the platform's own store locks held by another holder is told to
// the host's hooks (the lock, its lock file and a pause between tries until the holder lets
// go, then its end); one that finds the lock free is not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plat/ini_text.h"
#include "plat/spooler_setup.h"
#include "plat/store_lock_waits.h"
#include "plat/system.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/registry.h"

namespace store_locks_test {
namespace {

// What the hooks saw of one wait; the holder's lock file, let go at the first pause.
struct Told {
  std::vector<std::string> calls;
  plat::StoreLockKind kind{};
  std::string name;
  struct stat lockFile {};
  std::mutex lock;
  std::condition_variable changed;
  int holder = -1;
  bool letGoByHook = false;
  void LetGo(bool byHook) {
    std::lock_guard<std::mutex> g(lock);
    if (holder >= 0) ::close(holder);  // closed, the holder lets go
    holder = -1;
    letGoByHook = letGoByHook || byHook;
    changed.notify_all();
  }
};
Told* g_told = nullptr;

const plat::StoreLockWaitHooks kHooks{
    [](const plat::StoreLockWait& wait) -> void* {
      g_told->calls.push_back("begin");
      g_told->kind = wait.kind;
      g_told->name = std::string(wait.name);
      ::fstat(wait.fd, &g_told->lockFile);
      return g_told;
    },
    [](void* waiting, const plat::StoreLockWait&) {
      auto* told = static_cast<Told*>(waiting);
      told->calls.push_back("pause");
      told->LetGo(true);
      return true;
    },
    [](void* waiting) { static_cast<Told*>(waiting)->calls.push_back("end"); },
};

struct Lock {
  const char* name;
  plat::StoreLockKind kind;
  // The lock file, and the name the wait gives, in the root.
  std::function<std::string(const kovatest::TempRoot&)> file;
  std::function<std::string(const kovatest::TempRoot&)> waitName;
  // A write that takes the lock; true when it was done.
  std::function<bool()> write;
};

TEST(StoreLocks, AWriterThatFindsALockHeldIsToldToTheHooksUntilTheHolderLetsGo) {
  const std::u16string ini = u"C:\\settings.ini", file = u"C:\\file.txt";
  const Lock locks[] = {
      {"spooler store", plat::StoreLockKind::kSpoolerStore,
       [](const kovatest::TempRoot&) { return plat::StoreFolder("spooler") + "/.lock"; },
       [](const kovatest::TempRoot&) { return std::string(); },
       [] { return plat::spooler::SetForms(plat::spooler::DefaultForms()) == ERROR_SUCCESS; }},
      {"attributes", plat::StoreLockKind::kAttributes,
       [](const kovatest::TempRoot&) { return plat::StoreFolder("attributes") + "/lock"; },
       [](const kovatest::TempRoot&) { return std::string(); },
       [&] { return SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY) != FALSE; }},
      {"registry hive", plat::StoreLockKind::kRegistryHive,
       [](const kovatest::TempRoot&) { return plat::StoreFolder("registry") + "/machine.lock"; },
       [](const kovatest::TempRoot&) { return std::string("HKEY_LOCAL_MACHINE"); },
       [] {
         HKEY key = nullptr;
         const LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Held", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                         &key, nullptr);
         if (key) RegCloseKey(key);
         return rc == ERROR_SUCCESS;
       }},
      {"INI file", plat::StoreLockKind::kIniFile,
       [&](const kovatest::TempRoot& root) {
         return plat::StoreFolder("profile") + "/" + plat::IniLockName(root.HostPath(ini));
       },
       [&](const kovatest::TempRoot& root) { return root.HostPath(ini); },
       [&] { return WritePrivateProfileStringW(u"Section", u"Key", u"Value", ini.c_str()) != FALSE; }},
  };
  struct Unset {
    ~Unset() { plat::SetStoreLockWaitHooks(nullptr); }
  } unset;
  for (const Lock& lock : locks) {
    SCOPED_TRACE(lock.name);
    kovatest::TempRoot root;
    root.WriteFile(file, "text");
    Told told;
    g_told = &told;
    plat::SetStoreLockWaitHooks(&kHooks);
    const std::string path = lock.file(root);
    told.holder = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(told.holder, 0) << path;
    ASSERT_EQ(::flock(told.holder, LOCK_EX | LOCK_NB), 0);
    struct stat held {};
    ASSERT_EQ(::fstat(told.holder, &held), 0);
    // A writer that waits untold (blocked in the system) would wait for ever: the holder
    // lets go after a bound then, and the test fails.
    std::thread bound([&] {
      std::unique_lock<std::mutex> g(told.lock);
      told.changed.wait_for(g, std::chrono::seconds(20), [&] { return told.holder < 0; });
      g.unlock();
      told.LetGo(false);
    });
    EXPECT_TRUE(lock.write());
    told.LetGo(false);
    bound.join();
    EXPECT_TRUE(told.letGoByHook) << "the writer did not wait through the hooks";
    ASSERT_GE(told.calls.size(), 3u);
    EXPECT_EQ(told.calls.front(), "begin");
    EXPECT_EQ(told.calls[1], "pause");
    EXPECT_EQ(told.calls.back(), "end");
    EXPECT_EQ(std::count(told.calls.begin(), told.calls.end(), "end"), 1);
    EXPECT_EQ(told.kind, lock.kind);
    EXPECT_EQ(told.name, lock.waitName(root));
    EXPECT_EQ(told.lockFile.st_ino, held.st_ino);
    EXPECT_EQ(told.lockFile.st_dev, held.st_dev);
    // A lock found free is not told.
    told.calls.clear();
    plat::SetStoreLockWaitHooks(nullptr);
    ASSERT_EQ(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL), TRUE);
    plat::SetStoreLockWaitHooks(&kHooks);
    EXPECT_TRUE(lock.write());
    EXPECT_TRUE(told.calls.empty());
  }
}

}  // namespace
}  // namespace store_locks_test
