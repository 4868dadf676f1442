// Opening files: creation dispositions, path errors, directories, read-only files, the
// sharing-mode matrix within a process and between processes, and bad handles.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files_fixture.h"
#include "plat/codepage.h"
#include "plat/system.h"

namespace files_open_test {

namespace {

using filetest::FilesTest;

struct DispositionCase {
  // Whether the file already holds the text old before the open.
  bool present;
  DWORD disposition;
  bool ok;
  DWORD error;          // last error after the call (checked only when not 0xDEAD)
  const char* content;  // content afterwards; nullptr: the file does not exist
};

// Each case gets its own file, dispa.txt, dispb.txt and so on, so no case meets another's file; 0
// and 6 lie outside the five dispositions and leave the file as it was.
TEST_F(FilesTest, CreationDispositions) {
  const DispositionCase cases[] = {
      {false, CREATE_NEW, true, 0xDEAD, ""},
      {true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {false, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
      {true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {false, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
      {true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {true, OPEN_EXISTING, true, 0xDEAD, "old"},
      {false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {true, TRUNCATE_EXISTING, true, 0xDEAD, ""},
      {true, 0, false, ERROR_INVALID_PARAMETER, "old"},
      {true, 6, false, ERROR_INVALID_PARAMETER, "old"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << n);
    // n++ here gives case 0 the letter a, matching the number in the trace above.
    std::u16string path = u"C:\\disp" + std::u16string(1, static_cast<char16_t>(u'a' + n++)) + u".txt";
    if (c.present) Write(path, "old");
    DWORD err = 0;
    // The final argument receives the open's last error, compared only when the case names one.
    HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, 0, c.disposition, FILE_ATTRIBUTE_NORMAL, &err);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok);
    if (c.error != 0xDEAD) {
      EXPECT_EQ(err, c.error);
    }
    // The handle, opened sharing nothing, is closed before the file is read back.
    if (h != INVALID_HANDLE_VALUE) Close(h);
    // INVALID_FILE_ATTRIBUTES means the file does not exist, the state expected when content is
    // nullptr.
    DWORD attrs = GetFileAttributesW(path.c_str());
    if (c.content) {
      ASSERT_NE(attrs, INVALID_FILE_ATTRIBUTES);
      EXPECT_EQ(Read(path), c.content);
    } else {
      EXPECT_EQ(attrs, INVALID_FILE_ATTRIBUTES);
    }
  }
}

struct PathErrorCase {
  const char16_t* path;
  DWORD access;
  DWORD share;
  DWORD disposition;
  DWORD flags;
  DWORD error;
};

// A missing file gives ERROR_FILE_NOT_FOUND but a missing or non-folder parent
// ERROR_PATH_NOT_FOUND; a folder opens only with FILE_FLAG_BACKUP_SEMANTICS and CREATE_ALWAYS
// cannot replace it.
TEST_F(FilesTest, OpenErrors) {
  Write(u"C:\\file.txt", "x");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\dir", nullptr));
  // One character more than the 259 that still fit below.
  std::u16string longPath = u"C:\\" + std::u16string(257, u'l');  // 260 characters
  // TRUNCATE_EXISTING with only GENERIC_READ is a bad parameter; 0x8 is a sharing bit outside
  // FILE_SHARE_READ, WRITE and DELETE; Q: is a drive letter not set up here.
  const PathErrorCase cases[] = {
      {u"C:\\missing.txt", GENERIC_READ, 0, OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND},
      {u"C:\\nodir\\f.txt", GENERIC_READ, 0, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
      {u"C:\\nodir\\f.txt", GENERIC_WRITE, 0, CREATE_NEW, 0, ERROR_PATH_NOT_FOUND},
      {u"C:\\nodir\\f.txt", GENERIC_WRITE, 0, OPEN_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
      {u"C:\\file.txt\\x", GENERIC_READ, 0, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
      {u"C:\\dir", GENERIC_READ, 0, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {u"C:\\dir", GENERIC_READ, 0, CREATE_NEW, FILE_FLAG_BACKUP_SEMANTICS, ERROR_FILE_EXISTS},
      {u"C:\\dir", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_BACKUP_SEMANTICS, ERROR_ACCESS_DENIED},
      {u"C:\\dir", GENERIC_READ, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, ERROR_SUCCESS},
      {u"C:\\file.txt", GENERIC_READ, 0, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER},
      {u"C:\\file.txt", GENERIC_READ, 0x8, OPEN_EXISTING, 0, ERROR_INVALID_PARAMETER},
      {u"C:\\a|b.txt", GENERIC_WRITE, 0, CREATE_ALWAYS, 0, ERROR_INVALID_NAME},
      {u"Q:\\x.txt", GENERIC_WRITE, 0, CREATE_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
      {longPath.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0, ERROR_FILENAME_EXCED_RANGE},
      {u"c:\\FILE.TXT", GENERIC_READ, 0, OPEN_EXISTING, 0, ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    // Paths are shown in the trace through code page 1252.
    SCOPED_TRACE(plat::WideToAnsi(c.path, 1252));
    EXPECT_EQ(OpenError(c.path, c.access, c.share, c.disposition, c.flags), c.error);
  }
  SetLastError(0);
  // A null path is a bad parameter, not a missing file.
  EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A 259-character path still fits.
  std::u16string folder = u"C:\\" + std::u16string(200, u'd');
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // 3 + 200 + 1 + 55 characters make 259.
  std::u16string fits = folder + u"\\" + std::u16string(55, u'f');
  EXPECT_EQ(OpenError(fits, GENERIC_WRITE, 0, CREATE_NEW), ERROR_SUCCESS);
}

// FILE_ATTRIBUTE_NORMAL alone gives a new file just ARCHIVE; FILE_FLAG_WRITE_THROUGH is an open
// flag and does not appear among the attributes.
TEST_F(FilesTest, NewFilesGetArchiveAndRequestedAttributes) {
  HANDLE h = Open(u"C:\\plain.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileAttributesW(u"C:\\plain.txt"), FILE_ATTRIBUTE_ARCHIVE);
  h = Open(u"C:\\hidden.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_WRITE_THROUGH);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileAttributesW(u"C:\\hidden.txt"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  // Overwriting a hidden file needs FILE_ATTRIBUTE_HIDDEN in the request.
  EXPECT_EQ(OpenError(u"C:\\hidden.txt", GENERIC_WRITE, FILE_SHARE_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL),
            ERROR_ACCESS_DENIED);
}

struct ReadOnlyCase {
  DWORD access;
  DWORD disposition;
  DWORD flags;
  DWORD error;
};

// Access that only reads or changes attributes opens the read-only file; access that writes,
// appends, truncates or deletes is refused, and CREATE_ALWAYS is refused even when asking for
// FILE_ATTRIBUTE_READONLY.
TEST_F(FilesTest, ReadOnlyFilesRefuseWriting) {
  Write(u"C:\\ro.txt", "keep");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  const ReadOnlyCase cases[] = {
      {GENERIC_READ, OPEN_EXISTING, 0, ERROR_SUCCESS},
      {0, OPEN_EXISTING, 0, ERROR_SUCCESS},
      {FILE_WRITE_ATTRIBUTES, OPEN_EXISTING, 0, ERROR_SUCCESS},
      {GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {FILE_APPEND_DATA, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {GENERIC_WRITE, TRUNCATE_EXISTING, 0, ERROR_ACCESS_DENIED},
      {GENERIC_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_READONLY, ERROR_ACCESS_DENIED},
      {GENERIC_READ, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.access << " " << c.disposition);
    EXPECT_EQ(OpenError(u"C:\\ro.txt", c.access, FILE_SHARE_READ | FILE_SHARE_WRITE, c.disposition, c.flags), c.error);
  }
  // None of the refused opens touched the content.
  EXPECT_EQ(Read(u"C:\\ro.txt"), "keep");
  // MAXIMUM_ALLOWED opens, but without the right to write.
  Write(u"C:\\ro2.txt", "keep");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro2.txt", FILE_ATTRIBUTE_READONLY));
  // MAXIMUM_ALLOWED grants what the file allows, here reading but not writing, so WriteFile fails
  // while a read returns all 4 bytes.
  HANDLE h = Open(u"C:\\ro2.txt", MAXIMUM_ALLOWED, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  char buf[8] = {};
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 4u);
}

// conflict: whether the second open, made while the first handle is still open, must fail with
// ERROR_SHARING_VIOLATION.
struct ShareCase {
  DWORD access1, share1, access2, share2;
  bool conflict;
};

// Short names keep the matrix rows on one line.
constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, D = DELETE;
constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SD = FILE_SHARE_DELETE;

// A second open conflicts when its access is outside the first's sharing or the first's access is
// outside its own; for example R with SR | SW against D with SR | SW | SD fails because the first
// shares no deleting.
TEST_F(FilesTest, SharingMatrix) {
  const ShareCase cases[] = {
      {R, SR, R, SR, false},
      {R, SR, W, SR | SW, true},        // the first does not share writing
      {W, SR, R, SR, true},             // the second refuses the first's writing
      {W, SR, R, SR | SW, false},
      {R, 0, R, SR | SW | SD, true},
      {R, 0, FILE_READ_ATTRIBUTES, 0, false},  // attribute access takes part in no check
      {R, 0, 0, 0, false},
      {FILE_READ_ATTRIBUTES, 0, W, 0, false},
      {R, SR | SW, D, SR | SW | SD, true},
      {R, SR | SW | SD, D, SR | SW | SD, false},
      {D, SR | SW | SD, R, SR | SW, true},  // the second refuses the first's delete access
      {R | W, SR | SW, R | W, SR | SW, false},
      {W, SW, W, SW, false},
      {W, SW, R, SR | SW, true},
      {R | W, SR | SW, R, SR, true},
      {FILE_APPEND_DATA, SR, R, SR, true},  // appending counts as writing
      {FILE_EXECUTE, SW, R, SR | SW, true},  // executing counts as reading
      {FILE_EXECUTE, SR, R, SR, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << n++);
    // Written again each round, after the previous round closed both handles.
    Write(u"C:\\shared.txt", "data");
    HANDLE first = Open(u"C:\\shared.txt", c.access1, c.share1, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    DWORD err = 0;
    HANDLE second = Open(u"C:\\shared.txt", c.access2, c.share2, OPEN_EXISTING, 0, &err);
    EXPECT_EQ(second == INVALID_HANDLE_VALUE ? err : ERROR_SUCCESS, c.conflict ? ERROR_SHARING_VIOLATION : ERROR_SUCCESS);
    if (second != INVALID_HANDLE_VALUE) Close(second);
    Close(first);
    // With the first handle closed the second open always succeeds.
    second = Open(u"C:\\shared.txt", c.access2, c.share2, OPEN_EXISTING);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    if (second != INVALID_HANDLE_VALUE) Close(second);
  }
}

// CREATE_ALWAYS refused by sharing must not truncate first, so the content stays.
TEST_F(FilesTest, SharingViolationLeavesTheFileUntouched) {
  Write(u"C:\\busy.txt", "contents");
  HANDLE reader = Open(u"C:\\busy.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenError(u"C:\\busy.txt", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Read(u"C:\\busy.txt"), "contents");
  // The same file under another spelling is the same file.
  EXPECT_EQ(OpenError(u"c:\\.\\BUSY.TXT", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING), ERROR_SHARING_VIOLATION);
}

// The child opens the file sharing nothing and reports through the ready pipe, then blocks on the
// release pipe, so the parent's checks run while the child's handle is open.
TEST_F(FilesTest, SharingHoldsBetweenProcesses) {
  Write(u"C:\\locked.txt", "x");
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE h = CreateFileW(u"C:\\locked.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    char ok = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    char c;
    (void)!read(release[0], &c, 1);
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  EXPECT_EQ(OpenError(u"C:\\locked.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
            ERROR_SHARING_VIOLATION);
  // Deleting is refused too while another process holds the file unshared.
  EXPECT_FALSE(DeleteFileW(u"C:\\locked.txt"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // Attribute access still works.
  EXPECT_EQ(OpenError(u"C:\\locked.txt", 0, FILE_SHARE_READ, OPEN_EXISTING), ERROR_SUCCESS);
  // The child ends without closing its handle: its locks go with the process.
  (void)!write(release[1], "g", 1);
  int status = 0;
  waitpid(child, &status, 0);
  // After the child exits, an unshared open succeeds, so nothing of the child's hold remains.
  EXPECT_EQ(OpenError(u"C:\\locked.txt", GENERIC_READ, 0, OPEN_EXISTING), ERROR_SUCCESS);
  // All four pipe ends are closed in the parent.
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// The sharing records of the files a save replaces go with them: the records folder holds
// as many records after many saves as after one.
TEST_F(FilesTest, SharingRecordsOfReplacedFilesGoWithThem) {
  // Counts the entries in the sharing records folder, leaving out names that start with a dot,
  // such as . and ..
  const auto records = [] {
    std::size_t n = 0;
    if (DIR* d = ::opendir(plat::StoreFolder("sharing").c_str())) {
      while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
      ::closedir(d);
    }
    return n;
  };
  // Through handles, which register their files.
  const auto put = [&](const char16_t* path, const std::string& bytes) {
    HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
    Close(h);
  };
  const auto get = [&](const char16_t* path) {
    HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    char buf[32] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
    Close(h);
    return std::string(buf, got);
  };
  const auto save = [&](int round) {
    // Written to a new file, renamed over the old one, read back, a scratch file removed,
    // and one deleted on its close.
    put(u"C:\\saved.tmp", "round " + std::to_string(round));
    // The rename replaces saved.dat, whose record must go with it.
    ASSERT_TRUE(MoveFileExW(u"C:\\saved.tmp", u"C:\\saved.dat", MOVEFILE_REPLACE_EXISTING));
    ASSERT_EQ(get(u"C:\\saved.dat"), "round " + std::to_string(round));
    put(u"C:\\scratch.dat", "x");
    ASSERT_TRUE(DeleteFileW(u"C:\\scratch.dat"));
    HANDLE h = Open(u"C:\\gone.tmp", GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    Close(h);
  };
  save(0);
  // The count after the first save is the baseline that 30 more saves must not change.
  const std::size_t afterOne = records();
  for (int round = 1; round <= 30; ++round) save(round);
  EXPECT_EQ(records(), afterOne);
  // A replaced file still held elsewhere keeps its record until its last close.
  HANDLE held = Open(u"C:\\saved.dat", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  save(31);
  // The replaced file, still open here, keeps one extra record until this handle closes.
  EXPECT_EQ(records(), afterOne + 1);
  Close(held);
  EXPECT_EQ(records(), afterOne);
}

// The file exists while the handle is open and is gone after its close.
TEST_F(FilesTest, DeleteOnCloseRemovesTheFile) {
  HANDLE h = Open(u"C:\\scratch.tmp", GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_NE(GetFileAttributesW(u"C:\\scratch.tmp"), INVALID_FILE_ATTRIBUTES);
  Close(h);
  EXPECT_EQ(GetFileAttributesW(u"C:\\scratch.tmp"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FilesTest, AnsiNamesUseTheCodePage) {
  // Sets the machine's ANSI code page used by the A calls below.
  plat::Machine().ansiCodePage = 932;
  // "\x83\x5C" is one double-byte character whose trail byte looks like a backslash.
  const char name[] = "C:\\\x83\x5C.txt";
  HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(h));
  std::u16string wide = plat::AnsiToWide(name, 932);
  // 3 for C:\, 1 for the double-byte character and 4 for .txt make 8.
  EXPECT_EQ(wide.size(), 8u);
  EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES);
  char full[MAX_PATH];
  char* part = nullptr;
  // The path is already full, so its 9 bytes come back unchanged, and the file part starts after
  // the real separator, not at the trail byte that looks like one.
  DWORD n = GetFullPathNameA(name, MAX_PATH, full, &part);
  EXPECT_EQ(n, sizeof(name) - 1);
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, "\x83\x5C.txt");
}

TEST_F(FilesTest, BadHandlesAreRefused) {
  WIN32_FIND_DATAW fd;
  Write(u"C:\\a.txt", "a");
  HANDLE find = FindFirstFileW(u"C:\\*.txt", &fd);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // A null handle, INVALID_HANDLE_VALUE, an arbitrary value and a find handle, which is the wrong
  // kind for file calls.
  HANDLE bad[] = {nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x7654321), find};
  for (HANDLE h : bad) {
    char buf[4];
    // n starts at 7 so the check shows a failed read sets the count to 0.
    DWORD n = 7;
    SetLastError(0);
    EXPECT_FALSE(ReadFile(h, buf, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(n, 0u);
    SetLastError(0);
    EXPECT_FALSE(WriteFile(h, buf, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    BY_HANDLE_FILE_INFORMATION info;
    // Only failure is checked for these three calls; the error check after SetFileTime covers the
    // last.
    EXPECT_FALSE(GetFileInformationByHandle(h, &info));
    EXPECT_FALSE(SetEndOfFile(h));
    FILETIME t{};
    EXPECT_FALSE(GetFileTime(h, nullptr, nullptr, &t));
    EXPECT_FALSE(SetFileTime(h, nullptr, nullptr, &t));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    // INVALID_HANDLE_VALUE asks for a mapping backed by memory, which needs a size.
    EXPECT_EQ(GetLastError(), h == INVALID_HANDLE_VALUE ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    EXPECT_EQ(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  HANDLE file = Open(u"C:\\a.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  // The reverse holds too: the find calls refuse a file handle.
  EXPECT_FALSE(FindNextFileW(file, &fd));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindClose(file));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(FindClose(find));
  // A find handle already closed is refused by a second FindClose.
  EXPECT_FALSE(FindClose(find));
  // Null buffers and counters.
  DWORD n = 0;
  // With a good handle, a null buffer, counter or information record fails with
  // ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(ReadFile(file, nullptr, 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  char buf[4];
  EXPECT_FALSE(ReadFile(file, buf, 4, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetFileInformationByHandle(file, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace

}  // namespace files_open_test
