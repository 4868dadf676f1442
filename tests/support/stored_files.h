// The files a system root stores, by path, as tests compare them before and after a call.
#pragma once

#include <map>
#include <string>

namespace kovatest {

using StoredFiles = std::map<std::string, std::string>;

// Every regular file of a test's system root (the drives, the registry, the spooler's
// records) by its path under the root, with its bytes; the platform's own book-keeping is
// left out, and a spooler printer record is taken as the values it holds.
StoredFiles StoredFilesOfRoot(const std::string& root);

// A stored file's bytes as a comparison of two roots takes them (`path` from the root, "/"
// first): in the registry's files the header of each key without the time of its last write
// and its handle id, in the table of file attributes each line without the file's inode
// number (a copied or put-back root's files have other inodes). The rest byte for byte.
std::string ComparableStoredBytes(const std::string& path, const std::string& bytes);

// The raw bytes of the same files, and the root put back to them: the files written over, the
// files added removed (a test runs a call again from the same stored state).
StoredFiles RawFilesOfRoot(const std::string& root);
void PutBackRawFiles(const std::string& root, const StoredFiles& raw);

// The files that differ between two states, for a failure message: each one missing,
// changed (with the lines of a text that only one of the two holds) or added.
std::string StoredFileDifferences(const StoredFiles& want, const StoredFiles& have);

}  // namespace kovatest
