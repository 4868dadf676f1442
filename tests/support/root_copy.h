// A copy of a system root that works as the root it was copied from: a test starts from a
// root made once (an installed printer) instead of making it again.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kovatest {

// A folder whose files the root's driver files are linked to, and the folder with the same
// files that the copy's driver files are linked to instead.
using LinkedFolder = std::pair<std::filesystem::path, std::filesystem::path>;

// Copies the root `from` into `to` (a new or empty folder) as `cp -a` would, with the times,
// modes and symbolic links of the files and folders, and a file of several names in the root
// copied once with its names linked to the copy. A file the root shares with a folder outside
// it (a driver file that a test install linked to the sample folder or the build) is linked
// in the copy too: to the same file, or, when it lies in the first folder of one of
// `relinked`, to the file of the same name in its second one. Every other file is copied, so
// that the copy is a root of its own.
// What the platform keeps about the root's files by their identity or their path is moved
// to the copy's files: the stored attributes (by inode), the sharing records (by device and
// inode) and the INI writer locks (by the hash of the path). The error, empty on success.
std::string CopySystemRoot(const std::filesystem::path& from, const std::filesystem::path& to,
                           const std::vector<LinkedFolder>& relinked = {});

}  // namespace kovatest
