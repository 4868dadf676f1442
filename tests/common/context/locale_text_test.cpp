/*
 * Checks the locale and text helpers: conversion between hundredths of an inch and tenths of a
 * millimetre, formatting and parsing of integers that carry a decimal scale, the decimal point
 * after a parenthesis, bounded ANSI and wide copies, country defaults taken from the user LCID,
 * the custom-paper unit tests and the bitmap header check. Field 169 of the FieldContext chooses
 * the decimal separator: 4 gives a comma, 0 a point. TempRoot gives the file tests a drive of
 * their own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "context/locale_text.h"
#include "field_fixture.h"
#include "fields/field_access.h"
#include "fields/wide_to_ansi.h"
#include "plat/system.h"
#include "stored/scaled_number_text.h"
#include "test_root.h"
#include "win/errors.h"

namespace locale_text_test {

namespace {

// Copies a NUL-terminated wide buffer into a string, so that EXPECT_EQ compares its contents
// rather than two pointers.
std::u16string Str(const WCHAR* p) { return std::u16string(p); }

TEST(LocaleText, HundredthsAndTenths) {
  EXPECT_EQ(HundredthInchToTenthMm(100), 254u);
  EXPECT_EQ(HundredthInchToTenthMm(1), 3u);  // 2 converts back to 0: raised to 3
  EXPECT_EQ(TenthMmToHundredthInch(254), 100u);
  // 253 tenths is 99.6 hundredths, and the result is cut down to 99, not rounded.
  EXPECT_EQ(TenthMmToHundredthInch(253), 99u);
  // A round trip never comes back below its start, so paper sizes can go back and forth without
  // shrinking. Values are sampled every 13.
  for (DWORD v = 0; v < 2000; v += 13) EXPECT_GE(TenthMmToHundredthInch(HundredthInchToTenthMm(v)), v);
}

TEST(LocaleText, FormatScaledNumber) {
  kovatest::FieldContext fc;
  struct Case {
    int scale, value;
    const char16_t* text;
  } cases[] = {{100, 12345, u"123.45"}, {10000, 12345, u"1.2345"}, {100000, 12345, u"12345"},
               {10, 5, u"0.5"},         {1, 42, u"42"},            {0, 42, u"42"},
               {1000, 1005, u"1.005"},  {10, -5, u"-0.5"},        {100, -12345, u"-123.45"},
               {10, -2147483647 - 1, u"-214748364.8"}};
  for (const auto& c : cases) {
    WCHAR out[kScaledNumberChars];
    FormatScaledNumber(out, c.scale, c.value, fc.get());
    EXPECT_EQ(Str(out), c.text) << c.scale;
  }
  // Field 169 set to 4 turns on the decimal comma.
  WriteFieldRawById(fc.get(), 169, 4);  // German writes a decimal comma
  WCHAR out[kScaledNumberChars];
  FormatScaledNumber(out, 100, 12345, fc.get());
  EXPECT_EQ(Str(out), u"123,45");
}

TEST(LocaleText, ParseScaledNumber) {
  kovatest::FieldContext fc;
  struct Case {
    const char16_t* text;
    int scale;
    bool comma;
    int value;
    bool overflow;
  } cases[] = {
      {u"-0,5", 10, true, -5, false},         {u"12.345", 100, false, 1234, false},
      {u"7", 100, false, 700, false},         {u"abc", 10, false, 0, false},
      {u"", 100, false, 0, false},            {u"2147483647", 1, false, 2147483647, false},
      {u"-2147483648", 0, false, -2147483647 - 1, false},
      {u"50000000", 100, false, 0, true},     {u"4294967297", 1, false, 0, true},
      {u"2147483648", 0, false, 0, true},     {u"99999999999999999999999", 0, false, 0, true},
      {u"21474836.48", 100, false, 0, true},  {u"21474836.47", 100, false, 2147483647, false},
      {u"1.5", 10, true, 10, false},          {u"1,5", 10, false, 10, false},
      {u"x 12.5 mm", 10, false, 125, false},  {u"3.", 100, false, 300, false},
      {u"1.25", 0, false, 1, false},          {u"0012", 10, false, 120, false},
  };
  // Worked cases: "50000000" at scale 100 would be 5000000000, past INT32_MAX, so it overflows.
  // "21474836.47" at 100 is exactly 2147483647. "1.25" at scale 0 cuts to 1. With the comma on,
  // "1.5" stops at the point and gives 10. Leading text is skipped, so "x 12.5 mm" gives 125.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    WriteFieldRawById(fc.get(), 169, c.comma ? 4 : 0);
    // Starts at 2 rather than TRUE or FALSE, so the check proves the parser always writes the
    // flag.
    BOOL overflow = 2;
    EXPECT_EQ(ParseScaledNumber(c.text, c.scale, fc.get(), &overflow), c.value);
    EXPECT_EQ(overflow, c.overflow ? TRUE : FALSE);
    // The form without an overflow pointer must return the same value.
    EXPECT_EQ(ParseScaledNumber(c.text, c.scale, fc.get()), c.value);
  }
  EXPECT_EQ(ParseScaledNumber(nullptr, 10, fc.get()), 0);
}

TEST(LocaleText, ReplaceDecimalPoint) {
  WCHAR a[] = u"A4 (210.0 x 297.0)";
  ReplaceDecimalPoint(a);
  EXPECT_EQ(Str(a), u"A4 (210,0 x 297,0)");
  WCHAR b[] = u"1.5 (2.5)";
  // A point before the first '(' is left alone and only those after it become commas. The '('
  // itself is returned; empty or null text returns 0.
  EXPECT_EQ(ReplaceDecimalPoint(b), u'(');
  EXPECT_EQ(Str(b), u"1.5 (2,5)");
  WCHAR empty[] = u"";
  EXPECT_EQ(ReplaceDecimalPoint(empty), 0);
  EXPECT_EQ(ReplaceDecimalPoint(nullptr), 0);
}

TEST(LocaleText, ConversionsStayInsideTheTarget) {
  kovatest::TempRoot root;
  // Exactly sized targets on the heap, so that a write past them is caught.
  for (int size : {0, -3}) {
    // A size of zero or less copies the whole source, so the target only needs the source length
    // plus the terminator.
    std::vector<WCHAR> wide(4);  // "abc" + NUL: the source's length + 1
    AnsiToWide(wide.data(), "abc", size);
    EXPECT_EQ(Str(wide.data()), u"abc");
    std::vector<char> ansi(4);
    WideToAnsi(ansi.data(), u"xyz", size);
    EXPECT_STREQ(ansi.data(), "xyz");
  }
  std::vector<WCHAR> small(3, u'?');
  // A size of 3 leaves room for two characters and the terminator.
  AnsiToWide(small.data(), "abcdef", 3);
  EXPECT_EQ(Str(small.data()), u"ab");  // the last character is always 0
  std::vector<char> bytes(3, '?');
  WideToAnsi(bytes.data(), u"abcdef", 3);
  EXPECT_EQ(std::string(bytes.data(), 3), "abc");  // zero-filled, then at most 3 bytes
  std::vector<char> big(8, '?');
  // Each accented wide character becomes a single byte, and the unused tail of the 8 bytes is
  // zero, down to big[7].
  WideToAnsi(big.data(), u"\u00e9t\u00e9", 8);
  EXPECT_STREQ(big.data(), "\xe9t\xe9");
  EXPECT_EQ(big[7], 0);
}

TEST(LocaleText, LocaleDefaultsFollowTheCountry) {
  kovatest::TempRoot root;
  kovatest::FieldContext fc;
  struct Case {
    LCID lcid;
    int country;
    WORD unit, paper;
  } cases[] = {{0x0407, 0, 0, 9}, {0x0409, 1, 1, 1}, {0x0416, 5, 1, 1}, {0x0411, 0, 0, 9}};
  for (const auto& c : cases) {
    // The well-known LCIDs for German, US English, Brazilian Portuguese and Japanese. Paper codes
    // 9 and 1 are the DMPAPER values for A4 and Letter.
    plat::Machine().userLcid = c.lcid;
    EXPECT_EQ(GetLocaleCountryCode(fc.get()), c.country) << std::hex << c.lcid;
    SetLocaleDefaults(fc.get());
    EXPECT_EQ(fc.work().localeCountry, c.country);
    EXPECT_EQ(fc.work().defaultUnit, c.unit);
    EXPECT_EQ(fc.work().defaultPaper, c.paper);
    // Field 172 mirrors the country code that was worked out.
    EXPECT_EQ(ReadFieldRawById(fc.get(), 172), static_cast<DWORD>(c.country));
  }
}

TEST(LocaleText, CustomPaperUnitTests) {
  kovatest::FieldContext fc;
  // Paper code 256 is the user-defined size. Field 171 chooses its unit: 0 for millimetres, 1 for
  // inches.
  WriteFieldRawById(fc.get(), 8, 256);
  WriteFieldRawById(fc.get(), 171, 0);
  EXPECT_TRUE(IsCustomPaperInMillimetres(fc.get()));
  EXPECT_FALSE(IsCustomPaperInInches(fc.get()));
  WriteFieldRawById(fc.get(), 171, 1);
  EXPECT_TRUE(IsCustomPaperInInches(fc.get()));
  // With a paper that is not custom, the inches test fails whatever the unit field holds.
  WriteFieldRawById(fc.get(), 8, 9);
  EXPECT_FALSE(IsCustomPaperInInches(fc.get()));
}

TEST(LocaleText, BitmapFileNeedsAnInfoHeader) {
  kovatest::TempRoot root;
  auto header = [](BYTE size) {
    // 54 bytes hold the 14-byte file header and a 40-byte info header. Byte 14 is the first byte
    // of the info header's size field.
    std::string bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    bytes[14] = static_cast<char>(size);
    return bytes;
  };
  root.WriteFile(u"C:\\pic\\info.bmp", header(40));
  root.WriteFile(u"C:\\pic\\core.bmp", header(12));
  // Two bytes cannot hold a header, so the file is refused.
  root.WriteFile(u"C:\\pic\\short.bmp", "BM");
  HANDLE file = nullptr;
  ASSERT_TRUE(OpenBitmapFile(u"C:\\pic\\info.bmp", &file));
  // On success the handle is open, and the test must close it.
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_FALSE(OpenBitmapFile(u"C:\\pic\\core.bmp", &file));  // an OS/2 core header
  EXPECT_FALSE(OpenBitmapFile(u"C:\\pic\\short.bmp", &file));
  EXPECT_FALSE(OpenBitmapFile(u"C:\\pic\\missing.bmp", &file));
  EXPECT_FALSE(OpenBitmapFile(nullptr, &file));
}

}  // namespace

}  // namespace locale_text_test
