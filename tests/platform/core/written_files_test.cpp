// The record of what this process changed in the root: what the file services, the INI
// writer and the stores changed is in it, what was only read is not, and a failed call on a
// file leaves the file's name with its error.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../kernel/files_fixture.h"
#include "plat/written_files.h"
#include "win/profile.h"
#include "win/registry.h"

namespace {

using filetest::FilesTest;

class WrittenFilesTest : public FilesTest {
 protected:
  void TearDown() override {
    plat::EndWrittenRecord();
    FilesTest::TearDown();
  }
};

TEST_F(WrittenFilesTest, TheRecordNamesWhatThisProcessChangedAndTheFileAFailureMet) {
  Write(u"C:\\kept.txt", "k");
  Write(u"C:\\read.txt", "r");
  Write(u"C:\\gone.txt", "g");
  Write(u"C:\\from.txt", "f");
  Write(u"C:\\cut.txt", "long enough");
  plat::StartWrittenRecord();
  HANDLE made = Open(u"C:\\new.txt", GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  DWORD wrote = 0;
  ASSERT_TRUE(WriteFile(made, "abc", 3, &wrote, nullptr));
  Close(made);
  HANDLE cut = Open(u"C:\\cut.txt", GENERIC_WRITE, 0, TRUNCATE_EXISTING);
  ASSERT_NE(cut, INVALID_HANDLE_VALUE);
  Close(cut);
  HANDLE read = Open(u"C:\\read.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(read, INVALID_HANDLE_VALUE);
  char bytes[4] = {};
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(read, bytes, sizeof bytes, &got, nullptr));
  Close(read);
  ASSERT_TRUE(DeleteFileW(u"C:\\gone.txt"));
  ASSERT_TRUE(MoveFileExW(u"C:\\from.txt", u"C:\\to.txt", 0));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\folder", nullptr));
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\folder\\a.ini"));
  WCHAR value[8] = {};
  GetPrivateProfileStringW(u"s", u"k", u"", value, 8, u"C:\\folder\\a.ini");
  EXPECT_EQ(std::u16string(value), u"v");
  std::vector<std::string> written = plat::WrittenSinceStart();
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"drives/c/cut.txt", "drives/c/folder", "drives/c/folder/a.ini",
                                               "drives/c/from.txt", "drives/c/gone.txt", "drives/c/new.txt",
                                               "drives/c/to.txt"}));
  // A folder stands for what is below it, and for nothing beside it.
  EXPECT_TRUE(plat::IsWritten(written, "drives/c/folder/b.ini"));
  EXPECT_FALSE(plat::IsWritten(written, "drives/c/folder2/b.ini"));
  EXPECT_FALSE(plat::IsWritten(written, "drives/c/kept.txt"));

  // A write refused by an open that shares nothing names the file with its error.
  HANDLE held = Open(u"C:\\kept.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\kept.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(OpenError(u"C:\\folder\\..\\KEPT.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
            static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  Close(held);
  EXPECT_EQ(plat::LastFailedFile(ERROR_SHARING_VIOLATION), u"C:\\KEPT.txt");
  EXPECT_EQ(plat::LastFailedFile(ERROR_ACCESS_DENIED), u"");

  // A store that keeps its files in a folder of its own is named by that folder.
  plat::StartWrittenRecord();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Written", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const DWORD one = 1;
  EXPECT_EQ(RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(plat::WrittenSinceStart(), std::vector<std::string>{"store/registry"});

  // A record started again holds nothing of the one before.
  plat::StartWrittenRecord();
  EXPECT_TRUE(plat::WrittenSinceStart().empty());
  EXPECT_EQ(plat::LastFailedFile(ERROR_SHARING_VIOLATION), u"");
}

// A move or copy refused at one end names that end: a source or target held open without
// sharing, a read-only target, a target that exists where it must not.
TEST_F(WrittenFilesTest, AMoveOrCopyRefusedNamesTheFileThatRefusedIt) {
  const struct Row {
    const char* call;
    const char16_t* held;  // opened without sharing meanwhile, or none
    DWORD error;
    const char16_t* named;
  } rows[] = {
      {"move", u"C:\\to.txt", ERROR_SHARING_VIOLATION, u"C:\\to.txt"},
      {"move", u"C:\\from.txt", ERROR_SHARING_VIOLATION, u"C:\\from.txt"},
      {"move without replacing", nullptr, ERROR_ALREADY_EXISTS, u"C:\\to.txt"},
      {"copy", u"C:\\from.txt", ERROR_SHARING_VIOLATION, u"C:\\from.txt"},
      {"copy", u"C:\\to.txt", ERROR_SHARING_VIOLATION, u"C:\\to.txt"},
      {"copy of a missing file", nullptr, ERROR_FILE_NOT_FOUND, u"C:\\missing.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.call) + (row.held ? " with one end held" : ""));
    Write(u"C:\\from.txt", "from");
    Write(u"C:\\to.txt", "to");
    HANDLE held = row.held ? Open(row.held, GENERIC_READ, 0, OPEN_EXISTING) : nullptr;
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    plat::StartWrittenRecord();
    const std::string call = row.call;
    BOOL done = TRUE;
    if (call == "move") done = MoveFileExW(u"C:\\from.txt", u"C:\\to.txt", MOVEFILE_REPLACE_EXISTING);
    else if (call == "move without replacing") done = MoveFileExW(u"C:\\from.txt", u"C:\\to.txt", 0);
    else if (call == "copy") done = CopyFileW(u"C:\\from.txt", u"C:\\to.txt", FALSE);
    else done = CopyFileW(u"C:\\missing.txt", u"C:\\to.txt", FALSE);
    EXPECT_FALSE(done);
    EXPECT_EQ(GetLastError(), row.error);
    EXPECT_EQ(plat::LastFailedFile(row.error), row.named);
    if (held) Close(held);
    EXPECT_EQ(Read(u"C:\\from.txt"), "from");
    EXPECT_EQ(Read(u"C:\\to.txt"), "to");
  }
}

// A file with two names in the root, changed in place through one (a write, a cut, its
// times, a view of it), is recorded under both; a file replaced under one name (an INI
// write) changes under that name only, and the other keeps the old file.
TEST_F(WrittenFilesTest, AFileWithTwoNamesWrittenThroughOneIsRecordedUnderBoth) {
  Write(u"C:\\one.ini", "[s]\r\nk=1\r\n");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\other", nullptr));
  ASSERT_EQ(::link(root_.HostPath(u"C:\\one.ini").c_str(), root_.HostPath(u"C:\\other\\two.ini").c_str()), 0);
  Write(u"C:\\single.txt", "s");
  const std::vector<std::string> both{"drives/c/one.ini", "drives/c/other/two.ini"};
  const struct Row {
    const char* change;
    std::vector<std::string> recorded;
  } rows[] = {{"write", both}, {"cut", both}, {"times", both}, {"ini", {"drives/c/one.ini"}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    plat::StartWrittenRecord();
    const std::string change = row.change;
    if (change == "ini") {
      ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"2", u"C:\\one.ini"));
    } else {
      HANDLE h = Open(u"C:\\one.ini", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      DWORD wrote = 0;
      const FILETIME when{0x12345678, 0x01D00000};
      BOOL done = FALSE;
      if (change == "write") done = WriteFile(h, "[", 1, &wrote, nullptr);
      if (change == "cut") done = SetEndOfFile(h);
      if (change == "times") done = SetFileTime(h, nullptr, nullptr, &when);
      EXPECT_TRUE(done);
      // A file with one name written meanwhile stays one name.
      HANDLE single = Open(u"C:\\single.txt", GENERIC_WRITE, 0, OPEN_EXISTING);
      ASSERT_NE(single, INVALID_HANDLE_VALUE);
      EXPECT_TRUE(WriteFile(single, "t", 1, &wrote, nullptr));
      Close(single);
      Close(h);
    }
    std::vector<std::string> written = plat::WrittenSinceStart();
    std::sort(written.begin(), written.end());
    std::vector<std::string> expected = row.recorded;
    if (change != "ini") expected.push_back("drives/c/single.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
  }
}

}  // namespace
