#include "stored_files.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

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
  std::istringstream lines(text);
  std::string line, section;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line == "[data+]" ? "[data]" : line;
      continue;
    }
    if (line.rfind("level7=", 0) == 0) continue;
    const std::size_t name = line.find(section == "[data]" ? '|' : '=');
    const std::size_t end = section == "[data]" && name != std::string::npos ? line.find('|', name + 1) : name;
    // An appended "key|name" line without a value erases the value.
    if (section == "[data]" && name != std::string::npos && end == std::string::npos) {
      values.erase(section + line);
      continue;
    }
    values[section + line.substr(0, end)] = line;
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

}  // namespace

StoredFiles RawFilesOfRoot(const std::string& root) {
  StoredFiles files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file()) continue;
    const std::string path = it->path().string().substr(root.size());
    if (PlatformBookKeeping(path)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[path] = bytes.str();
  }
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

}  // namespace kovatest
