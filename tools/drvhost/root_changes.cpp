// What a command stored in a root, told by the root's files and the platform's record of
// what this process wrote.
#include "root_changes.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "folder_entries.h"
#include "host_files.h"
#include "plat/written_files.h"

namespace drvhost {
namespace {

namespace fs = std::filesystem;

// Files larger than this (the driver's libraries) are compared by size and time of change.
constexpr std::uintmax_t kMostComparedBytes = 1u << 20;

[[nodiscard]] bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The platform's book-keeping: no content of the root.
[[nodiscard]] bool BookKeeping(const std::string& path) {
  for (const char* folder : {"store/changes/", "store/mutex/", "store/sharing/", "store/journal/", "store/staging/"})
    if (path.rfind(folder, 0) == 0) return true;
  const std::string name = fs::path(path).filename().string();
  return name == "lock" || EndsWith(name, ".lock");
}

// A printer record's values, each as the last line that wrote it (the record appends writes
// and compacts them later); the directory-service state, which every opening of the device
// sheet moves on, left out.
std::string RecordValues(const std::string& text) {
  std::map<std::string, std::string> values;
  TextStream lines(text, "read printer record");
  std::string line, section;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line == "[data+]" ? "[data]" : line;
      continue;
    }
    if (line.rfind("level7=", 0) == 0) continue;
    const bool data = section == "[data]";
    const std::size_t name = line.find(data ? '|' : '=');
    const std::size_t end = data && name != std::string::npos ? line.find('|', name + 1) : name;
    // An appended "key|name" line without a value erases the value.
    if (data && name != std::string::npos && end == std::string::npos) {
      values.erase(section + line);
      continue;
    }
    values[section + line.substr(0, end)] = line;
  }
  std::string kept;
  for (const auto& [key, value] : values) kept += value + "\n";
  return kept;
}

// Lines without what changes when nothing is stored: a registry key's time of last write,
// the inode of a file in the table of attributes.
std::string WithoutNoise(const std::string& path, const std::string& text) {
  const bool registry = path.rfind("store/registry/", 0) == 0;
  const bool attributes = path == "store/attributes/table";
  if (!registry && !attributes) return text;
  std::string kept;
  TextStream lines(text, "read store file");
  for (std::string line; std::getline(lines, line);) {
    if (registry && !line.empty() && line[0] == '[') {
      const std::size_t end = line.find("] t=");
      if (end != std::string::npos) line.resize(end + 1);
    } else if (attributes) {
      // "<attributes> <inode> <path>"
      const std::size_t first = line.find(' ');
      const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
      if (second != std::string::npos) line.erase(first, second - first);
    }
    kept += line + "\n";
  }
  return kept;
}

// "drives/c/_kova/x.ini" -> "C:\_kova\x.ini"; another path stays as it is in the root.
std::string Shown(const std::string& path) {
  if (path.rfind("store/spooler/printers/", 0) == 0) return "the spooler's record of the printer (" + path + ")";
  if (path.rfind("drives/", 0) != 0 || path.size() < 9 || path[8] != '/') return path;
  std::string shown(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[7]))));
  shown += ":";
  for (std::size_t i = 8; i < path.size(); ++i) shown += path[i] == '/' ? '\\' : path[i];
  return shown;
}

}  // namespace

RootContent RootContent::Take(const std::string& root) {
  RootContent content;
  std::error_code error;
  std::vector<TreeEntry> entries;
  if (!ListTree(root, entries, error, /*followLinks=*/true, nullptr, /*passUnreadable=*/true))
    content.unread_ = error.message();
  for (const TreeEntry& entry : entries) {
    if (entry.kind != FolderEntry::Kind::kFile) continue;
    const std::string& path = entry.path;
    if (BookKeeping(path)) continue;
    const fs::path file = fs::path(root) / path;
    std::error_code kind;
    const std::uintmax_t size = fs::file_size(file, kind);
    if (!kind && size > kMostComparedBytes) {
      const auto time = fs::last_write_time(file, kind).time_since_epoch().count();
      content.files_[path] = "size " + std::to_string(size) + ", changed " + std::to_string(time);
      continue;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    content.files_[path] = path.rfind("store/spooler/printers/", 0) == 0 ? RecordValues(bytes.str())
                                                                          : WithoutNoise(path, bytes.str());
  }
  return content;
}

std::vector<std::string> RootContent::ChangedSince(const RootContent& before,
                                                    const std::vector<std::string>& written) const {
  std::vector<std::string> changed;
  for (const auto& [path, bytes] : files_) {
    const auto was = before.files_.find(path);
    if ((was == before.files_.end() || was->second != bytes) && plat::IsWritten(written, path))
      changed.push_back(Shown(path));
  }
  for (const auto& [path, bytes] : before.files_)
    if (!files_.count(path) && plat::IsWritten(written, path)) changed.push_back(Shown(path) + " (removed)");
  const std::string& unread = !before.unread_.empty() ? before.unread_ : unread_;
  if (!unread.empty()) changed.push_back("what the root's folder could not list (" + unread + ")");
  return changed;
}

std::string JoinedList(const std::vector<std::string>& items) {
  std::string joined;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) joined += i + 1 == items.size() ? " and " : ", ";
    joined += items[i];
  }
  return joined;
}

}  // namespace drvhost
