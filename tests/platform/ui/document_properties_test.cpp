// DocumentPropertiesW keeps the printer's interface library loaded between calls: the
// library's memory serves the next call while its file, the printer's driver and the root
// are the same, and a change of any of them loads it afresh. LoaderDemo.so plays the
// interface library: the size it answers is how many calls it served since it attached.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "plat/spooler_setup.h"
#include "plat/system.h"
#include "test_root.h"
#include "win/env.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/spool.h"

namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kLibrary = u"C:\\Drv\\LoaderDemo.dll";

class KeptInterfaceLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResetEnvironment();
    host_ = root_.HostPath(u"C:\\Drv\\LoaderDemo.so");
    fs::create_directories(fs::path(host_).parent_path());
    fs::copy_file(kovatest::BuiltFile("LoaderDemo"), host_, fs::copy_options::overwrite_existing);
    printer_ = Install(u"Demo", u"Demo Driver", kLibrary);
  }
  void TearDown() override {
    for (HANDLE h : open_) ClosePrinter(h);
  }

  HANDLE Install(const std::u16string& name, const std::u16string& driver, const std::u16string& config,
                 const std::u16string& dataFile = {}) {
    plat::spooler::PrinterSetup setup;
    setup.name = name;
    setup.driver.name = driver;
    setup.driver.configFile = config;
    setup.driver.dataFile = dataFile;
    EXPECT_EQ(plat::spooler::InstallPrinter(setup), static_cast<DWORD>(ERROR_SUCCESS));
    std::u16string writable = name;
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(writable.data(), &h, nullptr));
    if (h) open_.push_back(h);
    return h;
  }

  // The size the library answers: its calls since it attached.
  static LONG Ask(HANDLE printer) {
    WCHAR name[] = u"Demo";
    return DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0);
  }

  static std::u16string Log() {
    WCHAR buf[1024];
    const DWORD n = GetEnvironmentVariableW(u"LOADERDEMO_LOG", buf, 1024);
    return n < 1024 ? std::u16string(buf, n) : u"?";
  }

  kovatest::TempRoot root_;
  std::string host_;
  HANDLE printer_ = nullptr;
  std::vector<HANDLE> open_;
};

TEST_F(KeptInterfaceLibrary, ServesTheNextCallWithoutLoadingAgain) {
  EXPECT_EQ(Ask(printer_), 1);
  EXPECT_EQ(Ask(printer_), 2);
  EXPECT_EQ(Ask(printer_), 3);
  EXPECT_EQ(Log(), u"attach:LoaderDemo.dll;");
  EXPECT_NE(GetModuleHandleW(kLibrary), nullptr);
}

// Whatever changed the library's file, the next call is served by the file as it is now.
TEST_F(KeptInterfaceLibrary, AChangedFileIsLoadedAfresh) {
  const struct {
    const char* what;
    void (*change)(const std::string& host);
  } cases[] = {
      {"replaced by a new file (as an upgrade puts it in place)",
       [](const std::string& host) {
         fs::copy_file(kovatest::BuiltFile("LoaderDemo"), host + ".new", fs::copy_options::overwrite_existing);
         fs::rename(host + ".new", host);
       }},
      {"written over in place",
       [](const std::string& host) {
         fs::copy_file(kovatest::BuiltFile("LoaderDemo"), host, fs::copy_options::overwrite_existing);
       }},
      {"its times set",
       [](const std::string& host) { fs::last_write_time(host, fs::last_write_time(host) - std::chrono::hours(1)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GE(Ask(printer_), 1);
    ASSERT_GE(Ask(printer_), 2);
    SetEnvironmentVariableW(u"LOADERDEMO_LOG", nullptr);
    c.change(host_);
    EXPECT_EQ(Ask(printer_), 1);
    EXPECT_EQ(Ask(printer_), 2);
    EXPECT_EQ(Log(), u"detach;attach:LoaderDemo.dll;");
  }
}

// The library keeps the model it read from the driver's data file: a change of that file
// lets the kept library go, so that the next call reads the model as it is now.
TEST_F(KeptInterfaceLibrary, AChangedDataFileLetsTheLibraryGo) {
  root_.WriteFile(u"C:\\Drv\\MODEL.KMD", "first");
  HANDLE printer = Install(u"Modelled", u"Modelled Driver", kLibrary, u"C:\\Drv\\MODEL.KMD");
  ASSERT_NE(printer, nullptr);
  const std::string data = root_.HostPath(u"C:\\Drv\\MODEL.KMD");
  const struct {
    const char* what;
    std::function<void()> change;
    bool dropped;
  } cases[] = {
      {"unchanged", [] {}, false},
      {"replaced by an editor's rename",
       [&] {
         std::ofstream(data + ".new", std::ios::binary) << "second";
         fs::rename(data + ".new", data);
       },
       true},
      {"written in place", [&] { std::ofstream(data, std::ios::binary | std::ios::trunc) << "third!"; }, true},
      {"its time set", [&] { fs::last_write_time(data, fs::last_write_time(data) - std::chrono::hours(1)); }, true},
      {"removed", [&] { fs::remove(data); }, true},
      {"put back", [&] { std::ofstream(data, std::ios::binary) << "first"; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LONG before = Ask(printer);
    ASSERT_GE(before, 1);
    SetEnvironmentVariableW(u"LOADERDEMO_LOG", nullptr);
    c.change();
    EXPECT_EQ(Ask(printer), c.dropped ? 1 : before + 1);
    EXPECT_EQ(Log(), c.dropped ? u"detach;attach:LoaderDemo.dll;" : u"");
  }
}

// A warm call takes the kept library without looking at its files again while nothing
// changed on the disk: a change of the library or of the data file made by any road is
// seen all the same, whether it comes through another name of the file, through the
// platform's own calls, or from another process.
TEST_F(KeptInterfaceLibrary, AChangeByAnyRoadIsSeenByAWarmCall) {
  root_.WriteFile(u"C:\\Drv\\MODEL.KMD", "first");
  root_.WriteFile(u"C:\\Else\\keep.txt", "");
  HANDLE printer = Install(u"Modelled", u"Modelled Driver", kLibrary, u"C:\\Drv\\MODEL.KMD");
  ASSERT_NE(printer, nullptr);
  const std::string data = root_.HostPath(u"C:\\Drv\\MODEL.KMD");
  const std::string library = host_;
  const std::string elsewhere = root_.HostPath(u"C:\\Else");
  const std::string built = kovatest::BuiltFile("LoaderDemo");
  // Another process makes the change and ends.
  const auto inChild = [](const std::function<bool()>& change) {
    const pid_t child = ::fork();
    if (child == 0) _exit(change() ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  const auto writeThroughPlatform = [](const char16_t* path, const std::string& bytes) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    return CloseHandle(file) && ok;
  };
  const struct {
    const char* what;
    std::function<bool()> change;
  } cases[] = {
      {"the library written in place through another name",
       [&] {
         const std::string link = elsewhere + "/other-name.so";
         fs::create_hard_link(library, link);
         fs::copy_file(built, link, fs::copy_options::overwrite_existing);
         return fs::remove(link);
       }},
      {"the library replaced through the platform's calls",
       [&] {
         fs::copy_file(built, elsewhere + "/fresh.so", fs::copy_options::overwrite_existing);
         return CopyFileW(u"C:\\Else\\fresh.so", u"C:\\Drv\\LoaderDemo.so", FALSE) != FALSE;
       }},
      {"the library written over by another process",
       [&] { return inChild([&] { return fs::copy_file(built, library, fs::copy_options::overwrite_existing); }); }},
      {"the data file written in place through another name",
       [&] {
         const std::string link = elsewhere + "/model-name";
         fs::create_hard_link(data, link);
         std::ofstream(link, std::ios::binary | std::ios::trunc) << "second!";
         return fs::remove(link);
       }},
      {"the data file written through the platform's calls",
       [&] { return writeThroughPlatform(u"C:\\Drv\\MODEL.KMD", "third"); }},
      {"the data file written by another process",
       [&] { return inChild([&] { return !!(std::ofstream(data, std::ios::binary | std::ios::trunc) << "fourth!!"); }); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Warm: the second call checks the files, the third takes the library on that check.
    const LONG warm = Ask(printer);
    ASSERT_GE(warm, 1);
    ASSERT_EQ(Ask(printer), warm + 1);
    ASSERT_EQ(Ask(printer), warm + 2);
    SetEnvironmentVariableW(u"LOADERDEMO_LOG", nullptr);
    ASSERT_TRUE(c.change());
    EXPECT_EQ(Ask(printer), 1);
    EXPECT_EQ(Log(), u"detach;attach:LoaderDemo.dll;");
  }
}

TEST_F(KeptInterfaceLibrary, ARemovedFileGivesTheLoadersError) {
  ASSERT_EQ(Ask(printer_), 1);
  fs::remove(host_);
  SetLastError(0);
  EXPECT_EQ(Ask(printer_), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(Log(), u"attach:LoaderDemo.dll;detach;");
  EXPECT_EQ(GetModuleHandleW(kLibrary), nullptr);
}

// Another program writes the library over in place, step by step, while calls load it: a
// call that meets the file cut short fails with an error (no signal ends the process), and
// the call after the file is whole again is served by it.
TEST_F(KeptInterfaceLibrary, ALibraryWrittenInPlaceFailsUntilItIsWhole) {
  std::string whole;
  {
    std::ifstream in(kovatest::BuiltFile("LoaderDemo"), std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(whole.size(), 8192u);
  const auto inode = [&] {
    struct stat st {};
    return ::stat(host_.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const ino_t before = inode();
  ASSERT_EQ(Ask(printer_), 1);
  const struct {
    const char* what;
    std::size_t bytes;
    LONG answer;
    DWORD error;
  } steps[] = {
      {"cut to nothing", 0, -1, ERROR_BAD_EXE_FORMAT},
      {"its first page written", 4096, -1, ERROR_BAD_EXE_FORMAT},
      {"half written", whole.size() / 2, -1, ERROR_BAD_EXE_FORMAT},
      {"all but its last bytes written", whole.size() - 64, -1, ERROR_BAD_EXE_FORMAT},
      {"whole again", whole.size(), 1, ERROR_SUCCESS},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    {
      std::ofstream out(host_, std::ios::binary | std::ios::trunc);
      out.write(whole.data(), static_cast<std::streamsize>(step.bytes));
    }
    ASSERT_EQ(inode(), before);  // the same file, written in place
    SetLastError(0);
    EXPECT_EQ(Ask(printer_), step.answer);
    if (step.answer < 0) {
      EXPECT_EQ(GetLastError(), step.error);
    }
  }
  EXPECT_EQ(Ask(printer_), 2);  // kept again
}

// A printer of another driver is served by a library loaded for it, even from the same file.
TEST_F(KeptInterfaceLibrary, AnotherDriverLoadsTheLibraryAfresh) {
  HANDLE other = Install(u"Other", u"Other Driver", kLibrary);
  ASSERT_EQ(Ask(printer_), 1);
  ASSERT_EQ(Ask(printer_), 2);
  EXPECT_EQ(Ask(other), 1);
  EXPECT_EQ(Log(), u"attach:LoaderDemo.dll;detach;attach:LoaderDemo.dll;");
}

TEST_F(KeptInterfaceLibrary, ANewRootLetsTheLibraryGo) {
  ASSERT_EQ(Ask(printer_), 1);
  {
    kovatest::TempRoot other;  // the root is set to another folder
    EXPECT_EQ(GetModuleHandleW(kLibrary), nullptr);
    const std::string host = other.HostPath(u"C:\\Drv\\LoaderDemo.so");
    fs::create_directories(fs::path(host).parent_path());
    fs::copy_file(kovatest::BuiltFile("LoaderDemo"), host);
    EXPECT_EQ(Ask(Install(u"Demo", u"Demo Driver", kLibrary)), 1);
    plat::SetSystemRoot(root_.Host());
    EXPECT_EQ(GetModuleHandleW(kLibrary), nullptr);
  }
}

// A library that fails to load, or that has no document sheets, is not kept.
TEST_F(KeptInterfaceLibrary, NothingIsKeptOfALibraryThatCannotServe) {
  SetEnvironmentVariableW(u"LOADERDEMO_REFUSE", u"1");
  SetLastError(0);
  EXPECT_EQ(Ask(printer_), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  SetEnvironmentVariableW(u"LOADERDEMO_REFUSE", nullptr);
  EXPECT_EQ(Ask(printer_), 1);

  root_.WriteFile(u"C:\\Drv\\Sheetless.rc", "");
  HANDLE sheetless = Install(u"Sheetless", u"Sheetless Driver", u"C:\\Drv\\Sheetless.dll");
  SetLastError(0);
  EXPECT_EQ(Ask(sheetless), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetModuleHandleW(u"C:\\Drv\\Sheetless.dll"), nullptr);
}

// Calls from several threads share the one library; none is served by a library unloaded
// under it.
TEST_F(KeptInterfaceLibrary, CallsFromSeveralThreadsShareOneLibrary) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i)
        if (Ask(printer_) < 1) ++failures[t];
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
  EXPECT_EQ(Log(), u"attach:LoaderDemo.dll;");
}

}  // namespace
