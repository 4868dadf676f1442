/*
 * Runs a step in a forked child that enters a new user and mount namespace and, by the
 * SmallFileSystem settings, either binds the folder read-only over itself or mounts a sized tmpfs
 * over it, copies the folder's files onto it, and then fills it, makes it read-only or caps its
 * inodes. The parent takes the FolderFiles snapshot before forking, and the child copies that
 * snapshot onto the tmpfs. The child sends back one tag byte ('S' skipped, 'R' ran) followed by
 * length-prefixed records. The parent reads to EOF, waits for the child and decodes the records
 * into a SmallFileSystemRun.
 */
#include "small_file_system.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace kovatest {
namespace {

namespace fs = std::filesystem;

// The file that takes up the room; never part of the answer.
constexpr char kFiller[] = "~small-file-system-filler";

// Loops over partial writes and retries on EINTR; a write that returns 0 or fails with any other
// error gives false.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// The file is closed even when a write failed; the result is true only when both the writes and
// the close succeed.
bool WriteFileAt(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, bytes);
  return ::close(fd) == 0 && ok;
}

// Appends an 8-byte length in host byte order, then the bytes: "ab" becomes 10 bytes. Parent and
// child run the same image, so both sides read the length the same way.
void PutRecord(std::string& out, const std::string& text) {
  const std::uint64_t n = text.size();
  out.append(reinterpret_cast<const char*>(&n), sizeof n);
  out += text;
}

// Gives false when fewer than 8 bytes, or fewer than the stated length, remain after `at`. It
// compares remaining sizes instead of adding to `at`. After a short body, `at` has already moved
// past the length.
bool TakeRecord(const std::string& in, std::size_t& at, std::string& text) {
  std::uint64_t n = 0;
  if (in.size() - at < sizeof n) return false;
  std::memcpy(&n, in.data() + at, sizeof n);
  at += sizeof n;
  if (in.size() - at < n) return false;
  text = in.substr(at, n);
  at += n;
  return true;
}

bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, text);
  return ::close(fd) == 0 && ok;
}

// In the child's namespace: the folder bound read-only over itself. "" or why it failed.
std::string BindReadOnly(const std::string& folder) {
  // The flags of the mount the folder lies on are kept: a namespace may not drop them.
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0)
    return "the mount of " + folder + " cannot be read: " + std::strerror(errno);
  // Each statvfs bit is turned into its mount flag for the read-only remount.
  unsigned long kept = 0;
  if (fs.f_flag & ST_NOSUID) kept |= MS_NOSUID;
  if (fs.f_flag & ST_NODEV) kept |= MS_NODEV;
  if (fs.f_flag & ST_NOEXEC) kept |= MS_NOEXEC;
  if (fs.f_flag & ST_NOATIME) kept |= MS_NOATIME;
  if (fs.f_flag & ST_NODIRATIME) kept |= MS_NODIRATIME;
  if (fs.f_flag & ST_RELATIME) kept |= MS_RELATIME;
  // A bind mount takes the read-only flag only through a second, remounting call on the bound
  // path.
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
      ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | kept, nullptr) != 0)
    return folder + " cannot be bound read-only: " + std::strerror(errno);
  return "";
}

// In the child: the namespace, the mount, the files, the filling. "" or why it failed.
std::string MakeSmallFileSystem(const std::string& folder, const SmallFileSystem& disk,
                                const std::map<std::string, std::string>& files) {
  // The ids are read before unshare, because the maps must name the caller's ids outside the
  // namespace.
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
    return std::string("no user and mount namespace here: ") + std::strerror(errno);
  // Writing "deny" to setgroups is needed before an unprivileged gid_map write; its result is not
  // checked, and the map write below reports the failure.
  WriteProcFile("/proc/self/setgroups", "deny");
  if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
      !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
    return std::string("the namespace takes no user map: ") + std::strerror(errno);
  // Making every mount private keeps the tmpfs and the binds made here out of the host's
  // namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("mounts cannot be made private: ") + std::strerror(errno);
  // The read-only bind is the whole setup in this mode: no tmpfs, no copied files.
  if (disk.boundReadOnly) {
    return BindReadOnly(folder);
  }
  // The subfolders to bind are held open before the small file system covers them.
  std::vector<std::pair<std::string, int>> bound;
  // Closes every held descriptor on each return path of this function.
  struct Closed {
    std::vector<std::pair<std::string, int>>& held;
    ~Closed() {
      for (const auto& [name, fd] : held) ::close(fd);
    }
  } closed{bound};
  if (disk.subfoldersBound) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      if (!entry.is_directory() || entry.is_symlink()) continue;
      // O_PATH descriptors keep each subfolder reachable after the tmpfs covers its path; each is
      // bound back later through /proc/self/fd.
      const int fd = ::open(entry.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return "a subfolder cannot be held: " + entry.path().string();
      bound.emplace_back(entry.path().filename().string(), fd);
    }
    if (error) return "the folder cannot be listed: " + error.message();
  }
  std::size_t total = 0;
  // With subfoldersBound, `files` holds only top-level files. Example: files of 100 and 5000 bytes
  // give total 4196 + 9096 = 13292; with freeBytes 8192 the size is 13292 + 8192 + 65536 = 87020.
  for (const auto& [name, bytes] : files) total += bytes.size() + 4096;  // a page each at least
  const std::size_t size = total + disk.freeBytes + 64 * 1024;
  const std::string options = "size=" + std::to_string(size) + ",mode=0777";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
    return std::string("no tmpfs here: ") + std::strerror(errno);
  for (const auto& [name, bytes] : files) {
    const fs::path path = fs::path(folder) / name;
    std::error_code error;
    // The error is ignored; a folder that could not be made shows up as the write failing.
    fs::create_directories(path.parent_path(), error);
    if (!WriteFileAt(path.string(), bytes)) return "the folder's files do not fit: " + name;
  }
  for (const auto& [name, fd] : bound) {
    const std::string target = folder + "/" + name;
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    if (::mkdir(target.c_str(), 0755) != 0 ||
        ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
      return "a subfolder cannot be bound onto the small file system: " + name + ": " + std::strerror(errno);
  }
  if (disk.readOnly) {
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return std::string("the tmpfs cannot be made read-only: ") + std::strerror(errno);
    return "";
  }
  // Fill the room, then give back what is to stay free.
  const std::string filler = folder + "/" + kFiller;
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return "no filler file";
  const std::string block(4096, 'x');
  off_t written = 0;
  // Writes 4096-byte blocks until a write fails or returns 0, so `written` is the room the filler
  // took.
  for (;;) {
    const ssize_t n = ::write(fd, block.data(), block.size());
    if (n <= 0) break;
    written += n;
  }
  // Example: written 40960 and freeBytes 8192 give keep 32768, so cutting the filler frees 8192
  // bytes. When written is at most freeBytes, the filler is cut to 0.
  const off_t keep = written > static_cast<off_t>(disk.freeBytes) ? written - static_cast<off_t>(disk.freeBytes) : 0;
  const bool cut = ::ftruncate(fd, keep) == 0;
  ::close(fd);
  if (!cut) return "the filler cannot be cut";
  if (disk.freeNames) {
    // The names it holds now and the few more it is to take.
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) return "the names in use cannot be counted";
    // Sets the limit to the inodes in use plus freeNames: 5 in use and freeNames 2 give
    // nr_inodes=7.
    const std::string names = "nr_inodes=" + std::to_string(fs.f_files - fs.f_ffree + disk.freeNames);
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT, names.c_str()) != 0)
      return std::string("the tmpfs takes no limit of names: ") + std::strerror(errno);
  }
  return "";
}

}  // namespace

std::string BindReadOnlyInStep(const std::string& hostFolder) { return BindReadOnly(hostFolder); }

// Lists a's names in map order first, then names only in b: a {x:1, y:2} against b {y:3, z:4}
// gives " -x ~y +z".
std::string FileDifferences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string out;
  for (const auto& [name, bytes] : a) {
    const auto found = b.find(name);
    if (found == b.end()) out += " -" + name;
    else if (found->second != bytes) out += " ~" + name;
  }
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) out += " +" + name;
  return out;
}

// Keys are paths relative to the folder, and the filler is skipped. A listing error ends the walk
// quietly, and the files read so far are returned.
std::map<std::string, std::string> FolderFiles(const std::string& hostFolder, bool topOnly) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(hostFolder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Called before the next increment, so with topOnly the walk never enters a subfolder.
    if (topOnly && it->is_directory()) it.disable_recursion_pending();
    if (!it->is_regular_file()) continue;
    const std::string name = fs::relative(it->path(), hostFolder).string();
    if (name == kFiller) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[name] = bytes.str();
  }
  return files;
}

SmallFileSystemRun RunOnSmallFileSystem(const std::string& hostFolder, const SmallFileSystem& disk,
                                        const std::function<std::string()>& step) {
  SmallFileSystemRun run;
  int channel[2];
  if (::pipe(channel) != 0) {
    run.failed = "no pipe";
    return run;
  }
  // The snapshot is taken before forking; in read-only bind mode it stays empty, since nothing is
  // copied or sent back.
  const std::map<std::string, std::string> before =
      disk.boundReadOnly ? std::map<std::string, std::string>() : FolderFiles(hostFolder, disk.subfoldersBound);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    run.failed = "no child process";
    return run;
  }
  if (pid == 0) {
    ::close(channel[0]);
    std::string out;
    const std::string failed = MakeSmallFileSystem(hostFolder, disk, before);
    if (!failed.empty()) {
      out = "S";
      PutRecord(out, failed);
    } else {
      out = "R";
      PutRecord(out, step());
      // In read-only bind mode `before` is empty, so no file records follow the answer.
      for (const auto& [name, bytes] : disk.boundReadOnly ? before : FolderFiles(hostFolder, disk.subfoldersBound)) {
        PutRecord(out, name);
        PutRecord(out, bytes);
      }
    }
    // The write result is not checked; a missing answer is caught by the parent. _exit skips the
    // static destructors and atexit handlers the child inherited.
    WriteAll(channel[1], out);
    ::close(channel[1]);
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string in;
  char buffer[65536];
  // The pipe is read to EOF before waitpid; a child with more output than the pipe holds would
  // otherwise block and never exit.
  for (;;) {
    const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    in.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Decoding starts after the one-byte tag.
  std::size_t at = 1;
  // An empty answer, a child killed by a signal or a non-zero exit counts as failed.
  if (in.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.failed = "the child process ended without an answer (status " + std::to_string(status) + ")";
    return run;
  }
  if (in[0] == 'S') {
    TakeRecord(in, at, run.skipped);
    return run;
  }
  // `ran` is set only when the answer record decodes fully. Name and bytes records are then read
  // in pairs until one of them comes up short.
  run.ran = TakeRecord(in, at, run.answer);
  std::string name, bytes;
  while (TakeRecord(in, at, name) && TakeRecord(in, at, bytes)) run.files[name] = bytes;
  return run;
}

}  // namespace kovatest
