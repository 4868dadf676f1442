#include "written_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "plat/paths.h"
#include "plat/system.h"
#include "plat/written_files.h"
#include "win/errors.h"

namespace plat::written {

namespace fast {
std::atomic<bool> recording{false};
}  // namespace fast

namespace {

// Nothing here allocates before the record starts: a program whose first allocation fails
// while the platform loads still starts.
std::mutex g_lock;
std::set<std::string> g_paths;  // host paths, under g_lock
// The files changed in place that had more than one name when they were changed (device and
// inode): their other names in the root are found when the record is read.
std::set<std::pair<dev_t, ino_t>> g_linked;
// The last calls that failed on a file, oldest first: the full name and the error.
std::vector<std::pair<std::u16string, DWORD>> g_failures;
constexpr std::size_t kFailuresKept = 16;

// The folders below `folder` (a host path) and their files, searched for the names of the
// files in `linked`; each name found goes in `found`. Symbolic links are not followed.
void FindLinkedNames(const std::string& folder, const std::set<std::pair<dev_t, ino_t>>& linked,
                     std::vector<std::string>& found, int depth) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
  if (!dir) return;
  std::vector<std::string> folders;
  while (const dirent* e = ::readdir(dir.get())) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (e->d_type == DT_DIR) {
      folders.emplace_back(e->d_name);
      continue;
    }
    if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) folders.emplace_back(e->d_name);
    else if (S_ISREG(st.st_mode) && st.st_nlink > 1 && linked.count({st.st_dev, st.st_ino}))
      found.push_back(folder + "/" + e->d_name);
  }
  if (depth >= 32) return;
  for (const std::string& name : folders) FindLinkedNames(folder + "/" + name, linked, found, depth + 1);
}

}  // namespace

void NoteSlow(const std::string& hostPath) {
  if (hostPath.empty()) return;
  std::lock_guard<std::mutex> g(g_lock);
  g_paths.insert(hostPath);
}

void NoteContentSlow(const std::string& hostPath, int fd) {
  if (hostPath.empty()) return;
  struct stat st {};
  const bool linked = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
  std::lock_guard<std::mutex> g(g_lock);
  g_paths.insert(hostPath);
  if (linked) g_linked.emplace(st.st_dev, st.st_ino);
}

void NoteFailureSlow(const WCHAR* name, DWORD error) {
  std::u16string full;
  if (FullWindowsPath(name, full) != ERROR_SUCCESS) full = name;
  std::lock_guard<std::mutex> g(g_lock);
  if (g_failures.size() >= kFailuresKept) g_failures.erase(g_failures.begin());
  g_failures.emplace_back(std::move(full), error);
}

void NoteHostFailureSlow(const std::string& hostPath, DWORD error) {
  const std::u16string name = UnmapPath(hostPath);
  if (!name.empty()) NoteFailureSlow(name.c_str(), error);
}

void NoteStoreFolder(const char* name) {
  if (fast::recording.load(std::memory_order_relaxed)) NoteSlow(StoreFolder(name));
}

}  // namespace plat::written

namespace plat {

void StartWrittenRecord() {
  std::lock_guard<std::mutex> g(written::g_lock);
  written::g_paths.clear();
  written::g_linked.clear();
  written::g_failures.clear();
  written::fast::recording.store(true, std::memory_order_relaxed);
}

void EndWrittenRecord() {
  std::lock_guard<std::mutex> g(written::g_lock);
  written::fast::recording.store(false, std::memory_order_relaxed);
  written::g_paths.clear();
  written::g_linked.clear();
  written::g_failures.clear();
}

std::vector<std::string> WrittenSinceStart() {
  const std::string& root = SystemRoot();
  std::set<std::string> hosts;
  std::set<std::pair<dev_t, ino_t>> linked;
  {
    std::lock_guard<std::mutex> g(written::g_lock);
    hosts = written::g_paths;
    linked = written::g_linked;
  }
  // A file with several names changed in place is changed under each of them: the root is
  // searched for those names only when such a file was changed.
  if (!linked.empty()) {
    std::vector<std::string> found;
    written::FindLinkedNames(root, linked, found, 0);
    hosts.insert(found.begin(), found.end());
  }
  std::vector<std::string> paths;
  const std::size_t cut = root.size() + 1;
  for (const std::string& host : hosts)
    if (host.size() > cut && host.compare(0, root.size(), root) == 0 && host[root.size()] == '/')
      paths.push_back(host.substr(cut));
  return paths;
}

std::u16string LastFailedFile(DWORD error) {
  std::lock_guard<std::mutex> g(written::g_lock);
  for (auto it = written::g_failures.rbegin(); it != written::g_failures.rend(); ++it)
    if (it->second == error) return it->first;
  return {};
}

bool IsWritten(const std::vector<std::string>& written, const std::string& path) {
  for (const std::string& w : written)
    if (path == w || (path.size() > w.size() && path.compare(0, w.size(), w) == 0 && path[w.size()] == '/'))
      return true;
  return false;
}

}  // namespace plat
