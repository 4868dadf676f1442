#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "plat/builtin_modules.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "test_root.h"
#include "win/env.h"
#include "win/errors.h"
#include "win/loader.h"
#include "win/resources.h"

namespace {

// LoaderDemo.so copied into the root; its DllMain logs to LOADERDEMO_LOG.
class LoaderRefcount : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResetEnvironment();
    Install(u"C:\\Drv\\LoaderDemo.so");
  }
  void Install(const std::u16string& winPath) {
    std::string host = root_.HostPath(winPath);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::filesystem::copy_file(kovatest::BuiltFile("LoaderDemo"), host, std::filesystem::copy_options::overwrite_existing);
  }
  std::u16string Log() {
    WCHAR buf[1024];
    DWORD n = GetEnvironmentVariableW(u"LOADERDEMO_LOG", buf, 1024);
    return n < 1024 ? std::u16string(buf, n) : u"?";
  }
  std::u16string Maps() {
    WCHAR buf[16];
    DWORD n = GetEnvironmentVariableW(u"LOADERDEMO_MAPS", buf, 16);
    return n < 16 ? std::u16string(buf, n) : u"?";
  }
  kovatest::TempRoot root_;
};

TEST_F(LoaderRefcount, AttachOnFirstLoadDetachOnLastFree) {
  GetModuleHandleW(nullptr);  // the host's own module is made on first use: not part of the count
  const std::size_t handles = plat::OpenHandleCount();
  HMODULE a = LoadLibraryW(u"C:\\Drv\\loaderdemo.dll");
  ASSERT_NE(a, nullptr) << plat::LastLoadDiagnostic();
  EXPECT_EQ(Log(), u"attach:LoaderDemo.dll;");  // DllMain could use its own handle
  HMODULE b = LoadLibraryW(u"C:\\DRV\\LOADERDEMO.DLL");
  EXPECT_EQ(b, a);
  EXPECT_EQ(GetModuleHandleW(u"LoaderDemo.dll"), a);
  EXPECT_EQ(GetModuleHandleW(u"c:\\drv\\loaderdemo"), a);
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(Log(), u"attach:LoaderDemo.dll;");  // one reference left
  EXPECT_EQ(GetModuleHandleW(u"LoaderDemo.dll"), a);
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(Log(), u"attach:LoaderDemo.dll;detach;");
  EXPECT_EQ(GetModuleHandleW(u"LoaderDemo.dll"), nullptr);
  EXPECT_EQ(plat::OpenHandleCount(), handles);
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(a));
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // A new load after the unload attaches the object again (kept mapped or mapped afresh).
  HMODULE c = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
  ASSERT_NE(c, nullptr);
  auto count = ProcCast<int (*)()>(GetProcAddress(c, "DemoAttachCount"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count(), 1);
  FreeLibrary(c);
}

TEST_F(LoaderRefcount, Exports) {
  HMODULE h = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
  ASSERT_NE(h, nullptr);
  auto add = ProcCast<int (*)(int, int)>(GetProcAddress(h, "DemoAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  struct Case {
    LPCSTR name;
    const char* why;
  };
  const Case missing[] = {
      {"DemoHidden", "not exported"},
      {"demoadd", "export names keep their case"},
      {"GetModuleFileNameW", "an export of a library the module uses, not of the module"},
      {"malloc", "the C library's"},
      {reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(1)), "an ordinal"},
      {nullptr, "ordinal 0"},
  };
  for (const auto& c : missing) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, c.name), nullptr) << c.why;
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << c.why;
  }
  FreeLibrary(h);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(h, "DemoAdd"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(LoaderRefcount, RefusedAttachFailsTheLoad) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"LOADERDEMO_REFUSE", u"1"));
  GetModuleHandleW(nullptr);  // the host's own module is made on first use: not part of the count
  const std::size_t handles = plat::OpenHandleCount();
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  EXPECT_EQ(Log(), u"attach:LoaderDemo.dll;detach;");
  EXPECT_EQ(GetModuleHandleW(u"LoaderDemo.dll"), nullptr);
  EXPECT_EQ(plat::OpenHandleCount(), handles);
  ASSERT_TRUE(SetEnvironmentVariableW(u"LOADERDEMO_REFUSE", nullptr));
  HMODULE h = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
  ASSERT_NE(h, nullptr);
  FreeLibrary(h);
}

TEST_F(LoaderRefcount, TwoFilesAreTwoModulesDetachedInFreeOrder) {
  Install(u"C:\\Other\\LoaderDemo.so");
  HMODULE a = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
  HMODULE b = LoadLibraryW(u"C:\\Other\\LoaderDemo.dll");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // By bare name the module handle answers the first loaded one.
  EXPECT_EQ(GetModuleHandleW(u"loaderdemo.dll"), a);
  EXPECT_EQ(GetModuleHandleW(u"C:\\Other\\LoaderDemo.dll"), b);
  FreeLibrary(b);
  FreeLibrary(a);
  EXPECT_EQ(Log(), u"attach:LoaderDemo.dll;attach:LoaderDemo.dll;detach;detach;");
}

TEST_F(LoaderRefcount, ResourcesBesideTheSharedObject) {
  std::string host = root_.HostPath(u"C:\\Drv\\loaderDEMO.rc");
  std::filesystem::copy_file(kovatest::FixturePath("resources/LoaderDemo.rc"), host);
  HMODULE h = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
  ASSERT_NE(h, nullptr);
  WCHAR buf[64];
  EXPECT_EQ(LoadStringW(h, 7, buf, 64), 21);
  EXPECT_EQ(std::u16string(buf), u"Demo module with code");
  EXPECT_NE(GetProcAddress(h, "DemoAdd"), nullptr);
  FreeLibrary(h);
}

TEST_F(LoaderRefcount, DataFileRunsNoCode) {
  std::string host = root_.HostPath(u"C:\\Drv\\LoaderDemo.rc");
  std::filesystem::copy_file(kovatest::FixturePath("resources/LoaderDemo.rc"), host);
  HMODULE d = LoadLibraryExW(u"C:\\Drv\\LoaderDemo.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Log(), u"");
  EXPECT_EQ(GetProcAddress(d, "DemoAdd"), nullptr);
  WCHAR buf[64];
  EXPECT_EQ(LoadStringW(d, 7, buf, 64), 21);
  EXPECT_EQ(GetModuleHandleW(u"LoaderDemo.dll"), nullptr);  // not loaded as a module
  // Loaded with its code, it is another module; a data-file request then shares it.
  HMODULE m = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m, d);
  EXPECT_EQ(LoadLibraryExW(u"C:\\Drv\\LoaderDemo.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), m);
  FreeLibrary(m);
  FreeLibrary(m);
  FreeLibrary(d);
  EXPECT_EQ(Log(), u"attach:LoaderDemo.dll;detach;");
  SetLastError(0);
  EXPECT_EQ(LoadLibraryExW(u"C:\\Drv\\LoaderDemo.dll", reinterpret_cast<HANDLE>(1), 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(LoaderRefcount, DontResolveSkipsDllMain) {
  HMODULE h = LoadLibraryExW(u"C:\\Drv\\LoaderDemo.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(GetProcAddress(h, "DemoAdd"), nullptr);
  FreeLibrary(h);
  EXPECT_EQ(Log(), u"");
}

TEST_F(LoaderRefcount, ConcurrentLoadsShareOneModule) {
  HMODULE held = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
  ASSERT_NE(held, nullptr);
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, held, &wrong] {
      for (int i = 0; i < 200; ++i) {
        HMODULE h = LoadLibraryW(u"c:\\drv\\loaderdemo.dll");
        if (h != held || !GetProcAddress(h, "DemoAdd") || !FreeLibrary(h)) ++wrong[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  EXPECT_EQ(Log(), u"attach:LoaderDemo.dll;");
  EXPECT_TRUE(FreeLibrary(held));
  EXPECT_EQ(Log(), u"attach:LoaderDemo.dll;detach;");
  EXPECT_EQ(GetModuleHandleW(u"LoaderDemo.dll"), nullptr);
}

// An object whose static storage (and the freeing thread's thread-local storage) is as it
// was when it was mapped stays mapped after its last free: the next load of the same file
// attaches it again without mapping it again.
TEST_F(LoaderRefcount, UnchangedObjectIsKeptForTheNextLoad) {
  HMODULE a = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Maps(), u"1");
  ASSERT_TRUE(FreeLibrary(a));
  const plat::UnloadReport report = plat::LastUnload();
  EXPECT_TRUE(report.kept);
  EXPECT_EQ(report.changes, std::vector<std::string>());
  EXPECT_EQ(report.file, std::filesystem::canonical(root_.HostPath(u"C:\\Drv\\LoaderDemo.so")).string());
  EXPECT_EQ(GetModuleHandleW(u"LoaderDemo.dll"), nullptr);  // gone from the module table
  HMODULE b = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Maps(), u"1");
  EXPECT_EQ(Log(), u"attach:LoaderDemo.dll;detach;attach:LoaderDemo.dll;");
  auto count = ProcCast<int (*)()>(GetProcAddress(b, "DemoAttachCount"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(GetModuleHandleW(u"LoaderDemo.dll"), b);
  FreeLibrary(b);
}

// What a detach leaves changed, or a file changed since, makes the next load map the file
// afresh: the new mapping starts from the object's first state.
TEST_F(LoaderRefcount, ChangedObjectOrFileIsMappedAfresh) {
  struct Case {
    const char* what;
    const char* setter;  // an export called with 5 before the free, or null
    const char* getter;  // what it reads after the next load
    bool replaceFile;
    bool changesReported;
  };
  const Case cases[] = {
      {"static storage left changed", "DemoSetState", "DemoState", false, true},
      {"thread-local storage left changed", "DemoSetThreadState", "DemoThreadState", false, true},
      {"the file written again", nullptr, "DemoState", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HMODULE a = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
    ASSERT_NE(a, nullptr);
    if (c.setter) {
      auto set = ProcCast<void (*)(int)>(GetProcAddress(a, c.setter));
      ASSERT_NE(set, nullptr);
      set(5);
    }
    ASSERT_TRUE(FreeLibrary(a));
    EXPECT_EQ(plat::LastUnload().kept, !c.changesReported);
    EXPECT_EQ(plat::LastUnload().changes.empty(), !c.changesReported);
    if (c.replaceFile) {
      std::filesystem::remove(root_.HostPath(u"C:\\Drv\\LoaderDemo.so"));
      Install(u"C:\\Drv\\LoaderDemo.so");
    }
    const std::u16string mapped = Maps();
    HMODULE b = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(Maps(), mapped) << "mapped again";
    auto get = ProcCast<int (*)()>(GetProcAddress(b, c.getter));
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get(), 0);
    ASSERT_TRUE(FreeLibrary(b));
    EXPECT_TRUE(plat::LastUnload().kept);
  }
}

// A kept object does not read its file: the file truncated and written over in place (same
// inode) while the object is kept leaves the object whole, so that it can still be unmapped
// (its finalisers run), and the next load maps what the file holds now.
TEST_F(LoaderRefcount, KeptObjectSurvivesItsFileWrittenOverInPlace) {
  HMODULE a = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(FreeLibrary(a));
  ASSERT_TRUE(plat::LastUnload().kept);
  const std::string host = root_.HostPath(u"C:\\Drv\\LoaderDemo.so");
  const auto inode = [&] {
    struct stat st {};
    ::stat(host.c_str(), &st);
    return st.st_ino;
  };
  const auto before = inode();
  {
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << std::string(64 * 1024, '\0');
  }
  ASSERT_EQ(inode(), before);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  Install(u"C:\\Drv\\LoaderDemo.so");  // in place again
  ASSERT_EQ(inode(), before);
  HMODULE b = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
  ASSERT_NE(b, nullptr) << plat::LastLoadDiagnostic();
  EXPECT_EQ(Maps(), u"2");
  auto add = ProcCast<int (*)(int, int)>(GetProcAddress(b, "DemoAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  FreeLibrary(b);
}

// The file of a loaded object is cut and written again in place, step by step: the object
// loaded before runs on untouched, a load that meets the file cut short fails with an error
// (no signal ends the process), and the load after the file is whole again maps it.
TEST_F(LoaderRefcount, AFileWrittenInPlaceFailsTheLoadUntilItIsWhole) {
  const std::string host = root_.HostPath(u"C:\\Drv\\LoaderDemo.so");
  std::string whole;
  {
    std::ifstream in(kovatest::BuiltFile("LoaderDemo"), std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(whole.size(), 8192u);
  HMODULE held = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
  ASSERT_NE(held, nullptr);
  auto add = ProcCast<int (*)(int, int)>(GetProcAddress(held, "DemoAdd"));
  ASSERT_NE(add, nullptr);
  struct stat st {};
  ASSERT_EQ(::stat(host.c_str(), &st), 0);
  const ino_t inode = st.st_ino;
  const struct {
    const char* what;
    std::size_t bytes;
    DWORD error;  // of a load; ERROR_SUCCESS: it loads
  } steps[] = {
      {"cut to its first page", 4096, ERROR_BAD_EXE_FORMAT},
      {"half written", whole.size() / 2, ERROR_BAD_EXE_FORMAT},
      {"all but its last bytes written", whole.size() - 64, ERROR_BAD_EXE_FORMAT},
      {"whole again", whole.size(), ERROR_SUCCESS},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    {
      std::ofstream out(host, std::ios::binary | std::ios::trunc);
      out.write(whole.data(), static_cast<std::streamsize>(step.bytes));
    }
    ASSERT_EQ(::stat(host.c_str(), &st), 0);
    ASSERT_EQ(st.st_ino, inode);
    if (held) {
      EXPECT_EQ(add(2, 3), 5);  // the module held since before runs from what it was loaded from
      ASSERT_TRUE(FreeLibrary(held));
      held = nullptr;
    }
    SetLastError(0);
    HMODULE h = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
    if (step.error == ERROR_SUCCESS) {
      ASSERT_NE(h, nullptr) << plat::LastLoadDiagnostic();
      auto fresh = ProcCast<int (*)(int, int)>(GetProcAddress(h, "DemoAdd"));
      ASSERT_NE(fresh, nullptr);
      EXPECT_EQ(fresh(4, 5), 9);
      FreeLibrary(h);
    } else {
      EXPECT_EQ(h, nullptr);
      EXPECT_EQ(GetLastError(), step.error);
      EXPECT_FALSE(plat::LastLoadDiagnostic().empty());
    }
  }
}

// A process whose file-size limit leaves no room for a copy of the object maps the file
// itself: a whole file loads and runs, a file cut short fails the load with an error.
TEST_F(LoaderRefcount, UnderAFileSizeLimitTheFileIsMappedCheckedWhole) {
  const std::string host = root_.HostPath(u"C:\\Drv\\LoaderDemo.so");
  std::string whole;
  {
    std::ifstream in(kovatest::BuiltFile("LoaderDemo"), std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*savedSignal)(int) = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = saved;
  tight.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  HMODULE h = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
  const std::string diagnostic = plat::LastLoadDiagnostic();
  int sum = 0;
  if (h) {
    if (auto add = ProcCast<int (*)(int, int)>(GetProcAddress(h, "DemoAdd"))) sum = add(2, 3);
    FreeLibrary(h);
  }
  EXPECT_EQ(::truncate(host.c_str(), static_cast<off_t>(whole.size() / 2)), 0);  // in place
  SetLastError(0);
  HMODULE cut = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
  const DWORD cutError = GetLastError();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, savedSignal);
  EXPECT_NE(h, nullptr) << diagnostic;
  EXPECT_EQ(sum, 5);
  EXPECT_EQ(cut, nullptr);
  EXPECT_EQ(cutError, ERROR_BAD_EXE_FORMAT);
  if (cut) FreeLibrary(cut);
}

// An object mapped from a copy of the file at `path` (the copy is named after the file).
bool MappedNow(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  const std::string want = "/memfd:" + path + " (deleted)";
  for (std::string line; std::getline(maps, line);)
    if (line.size() >= want.size() && line.compare(line.size() - want.size(), want.size(), want) == 0) return true;
  return false;
}

// The descriptor of the copy an object of the file at `path` is mapped from, or -1.
int CopyOf(const std::string& path) {
  const std::string want = "/memfd:" + path + " (deleted)";
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path(), ec).string() == want) return std::stoi(entry.path().filename());
  }
  return -1;
}

// The copy an object is mapped from holds the parts of its file the dynamic loader maps (the
// headers and the segments' pages, each where the file holds it), not the symbol tables and
// section headers that follow them: its memory is what the object runs from.
TEST_F(LoaderRefcount, TheCopyHoldsOnlyThePartsTheLoaderMaps) {
  const std::string host = std::filesystem::canonical(root_.HostPath(u"C:\\Drv\\LoaderDemo.so")).string();
  std::string file;
  {
    std::ifstream in(host, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  Elf64_Ehdr eh;
  ASSERT_GE(file.size(), sizeof eh);
  std::memcpy(&eh, file.data(), sizeof eh);
  std::uint64_t mapped = 0;  // where the last segment's bytes end in the file
  for (int i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    ASSERT_LE(eh.e_phoff + (i + 1) * sizeof ph, file.size());
    std::memcpy(&ph, file.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
    if (ph.p_type == PT_LOAD) mapped = std::max<std::uint64_t>(mapped, ph.p_offset + ph.p_filesz);
  }
  const std::uint64_t pages = (mapped + 4095) / 4096 * 4096;
  ASSERT_GT(eh.e_shoff, pages) << "the built object holds its section headers after its segments";
  HMODULE h = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
  ASSERT_NE(h, nullptr) << plat::LastLoadDiagnostic();
  const int copy = CopyOf(host);
  ASSERT_GE(copy, 0) << "mapped from a copy";
  struct stat st {};
  ASSERT_EQ(::fstat(copy, &st), 0);
  EXPECT_GE(static_cast<std::uint64_t>(st.st_size), mapped);
  EXPECT_LE(static_cast<std::uint64_t>(st.st_size), pages);
  EXPECT_LE(static_cast<std::uint64_t>(st.st_blocks) * 512, pages);
  Elf64_Ehdr copied;
  ASSERT_EQ(::pread(copy, &copied, sizeof copied, 0), static_cast<ssize_t>(sizeof copied));
  EXPECT_EQ(copied.e_shoff, 0u) << "no section headers named past the copy's end";
  EXPECT_EQ(copied.e_shnum, 0u);
  // Each segment's bytes are the file's.
  for (int i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    std::memcpy(&ph, file.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
    if (ph.p_type != PT_LOAD || ph.p_filesz == 0) continue;
    std::string bytes(ph.p_filesz, '\0');
    ASSERT_EQ(::pread(copy, bytes.data(), bytes.size(), static_cast<off_t>(ph.p_offset)),
              static_cast<ssize_t>(bytes.size()));
    const std::size_t from = ph.p_offset == 0 ? sizeof eh : 0;  // the header's section fields differ
    EXPECT_EQ(bytes.substr(from), file.substr(ph.p_offset + from, ph.p_filesz - from)) << "segment " << i;
  }
  auto add = ProcCast<int (*)(int, int)>(GetProcAddress(h, "DemoAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  FreeLibrary(h);
}

// A kept object whose file is removed is unmapped before the next file is mapped: it can
// never serve again, and it holds its copy's memory.
TEST_F(LoaderRefcount, KeptObjectOfARemovedFileIsUnmappedBeforeTheNextMapping) {
  Install(u"C:\\Other\\LoaderDemo.so");
  const std::string host = std::filesystem::canonical(root_.HostPath(u"C:\\Drv\\LoaderDemo.so")).string();
  HMODULE a = LoadLibraryW(u"C:\\Drv\\LoaderDemo.dll");
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(FreeLibrary(a));
  ASSERT_TRUE(plat::LastUnload().kept);
  EXPECT_TRUE(MappedNow(host));
  std::filesystem::remove(host);
  HMODULE b = LoadLibraryW(u"C:\\Other\\LoaderDemo.dll");
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(MappedNow(host));
  FreeLibrary(b);
}

}  // namespace
