/*
 * Tests of the INI helpers against files in a temporary root: writing and reading strings and
 * integers, section names with brackets or over 260 characters, removal by null key or value,
 * truncated reads, checked reads that fail while another handle holds the file unshared, and
 * writes that keep the file's last-write time. The fixture writes the file empty before each test.
 * Text returns its raw bytes, and Read returns a value through a zeroed buffer. The last test
 * changes the simulated machine and deliverable per case, then puts both back so later tests see
 * the defaults.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/deliverable.h"
#include "base/ini_files.h"
#include "plat/system.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/files.h"

namespace {

constexpr const char16_t* kIni = u"C:\\_kova\\Dorvale.ini";

class IniFiles : public ::testing::Test {
 protected:
  void SetUp() override { root_.WriteFile(kIni, ""); }
  std::string Text() const { return root_.ReadFile(kIni); }
  // The default "-" lets a missing key be told apart from a key whose value is empty.
  std::u16string Read(const char16_t* section, const char16_t* key, const char16_t* def = u"-") {
    WCHAR buffer[300] = {};
    ReadIniString(section, key, def, buffer, 300, kIni);
    return buffer;
  }
  kovatest::TempRoot root_;
};

TEST_F(IniFiles, BracketsInSectionNamesBecomeCommas) {
  ASSERT_TRUE(WriteIniString(u"[Printer]", u"Count", u"2", kIni));
  // On disk each bracket becomes a comma, so "[Printer]" is stored under "[,Printer,]", and both
  // spellings reach the same section.
  EXPECT_NE(Text().find("[,Printer,]"), std::string::npos) << Text();
  EXPECT_EQ(Read(u"[Printer]", u"Count"), u"2");
  EXPECT_EQ(Read(u",Printer,", u"Count"), u"2");
  EXPECT_EQ(ReadIniInt(u"[Printer]", u"Count", 7, kIni), 2);
  EXPECT_EQ(ReadIniInt(u"[Printer]", u"Missing", 7, kIni), 7);

  // The name is changed in place; each bracket of "a]b[c" becomes a comma.
  WCHAR name[] = u"a]b[c";
  SanitizeIniSection(name);
  EXPECT_EQ(std::u16string(name), u"a,b,c");
}

TEST_F(IniFiles, IntegersWrittenAsDecimalTextAndNullNamesWriteNothing) {
  struct Case {
    int value;
    const char16_t* text;
  };
  // The minimum is written as -2147483647 - 1 because 2147483648 does not fit in an int before the
  // minus is applied.
  const Case cases[] = {{0, u"0"}, {-5, u"-5"}, {2147483647, u"2147483647"}, {-2147483647 - 1, u"-2147483648"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteIniInt(u"Numbers", u"Value", c.value, kIni)) << c.value;
    EXPECT_EQ(Read(u"Numbers", u"Value"), c.text);
  }
  // A null key must not reach WriteIniString, where it would delete the section.
  EXPECT_FALSE(WriteIniInt(u"Numbers", nullptr, 1, kIni));
  // None of the three null names writes anything, so the value left by the loop's last case is
  // still there.
  EXPECT_FALSE(WriteIniInt(nullptr, u"Value", 1, kIni));
  EXPECT_FALSE(WriteIniInt(u"Numbers", u"Value", 1, nullptr));
  EXPECT_EQ(Read(u"Numbers", u"Value"), u"-2147483648");
}

TEST_F(IniFiles, LongSectionNamesAreCutTo260) {
  std::u16string longName(300, u'P');
  ASSERT_TRUE(WriteIniString(longName.c_str(), u"K", u"V", kIni));
  // A 300-character name is stored as exactly 260 characters, and no run of 261 appears anywhere
  // in the file.
  EXPECT_NE(Text().find("[" + std::string(260, 'P') + "]"), std::string::npos);
  EXPECT_EQ(Text().find(std::string(261, 'P')), std::string::npos);
  // Any name that starts with the same 260 characters is the same section.
  std::u16string other = std::u16string(260, u'P') + u"XYZ";
  // A 263-character name is cut to the same 260 characters, so it reads the section written above.
  EXPECT_EQ(Read(other.c_str(), u"K"), u"V");
}

TEST_F(IniFiles, NullKeyDeletesSectionAndNullValueDeletesKey) {
  WriteIniString(u"S", u"A", u"1", kIni);
  WriteIniString(u"S", u"B", u"2", kIni);
  WriteIniString(u"T", u"C", u"3", kIni);
  ASSERT_TRUE(WriteIniString(u"S", u"A", nullptr, kIni));
  EXPECT_EQ(Read(u"S", u"A"), u"-");
  EXPECT_EQ(Read(u"S", u"B"), u"2");
  // A null key together with a null value removes section S and its header but leaves section T.
  ASSERT_TRUE(WriteIniString(u"S", nullptr, nullptr, kIni));
  EXPECT_EQ(Read(u"S", u"B"), u"-");
  EXPECT_EQ(Read(u"T", u"C"), u"3");
  EXPECT_EQ(Text().find("[S]"), std::string::npos);
}

TEST_F(IniFiles, ReadTruncatesToTheBuffer) {
  WriteIniString(u"S", u"Long", u"abcdefgh", kIni);
  WCHAR buffer[5];
  // With 5 characters of room, four are copied and the terminator takes the last, and 4 is
  // returned.
  EXPECT_EQ(ReadIniString(u"S", u"Long", u"", buffer, 5, kIni), 4u);
  EXPECT_EQ(std::u16string(buffer), u"abcd");
}

// The checked reads of a file another program holds without sharing reading fail with the
// system's error: none takes the file for one without the key, whatever default it gives.
TEST_F(IniFiles, CheckedReadsOfAFileHeldUnsharedFail) {
  ASSERT_TRUE(WriteIniString(u"Printer", u"Count", u"2", kIni));
  // Share mode 0 makes every other open of the file fail with a sharing violation until this
  // handle is closed.
  HANDLE held = CreateFileW(kIni, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  WCHAR text[16] = {};
  SetLastError(0);
  EXPECT_FALSE(ReadIniStringChecked(u"Printer", u"Count", u"5", text, 16, kIni));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // A failed checked read leaves the buffer empty rather than holding the default "5", and the
  // section read resets chars from 9 to 0.
  EXPECT_EQ(std::u16string(text), u"");
  INT value = -1;
  SetLastError(0);
  EXPECT_FALSE(ReadIniIntChecked(u"Printer", u"Count", 5, kIni, &value));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  WCHAR lines[64] = {};
  DWORD chars = 9;
  SetLastError(0);
  EXPECT_FALSE(ReadIniSectionChecked(u"Printer", lines, 64, kIni, &chars));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(chars, 0u);
  CloseHandle(held);
  // Let go: the value, and a key that is not there answers its default.
  ASSERT_TRUE(ReadIniIntChecked(u"Printer", u"Count", 5, kIni, &value));
  EXPECT_EQ(value, 2);
  ASSERT_TRUE(ReadIniStringChecked(u"Printer", u"Other", u"5", text, 16, kIni));
  EXPECT_EQ(std::u16string(text), u"5");
}

TEST_F(IniFiles, WriteKeepTimePutsTheOldTimeBack) {
  HANDLE h = CreateFileW(kIni, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The last-write time is set to a known value first, so the test can see it restored after the
  // write.
  FILETIME old{0x12345678u, 0x01D00000u};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
  CloseHandle(h);

  ASSERT_TRUE(WriteIniKeepTime(u"Install", u"DrvInstSet", u"1", kIni, 0));
  EXPECT_EQ(Read(u"Install", u"DrvInstSet"), u"1");

  h = CreateFileW(kIni, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  CloseHandle(h);
  EXPECT_EQ(info.ftLastWriteTime.dwHighDateTime, old.dwHighDateTime);
  EXPECT_EQ(info.ftLastWriteTime.dwLowDateTime, old.dwLowDateTime);
}

TEST_F(IniFiles, WriteKeepTimeCreatesAMissingFile) {
  const char16_t* fresh = u"C:\\_kova\\fresh.ini";
  ASSERT_TRUE(WriteIniKeepTime(u"S", u"K", u"V", fresh, 0));
  WCHAR buffer[8] = {};
  ReadIniString(u"S", u"K", u"", buffer, 8, fresh);
  EXPECT_EQ(std::u16string(buffer), u"V");
}

}  // namespace

namespace {

// The settings API on Windows 9x leaves a character whose low byte is a lead byte of the
// system code page, and the character after it, as they are.
TEST(SanitizeIniSectionByDeliverable, DoubleByteCharactersKeptOnlyByTheSettingsApiOnWindows9x) {
  // Only the settings API on a Windows 9x machine with code page 932 leaves the character after
  // U+3081 or U+30E0 as it is. When such a character comes last, nothing follows it to keep. Code
  // page 1252, a machine that is not 9x, and the other deliverables replace every bracket.
  kovatest::TempRoot root;
  struct Case {
    Deliverable deliverable;
    bool win9x;
    UINT codePage;
    std::u16string name, expected;
  } cases[] = {
      {Deliverable::SettingsApi, true, 932, u"\u3081[x]", u"\u3081[x,"},
      {Deliverable::SettingsApi, true, 932, u"[\u30E0]]", u",\u30E0],"},
      {Deliverable::SettingsApi, true, 932, u"a]\u3081", u"a,\u3081"},  // a lead byte last
      {Deliverable::SettingsApi, true, 1252, u"\u3081[x]", u"\u3081,x,"},
      {Deliverable::SettingsApi, false, 932, u"\u3081[x]", u"\u3081,x,"},
      {Deliverable::Interface, true, 932, u"\u3081[x]", u"\u3081,x,"},
      {Deliverable::Rendering, true, 932, u"\u3081[x]", u"\u3081,x,"},
  };
  for (const Case& c : cases) {
    // Platform id 1 with version 4.10 makes the machine 9x, and id 2 with version 10.0 makes it
    // not 9x.
    plat::Machine().platformId = c.win9x ? 1 : 2;
    plat::Machine().majorVersion = c.win9x ? 4 : 10;
    plat::Machine().minorVersion = c.win9x ? 10 : 0;
    plat::Machine().ansiCodePage = c.codePage;
    SetDeliverable(c.deliverable);
    std::u16string name = c.name;
    SanitizeIniSection(name.data());
    EXPECT_EQ(name, c.expected) << static_cast<int>(c.deliverable) << " 9x " << c.win9x << " cp " << c.codePage;
  }
  // The deliverable and the machine are global, so both are put back to their defaults.
  SetDeliverable(Deliverable::Interface);
  plat::ResetMachine();
}

}  // namespace
