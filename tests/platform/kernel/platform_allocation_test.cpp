// The platform's own allocations finding no memory: each call answers its failure value with
// ERROR_NOT_ENOUGH_MEMORY, as the system does, throws nothing, and leaves no block,
// descriptor, mapping, mutex or file behind. Every allocation of each call fails in turn
// (the first, the second, ... until the call makes no more).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "allocation_faults.h"
#include "plat/system.h"
#include "test_root.h"
#include "win/commdlg.h"
#include "win/env.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/resources.h"
#include "win/spool.h"
#include "win/sync.h"
#include "win/systext.h"

namespace platform_allocation_test {

namespace {

using kovatest::FailPlatformAllocation;

std::size_t OpenDescriptors() {
  std::size_t n = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd"); it != std::filesystem::directory_iterator(); ++it)
    ++n;
  return n;
}

// Mappings of the process whose line names `text` (a file mapped).
std::size_t MappingsOf(const std::string& text) {
  std::ifstream maps("/proc/self/maps");
  std::size_t n = 0;
  for (std::string line; std::getline(maps, line);)
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

// Runs `call` with the platform's k-th allocation failing, for k = 1, 2, ... until the call
// makes fewer than k allocations (it then succeeds: `succeeded` undoes it). `failed` checks
// what a failure left. Answers how many allocations failed in turn.
long EachAllocationFails(const std::function<bool()>& call, const std::function<void()>& failed,
                         const std::function<void()>& succeeded) {
  for (long k = 1;; ++k) {
    bool ok = false;
    bool fired = false;
    {
      FailPlatformAllocation fault(k);
      ok = call();
      fired = fault.Fired();
    }
    if (!fired) {
      EXPECT_TRUE(ok) << "with no allocation failing";
      succeeded();
      return k - 1;
    }
    SCOPED_TRACE("allocation " + std::to_string(k) + " failed");
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    failed();
    if (::testing::Test::HasFailure()) return k;
  }
}

class PlatformAllocation : public ::testing::Test {
 protected:
  kovatest::TempRoot root_;
};

TEST_F(PlatformAllocation, MemoryBlocksAnswerNull) {
  struct Case {
    const char* name;
    std::function<void*()> alloc;
    std::function<void(void*)> free;
  };
  const Case cases[] = {
      {"LocalAlloc fixed", [] { return LocalAlloc(LPTR, 64); }, [](void* p) { LocalFree(p); }},
      {"LocalAlloc moveable", [] { return LocalAlloc(LHND, 64); }, [](void* p) { LocalFree(p); }},
      {"GlobalAlloc moveable", [] { return GlobalAlloc(GHND, 64); }, [](void* p) { GlobalFree(p); }},
      {"HeapAlloc", [] { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 64); },
       [](void* p) { HeapFree(GetProcessHeap(), 0, p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.free(c.alloc());  // the registry is made once, outside the faults
    void* got = nullptr;
    const long failed = EachAllocationFails([&] { return (got = c.alloc()) != nullptr; }, [] {},
                                            [&] { c.free(got); });
    EXPECT_GE(failed, 1) << "no allocation of the platform was failed";
  }
}

TEST_F(PlatformAllocation, AMovedBlockThatFindsNoRoomStaysAsItWas) {
  // A fixed block grown with leave to move: a failure answers NULL and the block, its handle
  // and its bytes stay as they were. (Once moved, the registry follows the block without
  // asking for memory: the call may make no allocation to fail at all.)
  void* block = LocalAlloc(LMEM_FIXED, 16);
  ASSERT_NE(block, nullptr);
  std::memset(block, 0x5A, 16);
  void* moved = nullptr;
  const long failed = EachAllocationFails(
      [&] { return (moved = LocalReAlloc(block, 1 << 20, LMEM_MOVEABLE)) != nullptr; },
      [&] {
        EXPECT_EQ(LocalSize(block), 16u);
        EXPECT_EQ(static_cast<unsigned char*>(block)[15], 0x5A);
      },
      [&] {
        EXPECT_EQ(LocalSize(moved), 1u << 20);
        EXPECT_EQ(static_cast<unsigned char*>(moved)[15], 0x5A);
        block = moved;
      });
  EXPECT_GE(failed, 0);
  EXPECT_EQ(LocalFree(block), nullptr);
}

TEST_F(PlatformAllocation, ANamedMutexLeavesNoLockFileOpenNorMutex) {
  for (const BOOL initialOwner : {FALSE, TRUE}) {
    SCOPED_TRACE(initialOwner ? "owned at creation" : "not owned");
    const char16_t* const name = initialOwner ? u"Local\\KovaFaultOwned" : u"Local\\KovaFault";
    const std::size_t descriptors = OpenDescriptors();
    const std::size_t mappings = MappingsOf(".lock");
    HANDLE h = nullptr;
    const long failed = EachAllocationFails(
        [&] { return (h = CreateMutexW(nullptr, initialOwner, name)) != nullptr; },
        [&] {
          EXPECT_EQ(OpenDescriptors(), descriptors);
          EXPECT_EQ(MappingsOf(".lock"), mappings);
          EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, name), nullptr) << "the failed mutex is found";
          EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
        },
        [&] {
          if (initialOwner) {
            EXPECT_TRUE(ReleaseMutex(h));
          }
          EXPECT_TRUE(CloseHandle(h));
        });
    EXPECT_GE(failed, 2);
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

TEST_F(PlatformAllocation, ANewFileIsNotLeftBehind) {
  const char16_t* const path = u"C:\\new.txt";
  const std::string host = root_.HostPath(path);
  // What the platform opens once for good (its watch of the disk, its stores) is open first.
  HANDLE first = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  CloseHandle(first);
  ASSERT_TRUE(DeleteFileW(path));
  for (const DWORD disposition : {CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS}) {
    SCOPED_TRACE("disposition " + std::to_string(disposition));
    const std::size_t descriptors = OpenDescriptors();
    HANDLE h = INVALID_HANDLE_VALUE;
    const long failed = EachAllocationFails(
        [&] {
          h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_HIDDEN, nullptr);
          return h != INVALID_HANDLE_VALUE;
        },
        [&] {
          EXPECT_FALSE(std::filesystem::exists(host)) << "the failed open left its file";
          EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
          EXPECT_EQ(OpenDescriptors(), descriptors);
        },
        [&] {
          EXPECT_TRUE(CloseHandle(h));
          EXPECT_EQ(GetFileAttributesW(path), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
          SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
          EXPECT_TRUE(DeleteFileW(path));
        });
    EXPECT_GE(failed, 1);
  }
}

// The system's folders and a string of a resource module: a text that cannot be made is no
// answer (0), never a failure thrown at the caller.
TEST_F(PlatformAllocation, FoldersAndStringsAnswerZero) {
  root_.WriteFile(u"C:\\drv\\Texts.rc", "STRINGTABLE\nBEGIN\n  7 \"seven\"\nEND\n");
  HMODULE texts = LoadLibraryW(u"C:\\drv\\Texts.dll");
  ASSERT_NE(texts, nullptr);
  WCHAR text[MAX_PATH] = {};
  char bytes[MAX_PATH] = {};
  const struct Case {
    const char* name;
    std::function<bool()> call;
  } cases[] = {
      {"GetSystemDirectoryW", [&] { return GetSystemDirectoryW(text, MAX_PATH) != 0; }},
      {"GetWindowsDirectoryW", [&] { return GetWindowsDirectoryW(text, MAX_PATH) != 0; }},
      {"GetSystemDirectoryA", [&] { return GetSystemDirectoryA(bytes, MAX_PATH) != 0; }},
      {"LoadStringW", [&] { return LoadStringW(texts, 7, text, MAX_PATH) == 5; }},
      {"LoadStringA", [&] { return LoadStringA(texts, 7, bytes, MAX_PATH) == 5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EachAllocationFails(c.call, [] {}, [] {});
  }
  FreeLibrary(texts);
}

// The kernel's conversion of a text into the code page's bytes, which NTSTATUS callers use
// where nothing may fail for want of memory, takes none: with the platform's first
// allocation failing it converts a long text whole, on a single-byte and a double-byte page.
TEST_F(PlatformAllocation, TheKernelsTextToBytesTakesNoMemory) {
  const std::u16string text = std::u16string(200, u'A') + u"\u3042\u00E9";
  for (const UINT page : {1252u, 932u}) {
    SCOPED_TRACE(page);
    plat::Machine().ansiCodePage = page;
    char bytes[256] = {};
    ULONG written = 0;
    bool fired = true;
    {
      FailPlatformAllocation fault(1);
      EXPECT_EQ(RtlUnicodeToMultiByteN(bytes, sizeof bytes, &written, text.data(),
                                       static_cast<ULONG>(text.size() * sizeof(WCHAR))),
                STATUS_SUCCESS);
      fired = fault.Fired();
    }
    EXPECT_FALSE(fired) << "the conversion took memory";
    EXPECT_EQ(written, page == 932 ? 203u : 202u);
  }
}

// Exports of every kind, each with every allocation of the platform's failing in turn: a call
// answers what it answers with memory to spare (read back as a text), or its failure with
// ERROR_NOT_ENOUGH_MEMORY; no exception leaves it, no failure comes back looking like an
// answer (an empty or cut text), and none leaves a descriptor open. A row is a call that answers a text, or nothing when it
// failed.
TEST_F(PlatformAllocation, EveryExportAnswersItsAnswerOrItsFailure) {
  root_.WriteFile(u"C:\\drv\\kova.ini", "[Setup]\nModel=Kova 3\n");
  root_.WriteFile(u"C:\\drv\\kova.txt", "text");
  // What the platform opens once for good (the record of this process's INI writes, its stores)
  // is open before descriptors are counted.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Setup", u"Warm", u"1", u"C:\\drv\\kova.ini"));
  // Texts are kept as the calls answer them: a conversion here would be the platform's.
  using Answer = std::optional<std::u16string>;
  auto wide = [](const char16_t* text) { return std::u16string(text); };
  auto number = [](unsigned long long n) {
    std::u16string digits;
    do digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
    while ((n /= 10) != 0);
    return digits;
  };
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\KovaTable", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const DWORD seven = 7;
  ASSERT_EQ(RegSetValueExW(key, u"Seven", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), sizeof seven),
            ERROR_SUCCESS);
  // A registry call's code as the last error, as the table reads failures.
  auto code = [](LONG rc) {
    SetLastError(static_cast<DWORD>(rc));
    return rc == ERROR_SUCCESS;
  };
  const struct Row {
    const char* name;
    std::function<Answer()> call;
  } rows[] = {
      {"FormatMessageW from the system",
       [&]() -> Answer {
         WCHAR text[256] = {};
         const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, text, 256, nullptr);
         return n ? Answer(wide(text)) : std::nullopt;
       }},
      {"FormatMessageW from a string, into a block of its own",
       [&]() -> Answer {
         WCHAR* block = nullptr;
         const DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>(u"Kova")};
         const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY |
                                            FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                        u"Printer %1 is ready", 0, 0, reinterpret_cast<LPWSTR>(&block), 0,
                                        reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args)));
         if (!n) return std::nullopt;
         const std::u16string text = wide(block);
         LocalFree(block);
         return text;
       }},
      {"SHGetFolderPathW",
       [&]() -> Answer {
         WCHAR path[MAX_PATH] = {};
         const HRESULT hr = SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path);
         if (hr == E_OUTOFMEMORY) return std::nullopt;
         return number(static_cast<unsigned>(hr)) + u" " + wide(path);
       }},
      {"ExpandEnvironmentStringsW",
       [&]() -> Answer {
         WCHAR text[MAX_PATH] = {};
         const DWORD n = ExpandEnvironmentStringsW(u"%windir%\\Temp;%TEMP%", text, MAX_PATH);
         return n ? Answer(number(n) + u" " + wide(text)) : std::nullopt;
       }},
      {"ExpandEnvironmentStringsA",
       [&]() -> Answer {
         char text[MAX_PATH] = {};
         const DWORD n = ExpandEnvironmentStringsA("%windir%\\Temp", text, MAX_PATH);
         return n ? Answer(number(n) + u" " + std::u16string(text, text + std::strlen(text))) : std::nullopt;
       }},
      {"GetEnvironmentVariableW",
       [&]() -> Answer {
         WCHAR text[MAX_PATH] = {};
         const DWORD n = GetEnvironmentVariableW(u"USERPROFILE", text, MAX_PATH);
         return n ? Answer(wide(text)) : std::nullopt;
       }},
      {"SetEnvironmentVariableW",
       [&]() -> Answer { return SetEnvironmentVariableW(u"KOVA_TABLE", u"set") ? Answer(u"set") : std::nullopt; }},
      {"GetEnvironmentStringsW",
       [&]() -> Answer {
         WCHAR* block = GetEnvironmentStringsW();
         if (!block) return std::nullopt;
         const std::u16string first = wide(block);
         FreeEnvironmentStringsW(block);
         return first;
       }},
      {"GetFullPathNameW",
       [&]() -> Answer {
         WCHAR path[MAX_PATH] = {};
         const DWORD n = GetFullPathNameW(u"C:\\drv\\..\\drv\\kova.ini", MAX_PATH, path, nullptr);
         return n ? Answer(wide(path)) : std::nullopt;
       }},
      {"GetFileAttributesW",
       [&]() -> Answer {
         const DWORD attributes = GetFileAttributesW(u"C:\\drv\\kova.txt");
         return attributes != INVALID_FILE_ATTRIBUTES ? Answer(number(attributes)) : std::nullopt;
       }},
      {"GetPrivateProfileStringW",
       [&]() -> Answer {
         WCHAR text[64] = {};
         const DWORD n = GetPrivateProfileStringW(u"Setup", u"Model", u"", text, 64, u"C:\\drv\\kova.ini");
         if (n == 0 && GetLastError() == ERROR_NOT_ENOUGH_MEMORY) return std::nullopt;
         return wide(text);
       }},
      {"GetPrivateProfileIntW",
       [&]() -> Answer {
         SetLastError(ERROR_SUCCESS);
         const UINT n = GetPrivateProfileIntW(u"Setup", u"Warm", 0, u"C:\\drv\\kova.ini");
         if (n == 0 && GetLastError() == ERROR_NOT_ENOUGH_MEMORY) return std::nullopt;
         return number(n);
       }},
      {"RegOpenKeyExW",
       [&]() -> Answer {
         HKEY opened = nullptr;
         if (!code(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\KovaTable", 0, KEY_READ, &opened)))
           return std::nullopt;
         RegCloseKey(opened);
         return u"opened";
       }},
      {"RegQueryValueExW",
       [&]() -> Answer {
         DWORD value = 0, type = 0, size = sizeof value;
         if (!code(RegQueryValueExW(key, u"Seven", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size)))
           return std::nullopt;
         return number(type) + u" " + number(value);
       }},
      {"RegSetValueExW",
       [&]() -> Answer {
         if (!code(RegSetValueExW(key, u"Seven", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), sizeof seven)))
           return std::nullopt;
         return u"set";
       }},
      {"RegEnumValueW",
       [&]() -> Answer {
         WCHAR name[64] = {};
         DWORD size = 64;
         if (!code(RegEnumValueW(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr))) return std::nullopt;
         return wide(name);
       }},
      {"RegEnumKeyExW",
       [&]() -> Answer {
         WCHAR name[64] = {};
         DWORD size = 64;
         if (!code(RegEnumKeyExW(HKEY_LOCAL_MACHINE, 0, name, &size, nullptr, nullptr, nullptr, nullptr)))
           return std::nullopt;
         return wide(name);
       }},
      {"GetEnvironmentVariableA",
       [&]() -> Answer {
         char text[MAX_PATH] = {};
         const DWORD n = GetEnvironmentVariableA("TEMP", text, MAX_PATH);
         return n ? Answer(std::u16string(text, text + n)) : std::nullopt;
       }},
      {"GetCurrentDirectoryW",
       [&]() -> Answer {
         WCHAR path[MAX_PATH] = {};
         return GetCurrentDirectoryW(MAX_PATH, path) ? Answer(wide(path)) : std::nullopt;
       }},
      {"GetTempPathW",
       [&]() -> Answer {
         WCHAR path[MAX_PATH] = {};
         return GetTempPathW(MAX_PATH, path) ? Answer(wide(path)) : std::nullopt;
       }},
      {"GetLongPathNameW",
       [&]() -> Answer {
         WCHAR path[MAX_PATH] = {};
         return GetLongPathNameW(u"C:\\drv\\kova.txt", path, MAX_PATH) ? Answer(wide(path)) : std::nullopt;
       }},
      {"GetModuleFileNameW",
       [&]() -> Answer {
         WCHAR path[MAX_PATH] = {};
         return GetModuleFileNameW(nullptr, path, MAX_PATH) ? Answer(wide(path)) : std::nullopt;
       }},
      {"FindFirstFileW",
       [&]() -> Answer {
         WIN32_FIND_DATAW found{};
         HANDLE find = FindFirstFileW(u"C:\\drv\\*.txt", &found);
         if (find == INVALID_HANDLE_VALUE) return std::nullopt;
         FindClose(find);
         return wide(found.cFileName);
       }},
      {"CopyFileW",
       [&]() -> Answer {
         if (!CopyFileW(u"C:\\drv\\kova.txt", u"C:\\drv\\copy.txt", FALSE)) return std::nullopt;
         return u"copied";
       }},
      {"WritePrivateProfileStringW",
       [&]() -> Answer {
         if (!WritePrivateProfileStringW(u"Setup", u"Model", u"Kova 3", u"C:\\drv\\kova.ini")) return std::nullopt;
         return u"written";
       }},
      {"GetUserNameW",
       [&]() -> Answer {
         WCHAR name[64] = {};
         DWORD size = 64;
         return GetUserNameW(name, &size) ? Answer(wide(name)) : std::nullopt;
       }},
      {"GetComputerNameW",
       [&]() -> Answer {
         WCHAR name[64] = {};
         DWORD size = 64;
         return GetComputerNameW(name, &size) ? Answer(wide(name)) : std::nullopt;
       }},
      {"GetVersionExW",
       [&]() -> Answer {
         OSVERSIONINFOW version{};
         version.dwOSVersionInfoSize = sizeof version;
         if (!GetVersionExW(&version)) return std::nullopt;
         return number(version.dwMajorVersion) + u"." + number(version.dwBuildNumber) + u" " + wide(version.szCSDVersion);
       }},
      {"GetPrinterDriverDirectoryW",
       [&]() -> Answer {
         BYTE folder[MAX_PATH * sizeof(WCHAR)] = {};
         DWORD needed = 0;
         if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, folder, sizeof folder, &needed)) return std::nullopt;
         return wide(reinterpret_cast<const WCHAR*>(folder));
       }},
      {"EnumPrintersW",
       [&]() -> Answer {
         DWORD needed = 0, count = 0;
         BYTE list[4096] = {};
         if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, list, sizeof list, &needed, &count)) return std::nullopt;
         return number(count);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Answer soundAnswer = row.call();
    ASSERT_TRUE(soundAnswer.has_value()) << "the call failed with memory to spare";
    const std::size_t descriptors = OpenDescriptors();  // once what the platform keeps open is open
    for (long k = 1;; ++k) {
      Answer got;
      bool fired = false, escaped = false;
      {
        FailPlatformAllocation fault(k);
        try {
          got = row.call();
        } catch (const std::bad_alloc&) {
          escaped = true;
        }
        fired = fault.Fired();
      }
      const DWORD error = GetLastError();
      SCOPED_TRACE("allocation " + std::to_string(k) + " failed");
      bool sound = !escaped;
      EXPECT_FALSE(escaped) << "std::bad_alloc left the call";
      if (!escaped && got) {
        sound = *got == *soundAnswer;
        EXPECT_EQ(kovatest::U8(*got), kovatest::U8(*soundAnswer));
      } else if (!escaped) {
        sound = error == ERROR_NOT_ENOUGH_MEMORY;
        EXPECT_EQ(error, ERROR_NOT_ENOUGH_MEMORY);
      }
      if (!fired || !sound) break;
    }
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a failed call left a descriptor open";
  }
  RegCloseKey(key);
}

}  // namespace

}  // namespace platform_allocation_test
