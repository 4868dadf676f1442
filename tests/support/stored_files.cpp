#include "stored_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

namespace kovatest {

namespace {

std::multiset<std::string> Lines(const std::string& all) {
  std::multiset<std::string> lines;
  std::istringstream in(all);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// What a spooler printer record holds: its fields and the printer's data, each value as the
// last line that wrote it (the record appends writes and compacts them later, so equal
// values can stand in unequal bytes). The directory-service state is left out: every
// opening of the device sheet asks the spooler to publish the printer again, and the
// spooler moves it on.
std::string PrinterRecordValues(const std::string& text) {
  std::map<std::string, std::string> values;
  std::string section;
  // Line by line as getline splits them (a last line without its newline counts), without a
  // stream: the sweeps take every record before and after each call.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t stop = text.find('\n', at);
    if (stop == std::string::npos) stop = text.size();
    const std::string_view line(text.data() + at, stop - at);
    at = stop + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line == "[data+]" ? std::string("[data]") : std::string(line);
      continue;
    }
    if (line.rfind("level7=", 0) == 0) continue;
    const std::size_t name = line.find(section == "[data]" ? '|' : '=');
    const std::size_t end = section == "[data]" && name != std::string::npos ? line.find('|', name + 1) : name;
    // An appended "key|name" line without a value erases the value.
    if (section == "[data]" && name != std::string::npos && end == std::string::npos) {
      values.erase(section + std::string(line));
      continue;
    }
    values[section + std::string(line.substr(0, end))] = std::string(line);
  }
  std::string kept;
  for (const auto& [key, value] : values) kept += value + "\n";
  return kept;
}

}  // namespace

std::string StoredFileDifferences(const StoredFiles& want, const StoredFiles& have) {
  std::string text;
  for (const auto& [path, bytes] : want) {
    const auto it = have.find(path);
    if (it == have.end()) {
      text += "  missing " + path + "\n";
    } else if (it->second != bytes) {
      text += "  changed " + path + "\n";
      const std::multiset<std::string> a = Lines(bytes), b = Lines(it->second);
      for (const std::string& x : a)
        if (!b.count(x) && x.size() < 300) text += "    - " + x + "\n";
      for (const std::string& y : b)
        if (!a.count(y) && y.size() < 300) text += "    + " + y + "\n";
    }
  }
  for (const auto& [path, bytes] : have)
    if (!want.count(path)) text += "  added " + path + "\n";
  return text;
}

namespace {

// The platform's own book-keeping (change counters, locks, sharing marks, the process's list
// of what it staged, held while it lives) is no file the driver stores.
bool PlatformBookKeeping(const std::string& path) {
  return path.rfind("/store/changes/", 0) == 0 || path.rfind("/store/mutex/", 0) == 0 ||
         path.rfind("/store/sharing/", 0) == 0 || path.rfind("/store/staging/", 0) == 0 ||
         (path.size() > 5 && path.compare(path.size() - 5, 5, ".lock") == 0);
}

// A file's bytes, read whole through the system's calls (the sweeps read a root's files
// before and after every call: streams cost several times as much); a file that cannot be
// read is taken as empty.
std::string FileBytes(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// The regular files below `folder` (symbolic links to them included; links to folders are
// not followed), each keyed by its path from the root. A folder that cannot be listed ends
// the walk there (`stopped`), as a listing that fails part way.
void CollectFiles(const std::string& folder, std::size_t rootSize, StoredFiles& files, bool& stopped) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    stopped = true;
    return;
  }
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (!stopped) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      stopped = errno != 0;
      break;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    const std::string full = prefix + entry->d_name;
    bool isFolder = entry->d_type == DT_DIR, isFile = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat st {};
      if (entry->d_type == DT_UNKNOWN && ::lstat(full.c_str(), &st) == 0) isFolder = S_ISDIR(st.st_mode);
      if (!isFolder && ::stat(full.c_str(), &st) == 0) isFile = S_ISREG(st.st_mode);
    }
    if (isFolder) {
      CollectFiles(full, rootSize, files, stopped);
    } else if (isFile) {
      std::string path = full.substr(rootSize);
      if (!PlatformBookKeeping(path)) files[std::move(path)] = FileBytes(full);
    }
  }
  ::closedir(dir);
}

}  // namespace

StoredFiles RawFilesOfRoot(const std::string& root) {
  StoredFiles files;
  bool stopped = false;
  CollectFiles(root, root.size(), files, stopped);
  return files;
}

StoredFiles StoredFilesOfRoot(const std::string& root) {
  StoredFiles files = RawFilesOfRoot(root);
  for (auto& [path, bytes] : files)
    if (path.rfind("/store/spooler/printers/", 0) == 0) bytes = PrinterRecordValues(bytes);
  return files;
}

void PutBackRawFiles(const std::string& root, const StoredFiles& raw) {
  const StoredFiles now = RawFilesOfRoot(root);
  for (const auto& [path, bytes] : now)
    if (!raw.count(path)) std::filesystem::remove(root + path);
  for (const auto& [path, bytes] : raw) {
    const auto it = now.find(path);
    if (it == now.end() || it->second != bytes)
      std::ofstream(root + path, std::ios::binary | std::ios::trunc) << bytes;
  }
}

std::string ComparableStoredBytes(const std::string& path, const std::string& bytes) {
  const bool registry = path.rfind("/store/registry/", 0) == 0;
  const bool attributes = path == "/store/attributes/table";
  if (!registry && !attributes) return bytes;
  std::string kept;
  std::istringstream lines(bytes);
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

}  // namespace kovatest
