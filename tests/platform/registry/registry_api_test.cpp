/*
 * Tests a Windows-style registry API whose keys and values are kept in a hive text file. The tests
 * cover several things: every value type must read back byte for byte and appear as an exact line
 * in the file, and query size rules, key names, access rights, enumeration order, deletion,
 * RegGetValueW filters and damaged hive lines must behave as expected. Each test starts from the
 * fixture, which creates or opens one machine key with full access and closes it afterwards. Work
 * done in a forked process reaches the parent only through its exit code, so child checks are
 * turned into small integers.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plat/registry_store.h"
#include "plat/system.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/registry.h"

namespace registry_api_test {

namespace {

// Each int is cut to its low 8 bits by the cast, so 0x1FF would give 0xFF. This lets byte lists be
// written as plain numbers.
std::vector<BYTE> Bytes(std::initializer_list<int> v) {
  std::vector<BYTE> out;
  for (int b : v) out.push_back(static_cast<BYTE>(b));
  return out;
}

// Each UTF-16 unit is stored as two bytes, low byte first, so u'é' (0x00E9) becomes E9 00. No
// terminator is added, which lets tests store strings without their NUL.
std::vector<BYTE> Wide(std::u16string_view s) {
  std::vector<BYTE> out;
  for (char16_t c : s) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  return out;
}
template <std::size_t N>
std::vector<BYTE> WideLit(const char16_t (&s)[N]) {  // with every NUL of the literal
  // N counts the literal's hidden NUL. For example, u"abc" gives 4 units and 8 bytes, and
  // u"a\0b\0" gives 5 units and 10 bytes.
  return Wide(std::u16string_view(s, N));
}

// The file is read in binary, so line ends stay as written. A file that cannot be opened yields an
// empty string, and every search in it then fails.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs f in a child process; its answer is the child's exit code.
template <class F>
int InChild(F f) {
  // The child holds a copy of this process's state, including open key handles, at the moment of
  // the fork.
  pid_t pid = ::fork();
  // _exit ends the child without running exit handlers or the test framework's shutdown in the
  // copied process.
  if (pid == 0) ::_exit(f());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal gives -1. A normal exit gives only the low 8 bits of f's result.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RegistryTest : public ::testing::Test {
 protected:
  // A failed assertion here stops the test before its body runs.
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTE\\KovaDrv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key_, nullptr),
              0);
  }
  void TearDown() override { RegCloseKey(key_); }
  // As a member, this is built before SetUp runs and is destroyed only after TearDown.
  kovatest::TempRoot root_;
  HKEY key_ = nullptr;
};

struct TypeCase {
  const char16_t* name;
  DWORD type;
  std::vector<BYTE> data;
  const char* stored;  // the value's line in the hive file
};

TEST_F(RegistryTest, EveryTypeRoundTripsExactly) {
  const TypeCase cases[] = {
      {u"Text", REG_SZ, WideLit(u"C:\\_kova \"x\""), "\"Text\"=sz:\"C:\\\\_kova \\\"x\\\"\""},
      {u"Path", REG_EXPAND_SZ, WideLit(u"%WINDIR%\\temp"), "\"Path\"=expand_sz:\"%WINDIR%\\\\temp\""},
      {u"List", REG_MULTI_SZ, WideLit(u"a\0b\0"), "\"List\"=multi_sz:\"a\\0b\\0\""},
      {u"Size", REG_DWORD, Bytes({0x40, 0, 0, 0}), "\"Size\"=dword:00000040"},
      {u"Big", REG_QWORD, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), "\"Big\"=qword:0807060504030201"},
      {u"Blob", REG_BINARY, Bytes({0, 0xFF, 0x10}), "\"Blob\"=hex:00,ff,10"},
      {u"Odd", REG_SZ, Bytes({0x41, 0, 0x42}), "\"Odd\"=hex(1):41,00,42"},  // no terminator, odd size
      {u"Short", REG_DWORD, Bytes({1, 2}), "\"Short\"=hex(4):01,02"},
      {u"", REG_SZ, WideLit(u"default \u00e9\U0001F600"), "@=sz:\"default \xc3\xa9\xf0\x9f\x98\x80\""},
      {u"Lone", REG_SZ, Wide(std::u16string(u"\xD800\x01", 2) + u'\0'), "\"Lone\"=sz:\"\\ud800\\u0001\""},
      {u"Empty", REG_NONE, {}, "\"Empty\"=hex(0):"},
      {u"Own", 0x1234, Bytes({9}), "\"Own\"=hex(4660):09"},
  };
  // Every value is set before any check, so the hive file and the child both see the full set.
  for (const auto& c : cases)
    ASSERT_EQ(RegSetValueExW(key_, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())), 0);

  // The first query passes no buffer and asks only for type and size. The type starts at 99 so
  // that a call which never writes it is caught.
  auto check = [&](HKEY key) {
    for (const auto& c : cases) {
      DWORD type = 99, size = 0;
      EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &size), 0);
      EXPECT_EQ(type, c.type);
      EXPECT_EQ(size, c.data.size());
      // The room given is exactly the stored size, so this tests an exact fit. The resize drops
      // the four spare 0xEE bytes before the compare.
      std::vector<BYTE> got(size + 4, 0xEE);
      DWORD room = size;
      EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, got.data(), &room), 0);
      got.resize(size);
      EXPECT_EQ(got, c.data);
    }
  };
  check(key_);
  std::string text = ReadText(plat::registry::HiveFilePath(plat::registry::Hive::Machine));
  // Requiring the newline means the expected text must end a line of the file.
  for (const auto& c : cases) EXPECT_NE(text.find(std::string(c.stored) + "\n"), std::string::npos) << c.stored;

  // A fresh process reads the same values from the file.
  EXPECT_EQ(InChild([&] {
              HKEY k = nullptr;
              // The path is given in lowercase to show that lookup ignores case. The result 2
              // marks a failed open, which is kept apart from check failures, reported as 1.
              if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\vante\\kovadrv", 0, KEY_READ, &k) != 0) return 2;
              check(k);
              RegCloseKey(k);
              // Failures recorded in the child never reach the parent's results, so they are
              // turned into the exit code.
              return ::testing::Test::HasFailure() ? 1 : 0;
            }),
            0);
}

TEST_F(RegistryTest, QuerySizeProtocol) {
  std::vector<BYTE> text = WideLit(u"abc");  // 8 bytes with the NUL
  // 8 bytes are 3 characters plus the NUL, two bytes each.
  ASSERT_EQ(RegSetValueExW(key_, u"Name", 0, REG_SZ, text.data(), 8), 0);
  DWORD type = 0, size = 0;
  BYTE buf[16];

  EXPECT_EQ(RegQueryValueExW(key_, u"Missing", nullptr, &type, nullptr, &size), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  // A 3-byte buffer is too small for 8 bytes. The call reports the needed size and the type, and
  // it leaves the buffer untouched.
  size = 3;
  std::fill(std::begin(buf), std::end(buf), 0xEE);
  EXPECT_EQ(RegQueryValueExW(key_, u"NAME", nullptr, &type, buf, &size), static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(buf[0], 0xEE);
  size = 8;
  // A null type pointer is accepted when data is read.
  EXPECT_EQ(RegQueryValueExW(key_, u"name", nullptr, nullptr, buf, &size), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), u"abc");
  // A data buffer without a size pointer is rejected. With both null, the call only tests that the
  // value exists.
  EXPECT_EQ(RegQueryValueExW(key_, u"name", nullptr, nullptr, buf, nullptr), static_cast<LONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegQueryValueExW(key_, u"name", nullptr, nullptr, nullptr, nullptr), 0);  // exists

  // A string stored without its terminator is terminated in a roomy buffer, not counted.
  std::vector<BYTE> bare = Wide(u"xy");
  ASSERT_EQ(RegSetValueExW(key_, u"Bare", 0, REG_SZ, bare.data(), 4), 0);
  std::fill(std::begin(buf), std::end(buf), 0xEE);
  size = sizeof buf;
  EXPECT_EQ(RegQueryValueExW(key_, u"Bare", nullptr, nullptr, buf, &size), 0);
  // The size reported stays 4, the stored bytes, even though a NUL was written after them.
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), u"xy");

  // The ANSI form answers bytes of the code page.
  std::vector<BYTE> accented = WideLit(u"caf\u00e9");
  // "café" plus its NUL is 5 units, which is 10 bytes.
  ASSERT_EQ(RegSetValueExW(key_, u"Word", 0, REG_SZ, accented.data(), 10), 0);
  size = 0;
  EXPECT_EQ(RegQueryValueExA(key_, "WORD", nullptr, &type, nullptr, &size), 0);
  // 5 is four code-page bytes, with é as the single byte 0xE9, plus a NUL.
  EXPECT_EQ(size, 5u);
  char abuf[8];
  size = sizeof abuf;
  EXPECT_EQ(RegQueryValueExA(key_, "word", nullptr, nullptr, reinterpret_cast<BYTE*>(abuf), &size), 0);
  EXPECT_EQ(std::string(abuf), "caf\xE9");

  // Null data is refused when a nonzero size is claimed, and accepted when the size is zero.
  EXPECT_EQ(RegSetValueExW(key_, u"Null", 0, REG_BINARY, nullptr, 4), static_cast<LONG>(ERROR_NOACCESS));
  EXPECT_EQ(RegSetValueExW(key_, u"Null", 0, REG_BINARY, nullptr, 0), 0);
}

TEST_F(RegistryTest, CreateOpenAndNames) {
  HKEY a = nullptr, b = nullptr;
  DWORD disp = 0;
  // The trailing backslash is accepted. The second create names the same key in other case, so it
  // opens it instead of making a new one.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\VANTE\\JOBCODE\\", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &a, &disp),
            0);
  EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\vante\\jobcode", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &b,
                            &disp),
            0);
  EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
  DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(a, u"JCUserName", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), 0);
  DWORD got = 0, size = 4;
  // A value written through one handle is read through another handle, with the name in lowercase.
  EXPECT_EQ(RegQueryValueExW(b, u"jcusername", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), 0);
  EXPECT_EQ(got, 1u);
  // The names keep the case they were created with.
  EXPECT_EQ(plat::registry::DumpKey(HKEY_CURRENT_USER, u"software"),
            "[" + std::string("S-1-5-21-1004336348-1177238915-682003330-1001") +
                "\\Software]\n[S-1-5-21-1004336348-1177238915-682003330-1001\\Software\\VANTE]\n"
                "[S-1-5-21-1004336348-1177238915-682003330-1001\\Software\\VANTE\\JOBCODE]\n"
                "\"JCUserName\"=dword:00000001\n");
  // HKEY_CURRENT_USER is not HKEY_LOCAL_MACHINE.
  HKEY c = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VANTE\\JOBCODE", 0, KEY_READ, &c),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  // A failed open leaves the output handle null.
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, u"S-1-5-21-1004336348-1177238915-682003330-1001\\software\\vante\\jobcode", 0,
                          KEY_READ, &c),
            0);
  RegCloseKey(c);
  // HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
  ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, u".kst", &c), 0);
  RegCloseKey(c);
  // A key made under the classes root is found under the machine root's Software\Classes, in any
  // case.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.KST", 0, KEY_READ, &c), 0);
  RegCloseKey(c);

  // Bad input.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\SOFTWARE", 0, KEY_READ, &c), static_cast<LONG>(ERROR_BAD_PATHNAME));
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\\\VANTE", 0, KEY_READ, &c), static_cast<LONG>(ERROR_BAD_PATHNAME));
  // A key handle that was closed (a made-up number could be a live handle of the process).
  HKEY closed = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &closed), 0);
  ASSERT_EQ(RegCloseKey(closed), 0);
  // A closed handle is used here because it cannot be the number of another live handle.
  EXPECT_EQ(RegOpenKeyExW(closed, u"x", 0, KEY_READ, &c), static_cast<LONG>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"x", 0, KEY_READ, nullptr), static_cast<LONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegCloseKey(closed), static_cast<LONG>(ERROR_INVALID_HANDLE));
  // Closing a predefined root key succeeds.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), 0);
  // RegOpenKeyW with no subkey answers the key given.
  EXPECT_EQ(RegOpenKeyW(a, nullptr, &c), 0);
  // The same handle is returned, so no new handle is counted.
  EXPECT_EQ(c, a);

  std::size_t before = plat::OpenHandleCount();
  EXPECT_EQ(RegCloseKey(a), 0);
  EXPECT_EQ(RegCloseKey(b), 0);
  // Each close of a live handle lowers the count by one. c equals a, so it adds nothing.
  EXPECT_EQ(plat::OpenHandleCount(), before - 2);
  // a was closed, so closing it through the same value again fails.
  EXPECT_EQ(RegCloseKey(a), static_cast<LONG>(ERROR_INVALID_HANDLE));
}

TEST_F(RegistryTest, AccessRightsAreEnforced) {
  HKEY ro = nullptr;
  // Rights belong to the handle, not the key. The same key opened read-only refuses writes, value
  // deletes and new subkeys.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTE\\KovaDrv", 0, KEY_READ, &ro), 0);
  DWORD v = 5;
  EXPECT_EQ(RegSetValueExW(ro, u"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteValueW(ro, u"x"), static_cast<LONG>(ERROR_ACCESS_DENIED));
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExW(ro, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
  HKEY wo = nullptr;
  // With only KEY_SET_VALUE, values can be set but not read back.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTE\\KovaDrv", 0, KEY_SET_VALUE, &wo), 0);
  EXPECT_EQ(RegSetValueExW(wo, u"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), 0);
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExW(wo, u"x", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegQueryValueExW(ro, u"x", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), 0);
  RegCloseKey(ro);
  RegCloseKey(wo);
}

TEST_F(RegistryTest, EnumerationAndInfo) {
  // Subkeys are created in one order and enumerated in another.
  for (const char16_t* name : {u"beta", u"Alpha", u"gamma", u"ALPHA2"}) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(key_, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
    RegCloseKey(k);
  }
  std::vector<std::u16string> keys;
  WCHAR name[32];
  for (DWORD i = 0;; ++i) {
    DWORD cch = 32;
    LONG rc = RegEnumKeyExW(key_, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) break;
    ASSERT_EQ(rc, 0);
    // The length returned counts the characters without the NUL.
    EXPECT_EQ(cch, std::u16string(name).size());
    keys.push_back(name);
  }
  // Subkeys are listed in name order that ignores case, not in the order they were created.
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"ALPHA2", u"beta", u"gamma"}));
  DWORD cch = 6;  // "ALPHA2" needs 7 with its NUL
  // Index 1 is "ALPHA2". It needs 7 units with its NUL, so 6 is too few.
  EXPECT_EQ(RegEnumKeyExW(key_, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), static_cast<LONG>(ERROR_MORE_DATA));

  DWORD dw = 7;
  std::vector<BYTE> s = WideLit(u"longer text");
  ASSERT_EQ(RegSetValueExW(key_, u"z-first", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dw), 4), 0);
  ASSERT_EQ(RegSetValueExW(key_, u"a-second", 0, REG_SZ, s.data(), static_cast<DWORD>(s.size())), 0);
  // Setting "Z-FIRST" replaces "z-first". The first spelling and the first position are kept.
  ASSERT_EQ(RegSetValueExW(key_, u"Z-FIRST", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dw), 4), 0);  // same value
  DWORD type = 0, cb = 2;
  cch = 32;
  BYTE data[64];
  // Two bytes are too few for a 4-byte DWORD.
  EXPECT_EQ(RegEnumValueW(key_, 0, name, &cch, nullptr, &type, data, &cb), static_cast<LONG>(ERROR_MORE_DATA));
  cch = 32;
  cb = sizeof data;
  EXPECT_EQ(RegEnumValueW(key_, 0, name, &cch, nullptr, &type, data, &cb), 0);
  EXPECT_EQ(std::u16string(name), u"z-first");  // creation order, first spelling
  EXPECT_EQ(type, REG_DWORD);
  cch = 32;
  // The type and data pointers may be null when only the name is wanted. 8 is the length of
  // "a-second" without its NUL.
  EXPECT_EQ(RegEnumValueW(key_, 1, name, &cch, nullptr, &type, nullptr, nullptr), 0);
  EXPECT_EQ(std::u16string(name), u"a-second");
  EXPECT_EQ(cch, 8u);
  cch = 32;
  // Only two values exist, so index 2 is past the end.
  EXPECT_EQ(RegEnumValueW(key_, 2, name, &cch, nullptr, nullptr, nullptr, nullptr), static_cast<LONG>(ERROR_NO_MORE_ITEMS));

  DWORD subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
  FILETIME ft{};
  EXPECT_EQ(RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values, &maxName, &maxData,
                             nullptr, &ft),
            0);
  // maxSub is 6 for "ALPHA2" without its NUL, and maxName is 8 for "a-second". There are 2 values
  // because the third set replaced one. maxData is 24 bytes: 11 characters plus a NUL, two bytes
  // each.
  EXPECT_EQ(subKeys, 4u);
  EXPECT_EQ(maxSub, 6u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(maxName, 8u);
  EXPECT_EQ(maxData, s.size());
  EXPECT_NE(ft.dwHighDateTime, 0u);
}

TEST_F(RegistryTest, DeleteRules) {
  HKEY child = nullptr, leaf = nullptr;
  ASSERT_EQ(RegCreateKeyExW(key_, u"Child\\Leaf", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &leaf, nullptr), 0);
  // A key that still has a subkey cannot be deleted.
  EXPECT_EQ(RegDeleteKeyW(key_, u"child"), static_cast<LONG>(ERROR_ACCESS_DENIED));  // has a subkey
  EXPECT_EQ(RegDeleteKeyW(key_, u"child\\LEAF"), 0);
  EXPECT_EQ(RegDeleteKeyW(key_, u"child\\LEAF"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  DWORD v = 1;
  // The leaf handle stays open, but its key is gone, so writes through it fail.
  EXPECT_EQ(RegSetValueExW(leaf, u"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), static_cast<LONG>(ERROR_KEY_DELETED));
  // A new key of the same name is another key: the old handle stays dead, also when the
  // key is made again by another process.
  ASSERT_EQ(InChild([] {
              HKEY k = nullptr;
              // The child's exit code is the create's result, so 0 means the key was made again in
              // another process.
              return static_cast<int>(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTE\\KovaDrv\\Child\\Leaf", &k));
            }),
            0);
  EXPECT_EQ(RegSetValueExW(leaf, u"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), static_cast<LONG>(ERROR_KEY_DELETED));
  DWORD size0 = 0;
  EXPECT_EQ(RegQueryInfoKeyW(leaf, nullptr, nullptr, nullptr, &size0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr),
            static_cast<LONG>(ERROR_KEY_DELETED));
  RegCloseKey(leaf);
  // The key the child made is visible here and can be deleted.
  EXPECT_EQ(RegDeleteKeyW(key_, u"child\\LEAF"), 0);
  ASSERT_EQ(RegOpenKeyExW(key_, u"Child", 0, KEY_ALL_ACCESS, &child), 0);
  // An empty subkey deletes the key the handle itself names.
  EXPECT_EQ(RegDeleteKeyW(child, u""), 0);  // the key itself
  RegCloseKey(child);
  EXPECT_EQ(RegOpenKeyExW(key_, u"Child", 0, KEY_READ, &child), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  // A root key cannot be deleted.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteKeyW(key_, nullptr), static_cast<LONG>(ERROR_INVALID_PARAMETER));

  ASSERT_EQ(RegSetValueExW(key_, u"Gone", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), 0);
  // Value names are matched without case, and a second delete finds nothing.
  EXPECT_EQ(RegDeleteValueW(key_, u"GONE"), 0);
  EXPECT_EQ(RegDeleteValueW(key_, u"GONE"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExW(key_, u"Gone", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, OtherProcessesSeeEveryWrite) {
  DWORD v = 1;
  ASSERT_EQ(RegSetValueExW(key_, u"Mine", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), 0);
  // Two processes add values at the same time as this one; none is lost, and this
  // process sees theirs without reopening anything.
  auto writer = [&](const std::u16string& prefix) {
    // The writer forks again. The grandchild sets prefix A through Y (25 values), and the process
    // that called writer exits with the grandchild's code.
    return InChild([&] {
      for (DWORD i = 0; i < 25; ++i) {
        // i runs from 0 to 24, so the names end in 'A' through 'Y'.
        std::u16string name = prefix + static_cast<char16_t>(u'A' + i);
        if (RegSetValueExW(key_, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4) != 0) return 1;
      }
      return 0;
    });
  };
  pid_t first = ::fork();
  // The first child runs the writer with prefix p while this process sets qA through qY.
  if (first == 0) ::_exit(writer(u"p"));
  for (DWORD i = 0; i < 25; ++i) {
    std::u16string name = u"q" + std::u16string(1, static_cast<char16_t>(u'A' + i));
    ASSERT_EQ(RegSetValueExW(key_, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4), 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            0);
  // 51 is one "Mine", 25 p values and 25 q values.
  EXPECT_EQ(values, 51u);
  DWORD got = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(key_, u"pY", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), 0);
  // "pY" was written with i equal to 24.
  EXPECT_EQ(got, 24u);
}

TEST_F(RegistryTest, GetValueFiltersTerminatesAndExpands) {
  std::vector<BYTE> bare = Wide(u"ab");                   // REG_SZ stored without its NUL
  // "x\0y" is 3 units, which is 6 bytes, with no final NULs.
  std::vector<BYTE> list = Wide(std::u16string_view(u"x\0y", 3));                // REG_MULTI_SZ without its final NULs
  std::vector<BYTE> path = WideLit(u"%windir%\\temp");
  DWORD dw = 0x1234;
  BYTE bin3[3] = {1, 2, 3};
  ASSERT_EQ(RegSetValueExW(key_, u"Bare", 0, REG_SZ, bare.data(), 4), 0);
  ASSERT_EQ(RegSetValueExW(key_, u"List", 0, REG_MULTI_SZ, list.data(), 6), 0);
  ASSERT_EQ(RegSetValueExW(key_, u"Path", 0, REG_EXPAND_SZ, path.data(), static_cast<DWORD>(path.size())), 0);
  ASSERT_EQ(RegSetValueExW(key_, u"Num", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dw), 4), 0);
  ASSERT_EQ(RegSetValueExW(key_, u"Bin3", 0, REG_BINARY, bin3, 3), 0);

  const char16_t* sub = u"SOFTWARE\\VANTE\\KovaDrv";
  BYTE buf[128];
  DWORD type = 0, size = sizeof buf;
  // The value is found through the root key plus a subkey path, in any case. 6 bytes are the 4
  // stored bytes plus the NUL this call adds.
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, sub, u"bare", RRF_RT_REG_SZ, &type, buf, &size), 0);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), u"ab");
  size = 0;
  EXPECT_EQ(RegGetValueW(key_, nullptr, u"List", RRF_RT_ANY, &type, nullptr, &size), 0);
  EXPECT_EQ(size, 10u);  // x, NUL, y, NUL, NUL
  size = sizeof buf;
  // Asking for REG_SZ from an expandable value expands it, here to C:\Windows, and reports REG_SZ.
  EXPECT_EQ(RegGetValueW(key_, nullptr, u"Path", RRF_RT_REG_SZ, &type, buf, &size), 0);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), u"C:\\Windows\\temp");
  size = sizeof buf;
  // With RRF_NOEXPAND the text comes back unexpanded and keeps its REG_EXPAND_SZ type.
  EXPECT_EQ(RegGetValueW(key_, nullptr, u"Path", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, buf, &size), 0);
  EXPECT_EQ(type, REG_EXPAND_SZ);
  // REG_EXPAND_SZ may only be asked for together with RRF_NOEXPAND.
  EXPECT_EQ(RegGetValueW(key_, nullptr, u"Path", RRF_RT_REG_EXPAND_SZ, &type, buf, &size),
            static_cast<LONG>(ERROR_INVALID_PARAMETER));
  DWORD got = 0;
  size = 4;
  EXPECT_EQ(RegGetValueW(key_, nullptr, u"Num", RRF_RT_DWORD, &type, &got, &size), 0);
  EXPECT_EQ(got, 0x1234u);
  size = 4;
  EXPECT_EQ(RegGetValueW(key_, nullptr, u"Num", RRF_RT_REG_SZ, &type, &got, &size), 1630);  // unsupported type
  size = sizeof buf;
  EXPECT_EQ(RegGetValueW(key_, nullptr, u"Bin3", RRF_RT_DWORD, &type, buf, &size), 1629);  // datatype mismatch
  std::fill(std::begin(buf), std::end(buf), 0xEE);
  // Two bytes are too few for the 6 needed. With RRF_ZEROONFAILURE, only the 2 bytes given are
  // zeroed, and the byte after them keeps 0xEE.
  size = 2;
  EXPECT_EQ(RegGetValueW(key_, nullptr, u"Bare", RRF_RT_REG_SZ | RRF_ZEROONFAILURE, &type, buf, &size),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(buf[0] | buf[1], 0);
  EXPECT_EQ(buf[2], 0xEE);
  // A subkey that does not exist gives ERROR_FILE_NOT_FOUND before the value is looked at.
  EXPECT_EQ(RegGetValueW(key_, u"Nope", u"Bare", RRF_RT_ANY, &type, nullptr, &size),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, DamagedHiveLinesAreSkipped) {
  // The fixture's key is closed first, since the rewritten hive no longer holds it.
  RegCloseKey(key_);
  key_ = nullptr;
  std::string path = plat::registry::HiveFilePath(plat::registry::Hive::Machine);
  // Only a and f survive. b, c and d are malformed lines, e follows a broken key header, and the
  // repeated header adds f to the same key.
  std::ofstream(path, std::ios::binary) << "[SOFTWARE\\Good]\n\"a\"=dword:00000002\n\"b\"=dword:zz\n\"c\"=sz:\"open\n"
                                           "\"d\"=hex:1,2,300\n[broken\n\"e\"=dword:1\n[SOFTWARE\\Good]\n\"f\"=hex:0a\n";
  plat::NoteStoreFilesChanged();  // edited by hand: every process reads the hive again
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Good", 0, KEY_READ, &k), 0);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            0);
  // Counting values shows which lines were kept.
  EXPECT_EQ(values, 2u);  // a and f
  RegCloseKey(k);
  // After the reset, the key read from the edited file no longer exists.
  plat::registry::ResetRegistry();
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Good", 0, KEY_READ, &k), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

}  // namespace

}  // namespace registry_api_test
