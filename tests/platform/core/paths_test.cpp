/*
 * Checks how Windows-style paths become full Windows paths and host paths under a temporary root.
 * Each test first makes a kovatest::TempRoot, then calls plat::FullWindowsPath, MapPath or
 * UnmapPath and compares the result and the returned error code. The cases cover normalising
 * separators, dots and trailing characters, relative forms resolved against the current directory,
 * matching existing folders without case, the length limit, bad names and unknown drives. A final
 * test checks that entries made or removed just after a lookup are seen by the next one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "plat/paths.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "test_root.h"
#include "win/errors.h"

namespace {

// One row: the input, the full path expected (empty when the call fails) and the error code
// expected.
struct FullPathCase {
  const char16_t* in;
  const char16_t* out;
  DWORD err;
};

TEST(PathMapping, FullWindowsPathForms) {
  kovatest::TempRoot root;
  // Relative forms resolve against this folder, so "rel\\f.ini" becomes "C:\\Work\\rel\\f.ini",
  // while "\\top" and "C:rel" take only its drive.
  plat::SetCurrentDirectoryPath(u"C:\\Work");
  const FullPathCase cases[] = {
      {u"C:\\a\\b.txt", u"C:\\a\\b.txt", ERROR_SUCCESS},
      {u"c:/a/b.txt", u"C:\\a\\b.txt", ERROR_SUCCESS},
      {u"C:\\a\\.\\x\\..\\b", u"C:\\a\\b", ERROR_SUCCESS},
      {u"rel\\f.ini", u"C:\\Work\\rel\\f.ini", ERROR_SUCCESS},
      {u"\\top", u"C:\\top", ERROR_SUCCESS},
      {u"C:\\name. ", u"C:\\name", ERROR_SUCCESS},
      {u"c:\\", u"C:\\", ERROR_SUCCESS},
      {u"d:\\A b\\c.ini", u"D:\\A b\\c.ini", ERROR_SUCCESS},
      {u"C:\\a\\", u"C:\\a", ERROR_SUCCESS},
      {u"C:\\a\\\\b", u"C:\\a\\b", ERROR_SUCCESS},
      {u"C:\\a\\..", u"C:\\", ERROR_SUCCESS},
      {u"C:\\a.\\b", u"C:\\a\\b", ERROR_SUCCESS},
      {u"C:\\a\\b/c", u"C:\\a\\b\\c", ERROR_SUCCESS},
      {u"C:rel", u"C:\\rel", ERROR_SUCCESS},
      {u"1:\\x", u"", ERROR_INVALID_NAME},
      {u"\\\\server\\share\\x", u"", ERROR_BAD_PATHNAME},
      {u"", u"", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    std::u16string full;
    EXPECT_EQ(plat::FullWindowsPath(c.in, full), c.err);
    // The output string is fresh for each row, so failing rows check that nothing is written to
    // it.
    EXPECT_EQ(full, std::u16string(c.out));
  }
}

TEST(PathMapping, LongPathsAreRefused) {
  kovatest::TempRoot root;
  std::u16string p = u"C:\\" + std::u16string(256, u'a');  // 259 characters: fits
  std::string host;
  EXPECT_EQ(plat::MapPath(p.c_str(), host), static_cast<DWORD>(ERROR_SUCCESS));
  p.push_back(u'b');  // 260 characters: no room for the terminating NUL
  EXPECT_EQ(plat::MapPath(p.c_str(), host), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  // The first call filled host, so this checks that a refused path clears the output.
  EXPECT_TRUE(host.empty());
}

TEST(PathMapping, ExistingComponentsMatchWithoutCase) {
  kovatest::TempRoot root;
  std::string host;
  // Windows and system32 exist in the root with their own casing and are matched whatever the
  // case; new.ini does not exist and keeps the case it was given.
  ASSERT_EQ(plat::MapPath(u"c:\\WINDOWS\\SYSTEM32\\new.ini", host), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(host, root.Host() + "/drives/c/Windows/system32/new.ini");
  EXPECT_EQ(plat::UnmapPath(host), u"C:\\Windows\\system32\\new.ini");
}

TEST(PathMapping, BadNamesAndDrives) {
  kovatest::TempRoot root;
  std::string host;
  EXPECT_EQ(plat::MapPath(u"C:\\a|b", host), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_EQ(plat::MapPath(u"Q:\\x", host), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(plat::MapPath(nullptr, host), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// Folder listings are reused between lookups: an entry made or removed right after a
// lookup missed it (within one tick of the file system's clock) must be seen at once.
TEST(PathMapping, EntriesMadeOrRemovedRightAfterALookupAreSeen) {
  kovatest::TempRoot root;
  const std::string dir = root.Host() + "/drives/c/Fresh";
  std::filesystem::create_directories(dir);
  struct Step {
    const char* create;    // host name made before the lookup, or null
    const char* remove;    // host name removed before the lookup, or null
    const char16_t* look;  // path looked up
    const char* expect;    // host name it must map to
  };
  // Fresh names each round repeat the quick miss, create, remove sequence twenty times.
  for (int round = 0; round < 20; ++round) {
    const std::string n = std::to_string(round);
    const std::string made = "Made" + n + ".ini";
    const std::string upper = "MADE" + n + ".INI";
    const std::u16string lookUpper = u"C:\\fresh\\" + plat::FromUtf8(upper);
    // The steps run in order: a miss keeps the name as written, a made file maps to its on-disk
    // casing, and after removal the name is kept as written again.
    const Step steps[] = {
        {nullptr, nullptr, lookUpper.c_str(), upper.c_str()},  // missing: kept as written
        {made.c_str(), nullptr, lookUpper.c_str(), made.c_str()},
        {nullptr, made.c_str(), lookUpper.c_str(), upper.c_str()},
    };
    for (const Step& s : steps) {
      // The temporary stream is closed at the end of the statement, so the file exists on disk
      // before the lookup.
      if (s.create) std::ofstream(dir + "/" + s.create) << "x";
      if (s.remove) std::filesystem::remove(dir + "/" + s.remove);
      std::string host;
      ASSERT_EQ(plat::MapPath(s.look, host), static_cast<DWORD>(ERROR_SUCCESS));
      EXPECT_EQ(host, dir + "/" + s.expect) << round;
    }
  }
}

}  // namespace
