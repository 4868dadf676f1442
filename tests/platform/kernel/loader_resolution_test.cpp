/*
 * Checks how module names are resolved to resource scripts (.rc) on the test disk, which are then
 * served as modules that have no code. Each test writes scripts into a TempRoot and loads them
 * through the W or A entry points. It then checks string 1, the module's file name and the
 * last-error codes. Environment, current directory and host executable path are process-wide, so
 * the tests set the parts they rely on before loading.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "plat/builtin_modules.h"
#include "plat/paths.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "test_root.h"
#include "win/env.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/loader.h"
#include "win/resources.h"

namespace {

// A resource module whose string 1 says where it lies.
void PutModule(const kovatest::TempRoot& root, const std::u16string& winPath, const std::string& text) {
  // The text becomes string id 1, quoted as given.
  root.WriteFile(winPath, "STRINGTABLE BEGIN 1 \"" + text + "\" END\n");
}

// n is the count LoadStringW copied, so a failed load (0) gives an empty string, and texts over 63
// characters come back cut.
std::u16string String1(HMODULE h) {
  WCHAR buf[64];
  int n = LoadStringW(h, 1, buf, 64);
  return std::u16string(buf, static_cast<std::size_t>(n));
}

std::u16string FileName(HMODULE h) {
  WCHAR buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(h, buf, MAX_PATH);
  return std::u16string(buf, n);
}

TEST(LoaderResolution, DllNameServedByResourceScriptWithoutCase) {
  kovatest::TempRoot root;
  PutModule(root, u"C:\\Drv\\UiRes_us.rc", "drv");
  // Folder, stem and extension all differ in case from the disk, and the name asks for .DLL while
  // only the .rc script exists.
  HMODULE h = LoadLibraryW(u"c:\\DRV\\uires_US.DLL");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(String1(h), u"drv");
  // The folder and the stem as on disk, the extension as asked for.
  EXPECT_EQ(FileName(h), u"C:\\Drv\\UiRes_us.DLL");
  // A resource module has no code.
  SetLastError(0);
  // The last error is cleared first, so the check below sees the code that GetProcAddress set.
  EXPECT_EQ(GetProcAddress(h, "DllMain"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(h));
}

TEST(LoaderResolution, SearchOrderForBareNames) {
  kovatest::TempRoot root;
  plat::ResetEnvironment();
  plat::SetCurrentDirectoryPath(u"C:\\Work");
  // " C:\Tools " carries spaces yet must still lead to C:\Tools, so PATH entries are matched with
  // their spaces trimmed.
  ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", u"C:\\Windows\\system32;C:\\Windows; C:\\Tools ;C:\\More"));
  plat::SetHostExecutablePath(u"C:\\App\\host.exe");
  // Each place in turn holds the module; the earliest place that has it wins.
  const std::u16string places[] = {u"C:\\App", u"C:\\Windows\\system32", u"C:\\Windows", u"C:\\Work", u"C:\\Tools",
                                   u"C:\\More"};
  // Each script's string 1 is its own folder, so String1 tells which place served the load.
  for (const auto& p : places) PutModule(root, p + u"\\Probe.rc", plat::ToUtf8(p));
  // After each load the winning script is deleted, so the next pass must fall through to the next
  // place. For example, removing C:\App\Probe.rc leaves C:\Windows\system32 as the winner.
  for (const auto& expected : places) {
    HMODULE h = LoadLibraryW(u"probe.dll");
    ASSERT_NE(h, nullptr) << plat::ToUtf8(expected);
    EXPECT_EQ(String1(h), expected);
    EXPECT_EQ(FileName(h), expected + u"\\Probe.dll");
    EXPECT_TRUE(FreeLibrary(h));
    std::string host;
    // The file is removed through the host file system rather than the platform's calls, so the
    // loader must also notice changes made outside them.
    ASSERT_EQ(plat::MapPath((expected + u"\\Probe.rc").c_str(), host), ERROR_SUCCESS);
    ASSERT_EQ(::remove(host.c_str()), 0);
  }
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"probe.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // Clears the executable path so later tests do not search C:\App.
  plat::SetHostExecutablePath(u"");
}

// A module found before is remembered only while no call (of this process or another)
// makes a file appear, renames, replaces or removes one: each such change of a search place
// is seen by the next load.
TEST(LoaderResolution, AModuleFoundBeforeGivesWayToChangesOfTheSearchPlaces) {
  kovatest::TempRoot root;
  plat::ResetEnvironment();
  plat::SetCurrentDirectoryPath(u"C:\\Work");
  ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", u"C:\\Tools"));
  PutModule(root, u"C:\\Tools\\Probe.rc", "tools");
  PutModule(root, u"C:\\Spare\\Probe.rc", "spare");
  // C:\Work must exist before files can be copied or moved into it.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  auto loadedFrom = [] {
    HMODULE h = LoadLibraryW(u"probe.dll");
    std::u16string where = h ? String1(h) : u"(none)";
    if (h) FreeLibrary(h);
    return where;
  };
  EXPECT_EQ(loadedFrom(), u"tools");
  // The repeated load checks that a remembered result still agrees with the disk.
  EXPECT_EQ(loadedFrom(), u"tools");
  struct Step {
    const char* name;
    std::function<bool()> change;
    const char16_t* expected;
  };
  const Step steps[] = {
      {"copied into an earlier place", [] { return CopyFileW(u"C:\\Spare\\Probe.rc", u"C:\\Work\\Probe.rc", TRUE) != 0; },
       u"spare"},
      {"removed there", [] { return DeleteFileW(u"C:\\Work\\Probe.rc") != 0; }, u"tools"},
      {"moved into an earlier place", [] { return MoveFileW(u"C:\\Spare\\Probe.rc", u"C:\\Work\\Probe.rc") != 0; },
       u"spare"},
      {"renamed away", [] { return MoveFileW(u"C:\\Work\\Probe.rc", u"C:\\Work\\Other.rc") != 0; }, u"tools"},
  };
  // The steps depend on one another in order. The current directory C:\Work is searched before
  // PATH's C:\Tools, so a Probe.rc there wins until it is removed or renamed.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(step.change());
    EXPECT_EQ(loadedFrom(), step.expected);
    EXPECT_EQ(loadedFrom(), step.expected);
  }
}

TEST(LoaderResolution, PathWithFolderLoadsFromThereOnly) {
  kovatest::TempRoot root;
  PutModule(root, u"C:\\Windows\\system32\\Only.rc", "system");
  SetLastError(0);
  // A name with a folder is looked up only in that folder, even though system32 holds Only.rc.
  EXPECT_EQ(LoadLibraryW(u"C:\\Elsewhere\\Only.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // Relative paths with a folder start at the current directory.
  PutModule(root, u"C:\\Work\\sub\\Rel.rc", "relative");
  plat::SetCurrentDirectoryPath(u"C:\\Work");
  HMODULE h = LoadLibraryW(u"sub\\rel.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FileName(h), u"C:\\Work\\sub\\Rel.dll");
  FreeLibrary(h);
}

TEST(LoaderResolution, ExtensionRules) {
  kovatest::TempRoot root;
  PutModule(root, u"C:\\Windows\\system32\\NoExt.rc", "noext");
  PutModule(root, u"C:\\Windows\\system32\\Printer.rc", "drv");
  struct Case {
    const char16_t* name;
    const char16_t* fileName;  // null: not found
  };
  const Case cases[] = {
      {u"NoExt", u"C:\\Windows\\system32\\NoExt.dll"},   // ".dll" is added
      {u"NoExt.", u"C:\\Windows\\system32\\NoExt"},      // a final '.' means no extension
      {u"printer.drv", u"C:\\Windows\\system32\\Printer.drv"},
      {u"NoExt.dll.bak", nullptr},
      {u"", nullptr},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    HMODULE h = LoadLibraryW(c.name);
    if (!c.fileName) {
      EXPECT_EQ(h, nullptr);
      EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
      continue;
    }
    ASSERT_NE(h, nullptr) << plat::ToUtf8(c.name);
    EXPECT_EQ(FileName(h), c.fileName);
    FreeLibrary(h);
  }
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(LoaderResolution, BrokenScriptFailsTheLoad) {
  kovatest::TempRoot root;
  root.WriteFile(u"C:\\Drv\\Broken.rc", "STRINGTABLE BEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n");
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"C:\\Drv\\Broken.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  EXPECT_EQ(plat::LastLoadDiagnostic(), "Broken.rc(3): duplicate string id 1");
}

TEST(LoaderResolution, AnsiNames) {
  kovatest::TempRoot root;
  PutModule(root, u"C:\\Drv\\Ansi.rc", "ansi");
  HMODULE h = LoadLibraryA("C:\\Drv\\ANSI.dll");
  ASSERT_NE(h, nullptr);
  // The loaded module is found by its bare name in a different case.
  EXPECT_EQ(GetModuleHandleA("ansi.DLL"), h);
  char buf[MAX_PATH];
  // 15 is the length of C:\Drv\Ansi.dll without its terminator: 2 + 1 + 3 + 1 + 8.
  EXPECT_EQ(GetModuleFileNameA(h, buf, MAX_PATH), 15u);
  EXPECT_STREQ(buf, "C:\\Drv\\Ansi.dll");
  FreeLibrary(h);
}

}  // namespace
