#include "stored_files.h"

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

}  // namespace kovatest
