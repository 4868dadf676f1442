// The files of a test's system root (their size and a hash of their bytes) by host path,
// leaving out the files and folders a step may write to, so that a test can tell that
// nothing else changed.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_root.h"

namespace kovatest {

inline std::map<std::string, std::string> SnapshotFiles(const TempRoot& root,
                                                        const std::vector<std::u16string>& allowedWinPlaces) {
  std::vector<std::string> allowed;
  for (const std::u16string& place : allowedWinPlaces) allowed.push_back(root.HostPath(place));
  std::map<std::string, std::string> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root.Host() + "/drives", error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file()) continue;
    const std::string path = it->path().string();
    bool inside = false;
    for (const std::string& place : allowed)
      inside = inside || path == place || path.rfind(place + "/", 0) == 0;
    if (inside) continue;
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string content = bytes.str();
    files[path] = std::to_string(content.size()) + ":" + std::to_string(std::hash<std::string>{}(content));
  }
  return files;
}

}  // namespace kovatest
