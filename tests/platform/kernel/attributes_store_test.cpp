// The Windows attributes of a file on a disk with no room for the store that keeps them: a
// move and an INI write either carry the attributes with the file or fail whole, the file
// where and as it was, with the disk's error. Runs on a small file system of its own (skipped
// where the machine allows none).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "small_file_system.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/profile.h"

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

class AttributesOnAFullDisk : public ::testing::Test {
 protected:
  kovatest::TempRoot root_;
};

TEST_F(AttributesOnAFullDisk, TheyTravelWithTheFileOrTheCallFailsWhole) {
  // The root's files go onto the small disk (its folders with them).
  root_.WriteFile(u"C:\\from.txt", "moved");
  root_.WriteFile(u"C:\\a.ini", "[s]\r\nk=1\r\n");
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
    std::string answer;
    // The move needs no room; the store of the attributes does.
    if (!Fill(filler, 0)) return "the disk could not be filled";
    const BOOL moved = MoveFileExW(u"C:\\from.txt", u"C:\\to.txt", 0);
    const DWORD moveError = moved ? 0 : GetLastError();
    if (moved) {
      answer += "moved " + Hex(GetFileAttributesW(u"C:\\to.txt")) + " " + TableBits(root_, u"C:\\to.txt");
    } else {
      answer += "not moved " + std::to_string(moveError) + " " + Hex(GetFileAttributesW(u"C:\\from.txt")) + " " +
                TableBits(root_, u"C:\\from.txt") + " " + root_.ReadFile(u"C:\\from.txt") +
                (GetFileAttributesW(u"C:\\to.txt") == INVALID_FILE_ATTRIBUTES ? " no target" : " a target");
    }
    // The INI file's new version fits; the store's table does not.
    if (!Fill(filler, 4096)) return answer + "|the disk could not be filled";
    const BOOL wrote = WritePrivateProfileStringW(u"s", u"k", u"2", u"C:\\a.ini");
    const DWORD writeError = wrote ? 0 : GetLastError();
    answer += std::string(wrote ? "|written " : "|not written " + std::to_string(writeError) + " ") +
              Hex(GetFileAttributesW(u"C:\\a.ini")) + " " + TableBits(root_, u"C:\\a.ini") + " " +
              root_.ReadFile(u"C:\\a.ini");
    ::unlink(filler.c_str());
    return answer;
  });
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_TRUE(run.ran) << run.failed;
  const std::string answer = run.answer;
  const std::string move = answer.substr(0, answer.find('|'));
  const std::string ini = answer.substr(answer.find('|') + 1);
  // Either whole: the moved file read-only and hidden to this process and a new one, or not
  // moved with the disk's error, as it was.
  if (move.rfind("moved", 0) == 0)
    EXPECT_EQ(move, "moved 3 3");
  else
    EXPECT_EQ(move, "not moved 112 3 3 moved no target");
  if (ini.rfind("written", 0) == 0)
    EXPECT_EQ(ini, "written 22 22 [s]\r\nk=2\r\n");
  else
    EXPECT_EQ(ini, "not written 112 2 2 [s]\r\nk=1\r\n");
}

}  // namespace
}  // namespace attributes_store_test
