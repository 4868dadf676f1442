/*
 * Exercises the Windows-style profile (INI) calls against files under a temporary root, checking
 * returned text and counts, buffer bounds, last-error codes and the exact bytes left in the file
 * after each write. Before each test the fixture writes the shared sample to the test INI path.
 * Reads go through the GetPrivateProfile* calls and their ANSI forms, and writes go through
 * WritePrivateProfileString/Section, with the raw file text compared afterwards. Some tests also
 * set attributes, host permissions or restricted-sharing opens to see how the calls react. One
 * test forks processes and starts threads to check that concurrent writers all land.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "plat/system.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/profile.h"

namespace profile_api_test {

namespace {

// The file every fixture test reads and writes; SetUp recreates it before each test.
const char16_t* const kIni = u"C:\\cfg\\test.ini";

// The sample gathers the parser's edge cases: trailing blanks, enclosing and unmatched quotes, an
// empty value, a line with no '=', a comment inside a section, a blank line before the next
// header, a padded header, and a second section whose name differs only in case. CRLF endings let
// the write tests build expected text with plain find/replace.
const char kSample[] =
    "; leading comment\r\n"
    "[General]\r\n"
    "Name = Kova Printer  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "; comment inside\r\n"
    "Count=42\r\n"
    "\r\n"
    "[  Other Section ]\r\n"
    "key=other\r\n"
    "[general]\r\n"
    "Name=second copy\r\n";

// Copies exactly n characters so the embedded NULs of a double-NUL list survive; callers pass n +
// 1 to include the list's final terminator.
std::u16string ListOf(const WCHAR* buf, DWORD n) { return std::u16string(buf, n); }
// A literal with its embedded NULs (without the one the compiler adds).
template <std::size_t N>
std::u16string Lit(const char16_t (&s)[N]) {
  // N - 1 drops only the compiler's terminator; for example, u"a\0\0" has N = 4 and yields the
  // three characters a, NUL, NUL.
  return std::u16string(s, N - 1);
}

class ProfileTest : public ::testing::Test {
 protected:
  // Runs before every test, so edits made by one test never reach the next.
  void SetUp() override { root_.WriteFile(kIni, kSample); }
  // Returns raw bytes, so encoding and line-end checks see exactly what the calls wrote.
  std::string FileText() const { return root_.ReadFile(kIni); }
  kovatest::TempRoot root_;
};

// One row of the read table: the inputs to GetPrivateProfileStringW, the buffer size in
// characters, the expected text and the expected return count.
struct ReadCase {
  const char16_t* app;
  const char16_t* key;
  const char16_t* def;
  DWORD size;
  const char16_t* text;
  DWORD ret;
};

TEST_F(ProfileTest, ReadsValuesAndDefaults) {
  const ReadCase cases[] = {
      {u"General", u"Name", u"d", 64, u"Kova Printer", 12},       // blanks trimmed
      {u"GENERAL", u"name", u"d", 64, u"Kova Printer", 12},       // names ignore case
      {u"  Other Section ", u"KEY", u"d", 64, u"d", 1},            // section name compared as given
      {u"Other Section", u"KEY", u"d", 64, u"other", 5},
      {u"General", u"Quoted", u"d", 64, u"  spaced  ", 10},        // enclosing quotes removed
      {u"General", u"Single", u"d", 64, u"x", 1},
      {u"General", u"Half", u"d", 64, u"\"open", 5},               // unmatched quote kept
      {u"General", u"Empty", u"d", 64, u"", 0},                    // present and empty: not the default
      {u"General", u"NoEquals", u"dflt", 64, u"dflt", 4},          // a line without '=' has no value
      {u"General", u"; comment inside", u"d", 64, u"d", 1},
      {u"General", u"Missing", u"def  \t", 64, u"def", 3},         // the default loses its trailing blanks
      {u"General", u"Missing", nullptr, 64, u"", 0},
      {u"Nowhere", u"Name", u"dd", 64, u"dd", 2},
      {u"Nowhere", nullptr, u"dd", 64, u"dd", 2},                  // missing section with a null key
      {u"General", u"Name", u"d", 5, u"Kova", 4},                  // cut: nSize - 1
      {u"General", u"Name", u"d", 1, u"", 0},
      {u"General", u"Missing", u"longdefault", 5, u"long", 4},
  };
  for (const auto& c : cases) {
    WCHAR buf[65];
    // The '#' fill exposes any write past the first c.size characters at buf[c.size]; 65 slots
    // keep index 64 in bounds for the largest size used.
    std::fill(std::begin(buf), std::end(buf), u'#');
    DWORD ret = GetPrivateProfileStringW(c.app, c.key, c.def, buf, c.size, kIni);
    // Tags a failure with the start of the key so the failing row can be found.
    EXPECT_EQ(ret, c.ret) << (c.key ? std::string(c.key, c.key + 3) : "null");
    // With size 1 only the terminator fits, so the row expects empty text and a return of 0.
    EXPECT_EQ(std::u16string(buf), std::u16string(c.text));
    EXPECT_EQ(buf[c.size], u'#') << "wrote past the buffer";
  }
}

TEST_F(ProfileTest, SectionAndKeyLists) {
  WCHAR buf[128];
  // A null section and a null key list the section names: the padded header comes back trimmed,
  // and the duplicate "[general]" appears once.
  DWORD n = GetPrivateProfileStringW(nullptr, nullptr, u"x", buf, 128, kIni);
  EXPECT_EQ(ListOf(buf, n + 1), Lit(u"General\0Other Section\0\0"));
  // The dedicated names call must answer the same count as the null-null form.
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buf, 128, kIni), n);

  // Only keys that have an '=' are listed, so NoEquals and the comment line are left out; the
  // second [general] adds no second Name.
  n = GetPrivateProfileStringW(u"general", nullptr, u"x", buf, 128, kIni);
  EXPECT_EQ(ListOf(buf, n + 1),
            Lit(u"Name\0Quoted\0Single\0Half\0Empty\0Count\0\0"));

  // Cut lists end in two NULs and answer nSize - 2.
  std::fill(std::begin(buf), std::end(buf), u'#');
  // Ten characters hold "General" and its NUL but not "Other Section", so the list is cut after
  // General and closed with extra NULs; it answers 10 - 2 = 8 and sets ERROR_MORE_DATA, and slot
  // 10 keeps its '#'.
  n = GetPrivateProfileStringW(nullptr, nullptr, u"x", buf, 10, kIni);
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  EXPECT_EQ(ListOf(buf, 11), Lit(u"General\0\0\0#"));
  // Tiny buffers are never overrun.
  std::fill(std::begin(buf), std::end(buf), u'#');
  // With size 2 both slots become NUL, the count is 0 and slot 2 is untouched.
  EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, u"x", buf, 2, kIni), 0u);
  EXPECT_EQ(ListOf(buf, 3), Lit(u"\0\0#"));
  EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, u"x", buf, 1, kIni), 0u);
  // buf[1] still holds the NUL from the previous call, which shows the size-1 call writes nothing
  // past its single slot.
  EXPECT_EQ(buf[1], u'\0');
  EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, u"x", buf, 0, kIni), 0u);
  // A null buffer only answers 0, even when the key exists.
  EXPECT_EQ(GetPrivateProfileStringW(u"General", u"Name", u"x", nullptr, 10, kIni), 0u);
}

// A missing file reads like an empty one: keys give their default with ERROR_FILE_NOT_FOUND, and
// lists come back empty.
TEST_F(ProfileTest, MissingFileBehavesLikeEmpty) {
  WCHAR buf[32];
  SetLastError(0);
  EXPECT_EQ(GetPrivateProfileStringW(u"a", u"b", u"dflt", buf, 32, u"C:\\cfg\\none.ini"), 4u);
  EXPECT_EQ(std::u16string(buf), u"dflt");
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The '#' in slot 1 lets the next check prove that an empty list still writes its second NUL.
  buf[1] = u'#';
  EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, u"dflt", buf, 32, u"C:\\cfg\\none.ini"), 0u);
  EXPECT_EQ(ListOf(buf, 2), Lit(u"\0\0"));
  // A missing folder also yields the default; -7 comes back as its UINT bit pattern.
  EXPECT_EQ(GetPrivateProfileIntW(u"a", u"b", -7, u"C:\\nofolder\\none.ini"), static_cast<UINT>(-7));
  EXPECT_EQ(GetPrivateProfileSectionW(u"a", buf, 32, u"C:\\cfg\\none.ini"), 0u);
  EXPECT_EQ(buf[0], u'\0');
}

// "N" against "[n]" shows the section lookup ignores case. The conversion skips leading blanks and
// stops at the first non-digit (102abc gives 102), reads 0x1F as hex 31, strips quotes, and
// accepts a leading '+'. An empty value gives the default, while a non-numeric value gives 0.
TEST_F(ProfileTest, IntegerConversion) {
  root_.WriteFile(u"C:\\cfg\\int.ini",
                  "[n]\r\na=42\r\nb=-5\r\nc=  102abc\r\nd=0x1F\r\ne=\r\nf=abc\r\ng=\"12\"\r\nh=+8\r\n");
  struct IntCase {
    const char16_t* key;
    INT def;
    UINT expect;
  } cases[] = {
      {u"a", 9, 42},  {u"b", 9, static_cast<UINT>(-5)}, {u"c", 9, 102}, {u"d", 9, 31},
      {u"e", 9, 9},   {u"f", 9, 0},                      {u"g", 9, 12},  {u"h", 9, 8},
      {u"zz", -1, static_cast<UINT>(-1)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetPrivateProfileIntW(u"N", c.key, c.def, u"C:\\cfg\\int.ini"), c.expect)
        << std::string(c.key, c.key + 1);
  // The ANSI form reads the same file and must agree.
  EXPECT_EQ(GetPrivateProfileIntA("n", "a", 0, "C:\\cfg\\int.ini"), 42u);
}

TEST_F(ProfileTest, WritesKeepTheRestOfTheFile) {
  // Update in place (the key keeps the case it has in the file), add to the first section
  // of that name before its trailing blank line, and add a new section at the end.
  ASSERT_TRUE(WritePrivateProfileStringW(u"GENERAL", u"COUNT", u"43", kIni));
  // The lower-case name still targets the first [General]; Added lands right after Count=43,
  // before the blank line that ends that section.
  ASSERT_TRUE(WritePrivateProfileStringW(u"general", u"Added", u"new value", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Fresh", u"k", u"v", kIni));
  std::string expect = kSample;
  // 8 is the length of "Count=42".
  expect.replace(expect.find("Count=42"), 8, "Count=43");
  // + 10 steps past "Count=43\r\n", so the new line follows it directly.
  expect.insert(expect.find("Count=43\r\n") + 10, "Added=new value\r\n");
  expect += "[Fresh]\r\nk=v\r\n";
  EXPECT_EQ(FileText(), expect);

  // A null value deletes the key, a null key the section (all sections of that name).
  ASSERT_TRUE(WritePrivateProfileStringW(u"General", u"added", nullptr, kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Fresh", nullptr, nullptr, kIni));
  // Both [General] and [general] go with all their lines, including the blank line inside the
  // first, as the expected text shows.
  ASSERT_TRUE(WritePrivateProfileStringW(u"General", nullptr, nullptr, kIni));
  EXPECT_EQ(FileText(), "; leading comment\r\n[  Other Section ]\r\nkey=other\r\n");
  // Deleting what is not there succeeds and changes nothing.
  EXPECT_TRUE(WritePrivateProfileStringW(u"General", u"x", nullptr, kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(u"Nope", nullptr, nullptr, kIni));
  EXPECT_EQ(FileText(), "; leading comment\r\n[  Other Section ]\r\nkey=other\r\n");
  // The flush.
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(ProfileTest, CreatesFilesAndRefusesMissingFolders) {
  const char16_t* path = u"C:\\cfg\\new.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", path));
  // A new file gets its header and key as CRLF lines.
  EXPECT_EQ(root_.ReadFile(path), "[S]\r\nk=v\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k2", u"v2", path));
  EXPECT_EQ(root_.ReadFile(path), "[S]\r\nk=v\r\nk2=v2\r\n");

  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\no\\such\\dir\\x.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A null section with a key is refused with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", path));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Deleting from a missing file creates nothing.
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", nullptr, nullptr, u"C:\\cfg\\ghost.ini"));
  struct stat st {};
  // stat failing means no host file was made for the delete.
  EXPECT_NE(::stat(root_.HostPath(u"C:\\cfg\\ghost.ini").c_str(), &st), 0);

  // A bare file name lives in the Windows directory.
  ASSERT_TRUE(WritePrivateProfileStringW(u"W", u"k", u"v", u"bare.ini"));
  EXPECT_EQ(root_.ReadFile(u"C:\\Windows\\bare.ini"), "[W]\r\nk=v\r\n");
  // WriteProfileStringW writes win.ini in the Windows directory; the read below matches it
  // regardless of case, and 19 is the length of the stored value.
  ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", u"Kova,winspool,LPT1:"));
  WCHAR buf[64];
  EXPECT_EQ(GetProfileStringW(u"Windows", u"Device", u"", buf, 64), 19u);
  EXPECT_EQ(root_.ReadFile(u"C:\\Windows\\win.ini"), "[windows]\r\ndevice=Kova,winspool,LPT1:\r\n");
}

TEST_F(ProfileTest, ReadOnlyFileIsNotWritten) {
  // Host mode 0444 makes the file unwritable, so the write fails with ERROR_ACCESS_DENIED and the
  // file keeps the sample text.
  ASSERT_EQ(::chmod(root_.HostPath(kIni).c_str(), 0444), 0);
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(u"General", u"Count", u"1", kIni));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(FileText(), kSample);
}

// A file another open holds without sharing reading is a file that could not be read, not
// one without the key: every read answers its default with ERROR_SHARING_VIOLATION, also a
// read whose answer this process remembers from before the open, and a default cut to the
// buffer.
TEST_F(ProfileTest, AReadOfAFileHeldUnsharedFailsWithTheSharingError) {
  struct Case {
    const char* what;
    bool readBefore;  // the file was read (and its document remembered) before the open
  };
  // Both passes must fail the same way; the second proves an earlier successful read cannot stand
  // in for the blocked one.
  for (const Case& c : {Case{"first read", false}, Case{"remembered before", true}}) {
    SCOPED_TRACE(c.what);
    WCHAR buf[64];
    char narrow[64];
    if (c.readBefore) {
      ASSERT_EQ(GetPrivateProfileIntW(u"General", u"Count", 0, kIni), 42u);
    }
    HANDLE h = CreateFileW(kIni, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetLastError(0);
    EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Count", 7, kIni), 7u);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    SetLastError(0);
    EXPECT_EQ(GetPrivateProfileStringW(u"General", u"Count", u"dflt", buf, 64, kIni), 4u);
    EXPECT_EQ(std::u16string(buf), u"dflt");
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    SetLastError(0);
    // The default is cut to nSize - 1 = 3 characters, and the sharing error is still set.
    EXPECT_EQ(GetPrivateProfileStringW(u"General", u"Count", u"a long default", buf, 4, kIni), 3u);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    SetLastError(0);
    // The ANSI form answers its one-character default the same way.
    EXPECT_EQ(GetPrivateProfileStringA("General", "Count", "d", narrow, 64, "C:\\cfg\\test.ini"), 1u);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    SetLastError(0);
    // Section reads have no default, so they answer 0 with the sharing error.
    EXPECT_EQ(GetPrivateProfileSectionW(u"General", buf, 64, kIni), 0u);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    SetLastError(0);
    EXPECT_EQ(GetPrivateProfileSectionA("General", narrow, 64, "C:\\cfg\\test.ini"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(h);
    // Let go, the file reads again; a file that is not there is still only not there.
    SetLastError(0);
    EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Count", 0, kIni), 42u);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Count", 3, u"C:\\cfg\\absent.ini"), 3u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  }
}

TEST_F(ProfileTest, WindowsAttributesAreHonouredAndKept) {
  // The Windows read-only attribute blocks writes just as host permissions do.
  ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(u"General", u"Count", u"1", kIni));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(FileText(), kSample);

  ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_HIDDEN));
  // With only HIDDEN set, the write succeeds, keeps HIDDEN and adds ARCHIVE.
  ASSERT_TRUE(WritePrivateProfileStringW(u"General", u"Count", u"1", kIni));
  // Still hidden, and marked for archiving.
  EXPECT_EQ(GetFileAttributesW(kIni), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(ProfileTest, OpensThatDenySharingBlockTheCalls) {
  // An open that shares reading only: the profile calls read but cannot write.
  HANDLE h = CreateFileW(kIni, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  WCHAR buf[16];
  // The shared-read open still lets the read see "42", two characters.
  EXPECT_EQ(GetPrivateProfileStringW(u"General", u"Count", u"d", buf, 16, kIni), 2u);
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(u"General", u"Count", u"1", kIni));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(h);
  // An exclusive open: not even reading.
  h = CreateFileW(kIni, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Under the exclusive open the read falls back to the one-character default "d".
  EXPECT_EQ(GetPrivateProfileStringW(u"General", u"Count", u"d", buf, 16, kIni), 1u);
  CloseHandle(h);
  // Once the handle is closed, writes succeed and the next read sees them.
  EXPECT_TRUE(WritePrivateProfileStringW(u"General", u"Count", u"1", kIni));
  EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Count", 0, kIni), 1u);
}

TEST_F(ProfileTest, ReadsSeeFilesRewrittenInPlace) {
  // Same size, same second: only the bytes tell the two versions apart.
  for (const char* value : {"1", "2", "3"}) {
    root_.WriteFile(kIni, std::string("[s]\r\nk=") + value + "\r\n");
    // value[0] - '0' turns "1" into 1; each pass must see the new digit, not the one read in the
    // previous pass.
    EXPECT_EQ(GetPrivateProfileIntW(u"s", u"k", 0, kIni), static_cast<UINT>(value[0] - '0'));
  }
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"4", kIni));
  EXPECT_EQ(GetPrivateProfileIntW(u"s", u"k", 0, kIni), 4u);
  // An outside rewrite after the calls' own write is also seen.
  root_.WriteFile(kIni, "[s]\r\nk=5\r\n");
  EXPECT_EQ(GetPrivateProfileIntW(u"s", u"k", 0, kIni), 5u);
}

TEST_F(ProfileTest, LastLineWithoutLineEnd) {
  root_.WriteFile(kIni, "[a]\nx=1");
  ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"y", u"2", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"b", u"z", u"3", kIni));
  // The file's last line had no line end, so the write adds CRLF before appending; lines the calls
  // add use CRLF even though the file used bare LF.
  EXPECT_EQ(FileText(), "[a]\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n");
}

TEST_F(ProfileTest, SectionReadAndReplace) {
  WCHAR buf[256];
  // A section read returns the raw lines of the first [General], including comments, lines without
  // '=' and quotes, but not the blank line.
  DWORD n = GetPrivateProfileSectionW(u"general", buf, 256, kIni);
  EXPECT_EQ(ListOf(buf, n + 1), Lit(u"Name=Kova Printer\0Quoted=\"  spaced  \"\0Single='x'\0"
                                               u"Half=\"open\0Empty=\0NoEquals\0; comment inside\0Count=42\0\0"));
  std::fill(std::begin(buf), std::end(buf), u'#');
  // Eight characters give "Name=K" plus two NULs and answer 8 - 2 = 6.
  EXPECT_EQ(GetPrivateProfileSectionW(u"general", buf, 8, kIni), 6u);
  EXPECT_EQ(ListOf(buf, 9), Lit(u"Name=K\0\0#"));
  std::fill(std::begin(buf), std::end(buf), u'#');
  // With size 1 only one NUL fits and the count is 0; with size 2 both slots become NUL.
  EXPECT_EQ(GetPrivateProfileSectionW(u"general", buf, 1, kIni), 0u);
  EXPECT_EQ(ListOf(buf, 2), Lit(u"\0#"));
  EXPECT_EQ(GetPrivateProfileSectionW(u"general", buf, 2, kIni), 0u);
  EXPECT_EQ(ListOf(buf, 3), Lit(u"\0\0#"));
  EXPECT_EQ(GetPrivateProfileSectionW(u"general", nullptr, 100, kIni), 0u);
  char abuf[12];
  std::fill(std::begin(abuf), std::end(abuf), '#');
  // Eleven bytes give "Name=Kova" plus two NULs and answer 9; abuf[11] is untouched.
  EXPECT_EQ(GetPrivateProfileSectionA("General", abuf, 11, "C:\\cfg\\test.ini"), 9u);
  EXPECT_EQ(std::string(abuf, 12), std::string("Name=Kova\0\0#", 12));

  // Replace keeps the blank line before the next section and the other sections.
  ASSERT_TRUE(WritePrivateProfileSectionW(u"GENERAL", u"a=1\0b=2\0\0", kIni));
  std::string expect = std::string("; leading comment\r\n[General]\r\na=1\r\nb=2\r\n\r\n") +
                       "[  Other Section ]\r\nkey=other\r\n[general]\r\nName=second copy\r\n";
  EXPECT_EQ(FileText(), expect);
  // A section that does not exist is appended at the end.
  ASSERT_TRUE(WritePrivateProfileSectionW(u"New", u"k=v\0\0", kIni));
  // An empty list clears the section's lines but keeps its header.
  ASSERT_TRUE(WritePrivateProfileSectionW(u"Other Section", u"\0", kIni));
  expect = std::string("; leading comment\r\n[General]\r\na=1\r\nb=2\r\n\r\n") +
           "[  Other Section ]\r\n[general]\r\nName=second copy\r\n[New]\r\nk=v\r\n";
  EXPECT_EQ(FileText(), expect);
  // Null data deletes every section of that name, together with the blank line inside the first.
  ASSERT_TRUE(WritePrivateProfileSectionW(u"general", nullptr, kIni));
  EXPECT_EQ(FileText(), "; leading comment\r\n[  Other Section ]\r\n[New]\r\nk=v\r\n");
}

TEST_F(ProfileTest, CodePage932Text) {
  // Makes the ANSI conversions in this test use code page 932.
  plat::Machine().ansiCodePage = 932;
  // "日本" = 93 FA 96 7B; "表" = 95 5C (trail byte is '\').
  root_.WriteFile(kIni, "[\x93\xFA\x96\x7B]\r\n\x95\x5C=\x93\xFA\x96\x7B\x95\x5C\r\n");
  WCHAR buf[16];
  // The count of 3 is in UTF-16 characters, not file bytes.
  EXPECT_EQ(GetPrivateProfileStringW(u"日本", u"表", u"", buf, 16, kIni), 3u);
  EXPECT_EQ(std::u16string(buf), u"日本表");
  // The new key line is appended in code page 932 bytes after the existing one.
  ASSERT_TRUE(WritePrivateProfileStringW(u"日本", u"新", u"表", kIni));
  EXPECT_EQ(FileText(), "[\x93\xFA\x96\x7B]\r\n\x95\x5C=\x93\xFA\x96\x7B\x95\x5C\r\n\x90\x56=\x95\x5C\r\n");
  // The ANSI form cuts between characters, never inside one.
  char abuf[8];
  std::fill(std::begin(abuf), std::end(abuf), '#');
  // Four bytes allow nSize - 1 = 3, and the call answers 3, but only the first two-byte character
  // is copied, because a third byte would start a character that cannot be finished.
  EXPECT_EQ(GetPrivateProfileStringA("\x93\xFA\x96\x7B", "\x95\x5C", "", abuf, 4, "C:\\cfg\\test.ini"), 3u);
  EXPECT_EQ(std::string(abuf), "\x93\xFA");
  EXPECT_EQ(abuf[4], '#');
}

TEST_F(ProfileTest, Utf16FilesStayUtf16) {
  // The file is built as UTF-16LE: an FF FE byte-order mark, then the low byte and high byte of
  // each unit.
  std::u16string text = u"[Uni]\r\nname=Ωmega\r\n";
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  root_.WriteFile(kIni, bytes);
  WCHAR buf[16];
  // Five characters; the section and key lookups ignore case here too.
  EXPECT_EQ(GetPrivateProfileStringW(u"uni", u"NAME", u"", buf, 16, kIni), 5u);
  EXPECT_EQ(std::u16string(buf), u"Ωmega");
  // The appended line is written in UTF-16LE, with no second byte-order mark.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Uni", u"more", u"Ж", kIni));
  std::string expect = bytes;
  for (char16_t c : std::u16string(u"more=Ж\r\n")) {
    expect.push_back(static_cast<char>(c & 0xFF));
    expect.push_back(static_cast<char>(c >> 8));
  }
  EXPECT_EQ(FileText(), expect);
}

TEST_F(ProfileTest, AnsiCallsConvert) {
  // The ANSI strings are converted through the current ANSI code page; the W read must see \xE9 as
  // é, and the upper-case ANSI key must match too.
  ASSERT_TRUE(WritePrivateProfileStringA("Sect", "K\xE9y", "caf\xE9", "C:\\cfg\\test.ini"));
  WCHAR buf[16];
  EXPECT_EQ(GetPrivateProfileStringW(u"sect", u"kéy", u"", buf, 16, kIni), 4u);
  EXPECT_EQ(std::u16string(buf), u"café");
  char abuf[16];
  EXPECT_EQ(GetPrivateProfileStringA("SECT", "K\xC9Y", "", abuf, 16, "C:\\cfg\\test.ini"), 4u);
  EXPECT_EQ(std::string(abuf), "caf\xE9");
}

// The file bytes of a text in the encoding asked for.
std::string FileBytes(const std::string& text, bool utf16) {
  if (!utf16) return text;
  std::string bytes = "\xFF\xFE";
  for (char c : text) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

TEST_F(ProfileTest, LinesOverTheLimitAreKeptButNeverRead) {
  // 65,535 characters is the longest line the calls read or write.
  const std::string longest = "ok=" + std::string(65535 - 3, 'v');
  const std::string over = "k=" + std::string(70000, 'x');
  const std::string overHeader = "[" + std::string(70000, 'h') + "]";
  for (bool utf16 : {false, true}) {
    SCOPED_TRACE(utf16 ? "UTF-16" : "ANSI");
    const std::string bytes =
        FileBytes("[s]\r\n" + over + "\r\n" + longest + "\r\nj=1\r\n" + overHeader + "\r\nm=2\r\n", utf16);
    root_.WriteFile(kIni, bytes);
    std::vector<WCHAR> buf(80000);
    // The over-long line is skipped, so its key k gives the default.
    EXPECT_EQ(GetPrivateProfileStringW(u"s", u"k", u"def", buf.data(), 80000, kIni), 3u);
    EXPECT_EQ(std::u16string(buf.data()), u"def");
    EXPECT_EQ(GetPrivateProfileStringW(u"s", u"ok", u"def", buf.data(), 80000, kIni), 65532u);
    EXPECT_EQ(GetPrivateProfileIntW(u"s", u"j", 0, kIni), 1u);
    // The over-long header is no section: its keys stay in the section before it.
    EXPECT_EQ(GetPrivateProfileIntW(u"s", u"m", 0, kIni), 2u);
    DWORD n = GetPrivateProfileStringW(u"s", nullptr, u"", buf.data(), 80000, kIni);
    // The key list leaves out the over-long line's key.
    EXPECT_EQ(ListOf(buf.data(), n + 1), Lit(u"ok\0j\0m\0\0"));
    n = GetPrivateProfileSectionW(u"s", buf.data(), 80000, kIni);
    // The count is the longest line plus its NUL, then "j=1" and "m=2" with a NUL each (4 + 4);
    // the over-long lines are skipped.
    EXPECT_EQ(n, longest.size() + 1 + 4 + 4);
    // Another write keeps the over-long lines byte for byte.
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"j", u"3", kIni));
    EXPECT_EQ(FileText(),
              FileBytes("[s]\r\n" + over + "\r\n" + longest + "\r\nj=3\r\n" + overHeader + "\r\nm=2\r\n", utf16));
  }
  // A write that would make a line the calls cannot read back is refused.
  root_.WriteFile(kIni, "[s]\r\nj=1\r\n");
  const std::u16string tooLong(65535 - 1, u'y');  // "j=" and this: one character over
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"j", tooLong.c_str(), kIni));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  const std::u16string section = u"j=" + tooLong + std::u16string(2, u'\0');
  EXPECT_FALSE(WritePrivateProfileSectionW(u"s", section.c_str(), kIni));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(FileText(), "[s]\r\nj=1\r\n");
  // One character shorter, "j=" plus the value is exactly 65,535 and the write is accepted.
  EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"j", tooLong.substr(1).c_str(), kIni));
}

TEST_F(ProfileTest, ConcurrentWritersLoseNothing) {
  const char16_t* path = u"C:\\cfg\\shared.ini";
  constexpr int kKeys = 40;
  auto writeKeys = [&](const std::u16string& prefix) {
    for (int i = 0; i < kKeys; ++i) {
      std::u16string key = prefix;
      for (char c : std::to_string(i)) key.push_back(static_cast<char16_t>(c));
      // Stops at the first failed write, so any failure shows as a false flag or a non-zero exit.
      if (!WritePrivateProfileStringW(u"Shared", key.c_str(), u"v", path)) return false;
    }
    return true;
  };
  // Two processes and, in this one, two threads, all writing different keys at once.
  std::vector<pid_t> children;
  for (const char16_t* prefix : {u"procA", u"procB"}) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves with _exit, which skips the test framework's teardown and atexit handlers
    // in the forked copy.
    if (pid == 0) ::_exit(writeKeys(prefix) ? 0 : 1);
    children.push_back(pid);
  }
  bool t1 = false, t2 = false;
  std::thread a([&] { t1 = writeKeys(u"thrA"); });
  std::thread b([&] { t2 = writeKeys(u"thrB"); });
  a.join();
  b.join();
  EXPECT_TRUE(t1 && t2);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<WCHAR> buf(8192);
  DWORD n = GetPrivateProfileStringW(u"Shared", nullptr, u"", buf.data(), 8192, path);
  int count = 0;
  // Each listed key ends in a NUL within the first n characters, so counting NULs counts keys: 4
  // writers × 40 = 160.
  for (DWORD i = 0; i < n; ++i) count += buf[i] == 0;
  EXPECT_EQ(count, 4 * kKeys);
  // Only one section header was written.
  n = GetPrivateProfileSectionNamesW(buf.data(), 8192, path);
  // A single "Shared" header proves the writers never each added their own section.
  EXPECT_EQ(ListOf(buf.data(), n + 1), Lit(u"Shared\0\0"));
}

}  // namespace

}  // namespace profile_api_test
