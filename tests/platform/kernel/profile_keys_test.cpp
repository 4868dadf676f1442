// Many keys of one section set with one write of the file (WritePrivateProfileKeysW).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "plat/system.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/profile.h"

namespace profile_keys_test {
namespace {

// kKeys receives each batch in one WritePrivateProfileKeysW call, and kOneByOne receives the same
// operations as single WritePrivateProfileStringW calls. The tests require both to end byte for
// byte alike.
const char16_t* const kKeys = u"C:\\cfg\\keys.ini";
const char16_t* const kOneByOne = u"C:\\cfg\\one_by_one.ini";

// One entry of a batch. The entries are applied in order, so a later entry for the same key sees
// what earlier ones left.
struct Op {
  const char16_t* key;
  const char16_t* value;  // null removes the key
};

// Made for ASCII input: a little-endian byte order mark, then each byte as the low byte of one
// code unit, so "[s]" becomes FF FE 5B 00 73 00 5D 00.
std::string Utf16(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

// The PROFILE_KEY_W array holds the callers' pointers only for the duration of the call, in the
// order of ops.
BOOL WriteKeys(const char16_t* section, const std::vector<Op>& ops, const char16_t* file) {
  std::vector<PROFILE_KEY_W> keys;
  for (const Op& op : ops) keys.push_back(PROFILE_KEY_W{op.key, op.value});
  return WritePrivateProfileKeysW(section, keys.data(), static_cast<DWORD>(keys.size()), file);
}

// Looks at the host file behind the path, so it also compares whether a batch created a file the
// single writes did not, or the reverse.
bool Exists(const kovatest::TempRoot& root, const char16_t* path) {
  struct stat st {};
  return ::stat(root.HostPath(path).c_str(), &st) == 0;
}

TEST(ProfileKeys, LeaveTheFileThatOneWriteOfEachKeyLeaves) {
  // 8 + 70000 = 70,008 bytes on one line, the line the case names call too long to read.
  const std::string longLine = "LongKey=" + std::string(70000, 'x');
  struct Case {
    const char* what;
    const char* start;  // null: no file
    const char16_t* section;
    std::vector<Op> ops;
  };
  // A null start means no file, except for section P, which gets the long-line file built below.
  const Case cases[] = {
      {"a file that does not exist", nullptr, u"s", {{u"a", u"1"}, {u"b", u"2"}}},
      {"a section that does not exist, the file without a last line end", "[x]\r\nk=1", u"s",
       {{u"a", u"1"}, {u"b", u"2"}}},
      {"keys in place with the file's spelling, new ones after the last line",
       "[s]\r\nAlpha = 1\r\n;c\r\nBeta=2\r\n\r\n\r\n[t]\r\nz=9\r\n", u"S",
       {{u"alpha", u"5"}, {u"gamma", u"3"}, {u"BETA", u"2"}, {u"Delta", u""}}},
      {"the section's last line removed: new keys go before the blank lines", "[s]\r\na=1\r\n\r\nb=2\r\n\r\n[t]\r\n",
       u"s", {{u"b", nullptr}, {u"c", u"3"}, {u"d", u"4"}}},
      {"a new key removed and another added", "[s]\r\na=1\r\n\r\nb=2\r\n\r\n[t]\r\n", u"s",
       {{u"c", u"3"}, {u"b", nullptr}, {u"c", nullptr}, {u"d", u"4"}, {u"C", u"5"}}},
      {"a key twice in the section: a removal uncovers the second", "[s]\r\nx=1\r\nX=2\r\n[t]\r\nx=3\r\n", u"s",
       {{u"x", nullptr}, {u"x", u"7"}, {u"x", nullptr}, {u"x", nullptr}, {u"x", u"8"}}},
      {"a key without '=' and a comment", "[s]\r\n;note\r\nflag\r\na=1\r\n", u"s", {{u"flag", u"1"}, {u"b", u"2"}}},
      {"the first of two sections of one name", "[s]\r\na=1\r\n[t]\r\n[s]\r\na=9\r\n", u"s",
       {{u"a", u"2"}, {u"b", u"3"}}},
      {"nothing changes", "[s]\r\na=1\r\nb=2\r\n", u"s", {{u"a", u"1"}, {u"B", u"2"}, {u"c", nullptr}}},
      {"only removals in a missing section", "[t]\r\nz=9\r\n", u"s", {{u"a", nullptr}}},
      {"a line too long to read stays where it was", nullptr, u"P", {{u"a", u"2"}, {u"n", u"1"}, {u"b", nullptr}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each encoding runs in a fresh TempRoot, so no file or kept version carries over between
    // passes.
    for (bool utf16 : {false, true}) {
      SCOPED_TRACE(utf16 ? "UTF-16" : "ANSI");
      kovatest::TempRoot root;
      // Puts a file in C:\cfg, so the folder is there in cases that start with no INI file.
      root.WriteFile(u"C:\\cfg\\keep.txt", "");
      std::optional<std::string> start;
      if (c.start) start = c.start;
      if (!c.start && c.section == std::u16string(u"P")) start = "[P]\r\na=1\r\n" + longLine + "\r\nb=1\r\n[Q]\r\nq=1\r\n";
      if (start) {
        root.WriteFile(kKeys, utf16 ? Utf16(*start) : *start);
        root.WriteFile(kOneByOne, utf16 ? Utf16(*start) : *start);
      } else if (utf16) {
        // Without a starting file there is no encoding to vary, so such a case runs once.
        continue;
      }
      // Becomes FALSE if any single write fails, and the batch must then return FALSE too.
      BOOL oneByOne = TRUE;
      for (const Op& op : c.ops)
        if (!WritePrivateProfileStringW(c.section, op.key, op.value, kOneByOne)) oneByOne = FALSE;
      EXPECT_EQ(WriteKeys(c.section, c.ops, kKeys), oneByOne);
      EXPECT_EQ(Exists(root, kKeys), Exists(root, kOneByOne));
      EXPECT_EQ(root.ReadFile(kKeys), root.ReadFile(kOneByOne));
    }
  }
}

// kdmA is changed in place and kdmB removed, and kdmC goes where kdmB was, before [Q]. The
// 70,008-byte line between them is written back unchanged.
TEST(ProfileKeys, ALineTooLongToReadIsKept) {
  kovatest::TempRoot root;
  const std::string longLine = "LongKey=" + std::string(70000, 'x');
  root.WriteFile(kKeys, "[P]\r\nkdmA=0\r\n" + longLine + "\r\nkdmB=0\r\n[Q]\r\nq=1\r\n");
  ASSERT_TRUE(WriteKeys(u"P", {{u"kdmA", u"1"}, {u"kdmB", nullptr}, {u"kdmC", u"3"}}, kKeys));
  EXPECT_EQ(root.ReadFile(kKeys), "[P]\r\nkdmA=1\r\n" + longLine + "\r\nkdmC=3\r\n[Q]\r\nq=1\r\n");
}

// Every refused batch begins with a valid change of a, so an unchanged file shows that no part of
// the batch was applied.
TEST(ProfileKeys, AllOrNothing) {
  kovatest::TempRoot root;
  const std::string start = "[s]\r\na=1\r\n[t]\r\nz=9\r\n";
  // With "b=" in front, this makes a line of 65,537 characters.
  const std::u16string tooLong(65535, u'y');
  const std::vector<std::vector<Op>> refused = {
      {{u"a", u"2"}, {u"b", tooLong.c_str()}},  // a line over the limit
      {{u"a", u"2"}, {u"b=c", u"1"}},           // keys that would not read back as themselves
      {{u"a", u"2"}, {u";b", u"1"}},
      {{u"a", u"2"}, {u"[b]", u"1"}},
      {{u"a", u"2"}, {u" b", u"1"}},
      {{u"a", u"2"}, {u"b\r\nc", u"1"}},
      {{u"a", u"2"}, {u"b", u"1\n[t]"}},  // a value that would start a line
      {{u"a", u"2"}, {nullptr, u"1"}},
  };
  for (const auto& ops : refused) {
    root.WriteFile(kKeys, start);
    // Cleared so that ERROR_INVALID_PARAMETER can only come from this call.
    SetLastError(0);
    EXPECT_FALSE(WriteKeys(u"s", ops, kKeys));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(root.ReadFile(kKeys), start);
  }
  // A write that does not fit on the disk leaves the file as it was.
  root.WriteFile(kKeys, start);
  // start is 20 bytes, so writes past 24 fail. The new file,
  // "[s]\r\na=2\r\nb=22\r\nc=333\r\n[t]\r\nz=9\r\n", is 33 bytes.
  plat::FailWritesPastSize(start.size() + 4);
  SetLastError(0);
  EXPECT_FALSE(WriteKeys(u"s", {{u"a", u"2"}, {u"b", u"22"}, {u"c", u"333"}}, kKeys));
  // Zero lifts the limit again, before the file is read back.
  plat::FailWritesPastSize(0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(root.ReadFile(kKeys), start);
}

}  // namespace
}  // namespace profile_keys_test
