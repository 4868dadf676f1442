#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "plat/ini_text.h"
#include "test_root.h"
#include "win/profile.h"

namespace ini_text_test {

namespace {

// The section names of an INI file as the profile calls list them.
std::vector<std::u16string> Names(const std::u16string& file) {
  std::vector<WCHAR> buf(1 << 18);
  const DWORD n = GetPrivateProfileSectionNamesW(buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
  std::vector<std::u16string> names;
  for (DWORD at = 0; at < n;) {
    names.emplace_back(buf.data() + at);
    at += static_cast<DWORD>(names.back().size()) + 1;
  }
  return names;
}

// A section's lines as the profile calls read them, NULs between.
std::u16string Section(const std::u16string& file, const std::u16string& name) {
  std::vector<WCHAR> buf(1 << 18);
  const DWORD n = GetPrivateProfileSectionW(name.c_str(), buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
  return std::u16string(buf.data(), n);
}

std::string U8(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The shipped version of a settings file that several printers share.
const std::string kShipped = "[us]\r\nus=shipped\r\n[eu]\r\neu=shipped\r\n";

struct JoinRow {
  const char* what;
  std::string base;
  std::string other;
  // The section names the result holds, as the profile calls list them.
  std::vector<std::u16string> names;
};

// Stored files whose lines the profile calls read in ways a plain line reader may not: each
// section of the result reads as it read from the text it came from (the base's from the
// base, every other from the stored file), and no section is lost or added.
TEST(IniTextTest, EverySectionReadsFromTheJoinedTextAsFromItsOwn) {
  const std::string overlong = "[" + std::string(70000, 'h') + "]";
  const std::vector<JoinRow> rows = {
      {"a header after a form feed", kShipped, "[us]\r\nus=old\r\n\f[Anna]\r\nmode=3\r\n[eu]\r\neu=old\r\n",
       {u"us", u"eu", u"Anna"}},
      {"a header after a vertical tab", kShipped, "[us]\r\nus=old\r\n\v[Anna]\r\nmode=3\r\n[eu]\r\neu=old\r\n",
       {u"us", u"eu", u"Anna"}},
      {"a header after a lone CR", kShipped, "[us]\r\nus=old\r\n\r[Anna]\r\nmode=3\r\n[eu]\r\neu=old\r\n",
       {u"us", u"eu", u"Anna"}},
      {"blanks and case", kShipped, " [ US ] \r\nus=old\r\n\t[ Anna ]\t\r\nmode=3\r\n[EU]\r\neu=old\r\n",
       {u"us", u"eu", u"Anna"}},
      {"LF-CR line ends", kShipped, "[us]\n\rus=old\n\r[Anna]\n\rmode=3\n\r[Bo]\n\rmode=4\n\r[eu]\n\reu=old\n\r",
       {u"us", u"eu", u"Anna", u"Bo"}},
      {"LF line ends, the last line unended", kShipped, "[Anna]\nmode=3\n[us]\nus=old\n[Bo]\nmode=4",
       {u"us", u"eu", u"Anna", u"Bo"}},
      // The over-long header is no header: its key is the shipped section's before it.
      {"an over-long header after a shipped section", kShipped,
       "[us]\r\nus=old\r\n" + overlong + "\r\nlost=1\r\n[Anna]\r\nmode=3\r\n", {u"us", u"eu", u"Anna"}},
      {"a second section of one name", kShipped, "[Anna]\r\nmode=3\r\n[Bo]\r\nmode=4\r\n[anna]\r\nmode=5\r\n",
       {u"us", u"eu", u"Anna", u"Bo"}},
      {"lines before the first section", kShipped, "; stored\r\nloose=1\r\n[Anna]\r\nmode=3\r\n",
       {u"us", u"eu", u"Anna"}},
      {"a base whose last line is unended", "[us]\r\nus=shipped", "[Anna]\r\nmode=3\r\n", {u"us", u"Anna"}},
      {"an empty base", "", "[Anna]\r\nmode=3\r\n", {u"Anna"}},
  };
  kovatest::TempRoot root;
  int index = 0;
  for (const JoinRow& row : rows) {
    SCOPED_TRACE(row.what);
    const std::u16string n = std::u16string(1, static_cast<char16_t>(u'a' + index++));
    const std::u16string base = u"C:\\ini\\base" + n + u".ini", other = u"C:\\ini\\other" + n + u".ini",
                         joined = u"C:\\ini\\joined" + n + u".ini";
    const std::optional<std::string> result = plat::AddMissingIniSections(row.base, row.other);
    ASSERT_TRUE(result.has_value());
    root.WriteFile(base, row.base);
    root.WriteFile(other, row.other);
    root.WriteFile(joined, *result);
    EXPECT_EQ(Names(joined), row.names);
    const std::vector<std::u16string> baseNames = Names(base);
    for (const std::u16string& name : row.names) {
      const bool fromBase = std::find(baseNames.begin(), baseNames.end(), name) != baseNames.end();
      EXPECT_EQ(Section(joined, name), Section(fromBase ? base : other, name)) << U8(name);
    }
    // The base's bytes come first, as they were.
    EXPECT_EQ(result->compare(0, row.base.size(), row.base), 0);
  }
}

// A UTF-16 text on either side is not joined: the caller keeps the stored file as it is.
TEST(IniTextTest, AUtf16TextIsNotJoined) {
  const std::string utf16("\xFF\xFE[\0a\0]\0\r\0\n\0", 12);
  const std::string bigEndian("\xFE\xFF\0[\0a\0]\0\r\0\n", 12);
  for (const std::string& text : {utf16, bigEndian}) {
    EXPECT_FALSE(plat::AddMissingIniSections(text, "[b]\r\n").has_value());
    EXPECT_FALSE(plat::AddMissingIniSections("[b]\r\n", text).has_value());
  }
}

}  // namespace

}  // namespace ini_text_test
