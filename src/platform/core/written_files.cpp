#include "written_files.h"

#include <deque>
#include <mutex>
#include <set>
#include <utility>

#include "plat/paths.h"
#include "plat/system.h"
#include "plat/written_files.h"
#include "win/errors.h"

namespace plat::written {

namespace fast {
std::atomic<bool> recording{false};
}  // namespace fast

namespace {

std::mutex g_lock;
std::set<std::string> g_paths;  // host paths, under g_lock
// The last calls that failed on a file, newest last: the full name and the error.
std::deque<std::pair<std::u16string, DWORD>> g_failures;
constexpr std::size_t kFailuresKept = 16;

}  // namespace

void NoteSlow(const std::string& hostPath) {
  if (hostPath.empty()) return;
  std::lock_guard<std::mutex> g(g_lock);
  g_paths.insert(hostPath);
}

void NoteFailureSlow(const WCHAR* name, DWORD error) {
  std::u16string full;
  if (FullWindowsPath(name, full) != ERROR_SUCCESS) full = name;
  std::lock_guard<std::mutex> g(g_lock);
  if (g_failures.size() >= kFailuresKept) g_failures.pop_front();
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
  written::g_failures.clear();
  written::fast::recording.store(true, std::memory_order_relaxed);
}

void EndWrittenRecord() {
  std::lock_guard<std::mutex> g(written::g_lock);
  written::fast::recording.store(false, std::memory_order_relaxed);
  written::g_paths.clear();
  written::g_failures.clear();
}

std::vector<std::string> WrittenSinceStart() {
  const std::string root = SystemRoot() + "/";
  std::vector<std::string> paths;
  std::lock_guard<std::mutex> g(written::g_lock);
  for (const std::string& host : written::g_paths)
    if (host.size() > root.size() && host.compare(0, root.size(), root) == 0) paths.push_back(host.substr(root.size()));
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
