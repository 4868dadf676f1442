// The Windows attributes of a file on a disk with no room for the store that keeps them: a
// move, an INI write and an open that makes or replaces a file either carry the attributes
// with the file or fail whole, the file where and as it was, with the disk's error. Runs on a
// small file system of its own (skipped where the machine allows none).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "small_file_system.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/security.h"

namespace attributes_store_test {
namespace {

constexpr DWORD kReadOnlyHidden = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

// Fills the disk the file `filler` (a host path) lies on, but for `freeBytes`.
bool Fill(const std::string& filler, off_t freeBytes) {
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const std::string block(4096, 'x');
  off_t written = 0;
  for (;;) {
    const ssize_t n = ::write(fd, block.data(), block.size());
    if (n <= 0) break;
    written += n;
  }
  const bool cut = written >= freeBytes && ::ftruncate(fd, written - freeBytes) == 0;
  return ::close(fd) == 0 && cut;
}

// The bits the store's table holds for a file (a host path) read afresh from the disk, as a
// new process reads them: "-" when no entry is the file's.
std::string TableBits(const kovatest::TempRoot& root, const std::u16string& file) {
  struct stat st {};
  const std::string host = root.HostPath(file);
  if (::stat(host.c_str(), &st) != 0) return "gone";
  const std::string key = host.substr(root.Host().size() + 1);
  std::ifstream in(root.Host() + "/store/attributes/table");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string bits, ino;
    fields >> bits >> ino;
    if (line.size() > bits.size() + ino.size() + 2 && line.substr(bits.size() + ino.size() + 2) == key &&
        ino == std::to_string(st.st_ino))
      return bits;
  }
  return "-";
}

std::string Hex(DWORD value) {
  std::ostringstream out;
  out << std::hex << value;
  return out.str();
}

// One call made on the full disk: what it answers with the file as it leaves it (its
// attributes to this process and in the table on disk, its bytes), and the two answers a
// sound call gives: done with the attributes, or refused with the disk's error and the file
// as it was.
struct Row {
  const char* call;
  off_t freeBytes;  // the room left on the disk when the call is made
  std::function<std::string()> run;
  std::string done;
  std::string refused;
};

class AttributesOnAFullDisk : public ::testing::Test {
 protected:
  kovatest::TempRoot root_;
};

TEST_F(AttributesOnAFullDisk, TheyTravelWithTheFileOrTheCallFailsWhole) {
  // The root's files go onto the small disk (its folders with them).
  root_.WriteFile(u"C:\\from.txt", "moved");
  root_.WriteFile(u"C:\\a.ini", "[s]\r\nk=1\r\n");
  root_.WriteFile(u"C:\\over.txt", "old");
  const auto look = [&](const std::u16string& file) {
    return Hex(GetFileAttributesW(file.c_str())) + " " + TableBits(root_, file) + " " + root_.ReadFile(file);
  };
  const auto opened = [&](const std::u16string& file, DWORD disposition) -> std::string {
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      return "not opened " + std::to_string(error) + " " +
             (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES ? "no file" : look(file));
    }
    CloseHandle(h);
    return "opened " + look(file);
  };
  const std::vector<Row> rows = {
      // The move needs no room; the store of the attributes does.
      {"MoveFileExW", 0,
       [&]() -> std::string {
         if (MoveFileExW(u"C:\\from.txt", u"C:\\to.txt", 0)) return "moved " + look(u"C:\\to.txt");
         const DWORD error = GetLastError();
         return "not moved " + std::to_string(error) + " " + look(u"C:\\from.txt") +
                (GetFileAttributesW(u"C:\\to.txt") == INVALID_FILE_ATTRIBUTES ? " no target" : " a target");
       },
       "moved 3 3 moved", "not moved 112 3 3 moved no target"},
      // The INI file's new version fits; the store's table does not.
      {"WritePrivateProfileStringW", 4096,
       [&]() -> std::string {
         if (WritePrivateProfileStringW(u"s", u"k", u"2", u"C:\\a.ini")) return "written " + look(u"C:\\a.ini");
         const DWORD error = GetLastError();
         return "not written " + std::to_string(error) + " " + look(u"C:\\a.ini");
       },
       "written 22 22 [s]\r\nk=2\r\n", "not written 112 2 2 [s]\r\nk=1\r\n"},
      // Cutting the file needs no room; storing its new attributes does.
      {"CreateFileW over a file", 0, [&] { return opened(u"C:\\over.txt", CREATE_ALWAYS); }, "opened 22 22 ",
       "not opened 112 20 - old"},
      // A new file takes no page; its attributes do.
      {"CreateFileW of a new file", 0, [&] { return opened(u"C:\\new.txt", CREATE_NEW); }, "opened 22 22 ",
       "not opened 112 no file"},
  };
  kovatest::SmallFileSystem disk;
  disk.freeBytes = 64 * 1024;
  const kovatest::SmallFileSystemRun run = kovatest::RunOnSmallFileSystem(root_.Host(), disk, [&]() -> std::string {
    // Enough files with attributes that the store's table takes two pages of the disk, more
    // than an INI file's one.
    if (!CreateDirectoryW(u"C:\\p", nullptr)) return "no folder: " + std::to_string(GetLastError());
    for (int i = 0; i < 30; ++i) {
      const std::u16string name = u"C:\\p\\" + std::u16string(180, u'n') + static_cast<char16_t>(u'a' + i % 26) +
                                  static_cast<char16_t>(u'a' + i / 26);
      root_.WriteFile(name, "");
      if (!SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN)) return "no attributes stored";
    }
    if (!SetFileAttributesW(u"C:\\from.txt", kReadOnlyHidden) ||
        !SetFileAttributesW(u"C:\\a.ini", FILE_ATTRIBUTE_HIDDEN))
      return "no attributes stored";
    const std::string filler = root_.HostPath(u"C:\\fill");
    std::string answers;
    for (const Row& row : rows) {
      if (!Fill(filler, row.freeBytes)) return answers + "the disk could not be filled";
      answers += row.run() + '|';
    }
    ::unlink(filler.c_str());
    return answers;
  });
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_TRUE(run.ran) << run.failed;
  // Each row's answer ends with a '|'.
  std::size_t at = 0;
  for (const Row& row : rows) {
    const std::size_t end = run.answer.find('|', at);
    ASSERT_NE(end, std::string::npos) << row.call << ": " << run.answer.substr(at);
    const std::string answer = run.answer.substr(at, end - at);
    EXPECT_TRUE(answer == row.done || answer == row.refused) << row.call << ": " << answer;
    at = end + 1;
  }
}

}  // namespace
}  // namespace attributes_store_test
