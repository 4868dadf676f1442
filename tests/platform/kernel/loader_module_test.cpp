#include <gtest/gtest.h>

#include <string>

#include "plat/builtin_modules.h"
#include "plat/rc_script.h"
#include "plat/wstr.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/loader.h"
#include "win/resources.h"

namespace {

// A module's data file is looked at once per load of the module, when a resource that may
// come from a file is first looked for (strings alone never look at it); a changed file is
// seen by the next load, and what the module handed out before stays readable.
TEST(LoaderModule, ResourceDataFilesAreCheckedOncePerLoadWhenAskedFor) {
  kovatest::TempRoot root;
  root.WriteFile(u"C:\\Drv\\pic.bmp", "BM-one");
  root.WriteFile(u"C:\\Drv\\Pics.rc", "STRINGTABLE BEGIN 1 \"one\" END\n7 RCDATA \"pic.bmp\"\n8 RCDATA \"pic.bmp\"\n");
  auto dataOf = [](HMODULE h, WORD id) {
    HRSRC r = FindResourceW(h, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));
    if (!r) return std::string("(none)");
    return std::string(static_cast<const char*>(LockResource(LoadResource(h, r))), SizeofResource(h, r));
  };
  HMODULE h = LoadLibraryW(u"C:\\Drv\\Pics.dll");
  ASSERT_NE(h, nullptr);
  std::size_t checks = plat::ResourceScriptStampChecks();
  WCHAR text[16];
  for (int i = 0; i < 20; ++i) ASSERT_EQ(LoadStringW(h, 1, text, 16), 3);
  EXPECT_EQ(plat::ResourceScriptStampChecks(), checks);
  HRSRC string = FindResourceW(h, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(6));
  ASSERT_NE(string, nullptr);
  EXPECT_EQ(dataOf(h, 7), "BM-one");
  EXPECT_EQ(dataOf(h, 8), "BM-one");
  EXPECT_EQ(plat::ResourceScriptStampChecks() - checks, 1u);
  root.WriteFile(u"C:\\Drv\\pic.bmp", "BM-two!");
  EXPECT_EQ(dataOf(h, 7), "BM-one");  // checked once in this load
  HMODULE again = LoadLibraryW(u"C:\\Drv\\Pics.dll");
  EXPECT_EQ(again, h);  // one more reference: the same load
  FreeLibrary(again);
  EXPECT_TRUE(FreeLibrary(h));
  h = LoadLibraryW(u"C:\\Drv\\Pics.dll");
  ASSERT_NE(h, nullptr);
  string = FindResourceW(h, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(6));
  ASSERT_NE(string, nullptr);
  EXPECT_EQ(dataOf(h, 7), "BM-two!");
  // The string found before the module took the new parse still loads.
  EXPECT_NE(LoadResource(h, string), nullptr);
  EXPECT_EQ(SizeofResource(h, string), 38u);  // 16 lengths and "one"
  EXPECT_TRUE(FreeLibrary(h));
}

TEST(LoaderModule, FileNameTruncation) {
  kovatest::TempRoot root;
  root.WriteFile(u"C:\\Drv\\Trunc.rc", "");
  HMODULE h = LoadLibraryW(u"C:\\Drv\\Trunc.dll");
  ASSERT_NE(h, nullptr);
  const std::u16string full = u"C:\\Drv\\Trunc.dll";  // 16 characters
  struct Case {
    DWORD size;
    DWORD answer;
    DWORD error;  // 0: not changed
    const char16_t* text;
  };
  const Case cases[] = {
      {17, 16, 0, u"C:\\Drv\\Trunc.dll"},
      {16, 16, ERROR_INSUFFICIENT_BUFFER, u"C:\\Drv\\Trunc.dl"},  // nSize - 1 characters and a NUL
      {4, 4, ERROR_INSUFFICIENT_BUFFER, u"C:\\"},
      {1, 1, ERROR_INSUFFICIENT_BUFFER, u""},
      {0, 0, ERROR_INSUFFICIENT_BUFFER, u"###############################"},  // nothing written
  };
  for (const auto& c : cases) {
    WCHAR buf[32];
    std::fill(std::begin(buf), std::end(buf), u'#');
    buf[31] = 0;
    SetLastError(12345);
    EXPECT_EQ(GetModuleFileNameW(h, buf, c.size), c.answer) << c.size;
    EXPECT_EQ(GetLastError(), c.error ? c.error : 12345u) << c.size;
    EXPECT_EQ(std::u16string(buf), c.text) << c.size;
  }
  char a[8];
  EXPECT_EQ(GetModuleFileNameA(h, a, 8), 8u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(a, "C:\\Drv\\");
  FreeLibrary(h);
  SetLastError(0);
  WCHAR buf[8];
  EXPECT_EQ(GetModuleFileNameW(h, buf, 8), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(LoaderModule, HostExecutableModule) {
  kovatest::TempRoot root;
  HMODULE host = GetModuleHandleW(nullptr);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(GetModuleHandleW(nullptr), host);
  plat::SetHostExecutablePath(u"C:\\Program Files\\Kova\\drvhost.exe");
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameW(nullptr, buf, MAX_PATH), 33u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Program Files\\Kova\\drvhost.exe");
  EXPECT_EQ(GetModuleHandleW(u"DRVHOST.EXE"), host);
  EXPECT_TRUE(FreeLibrary(host));  // the executable stays
  EXPECT_EQ(GetModuleHandleW(nullptr), host);
  EXPECT_EQ(GetProcAddress(nullptr, "GetModuleFileNameW"), nullptr);
  plat::SetHostExecutablePath(u"");
  // Unknown: a name in the system directory after the program.
  ASSERT_GT(GetModuleFileNameW(host, buf, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(buf).rfind(u"C:\\Windows\\system32\\", 0), 0u);
}

TEST(LoaderModule, HandleQueries) {
  kovatest::TempRoot root;
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleW(u"never-loaded.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_FALSE(DisableThreadLibraryCalls(reinterpret_cast<HMODULE>(0x7777)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  root.WriteFile(u"C:\\Drv\\Q.rc", "");
  HMODULE h = LoadLibraryW(u"C:\\Drv\\Q.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(DisableThreadLibraryCalls(h));
  EXPECT_EQ(GetModuleHandleW(u"q"), h);
  EXPECT_EQ(GetModuleHandleW(u"C:\\DRV\\Q.DLL"), h);
  EXPECT_EQ(GetModuleHandleW(u"C:\\Other\\Q.dll"), nullptr);
  FreeLibrary(h);
}

}  // namespace
