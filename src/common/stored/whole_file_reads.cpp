/*
 * Keeps up to four whole-file reads in one process-wide store under one mutex, keyed by the ASCII
 * upper-cased path and the FileVersion seen before the read. ReadWholeFileKept answers from a kept
 * entry when the version matches. Otherwise it reads from disk, counts the read, and hands the
 * bytes to Keep only when the version did not change across the read and is older than the settle
 * time. Keep reuses the entry of the same path, then a free slot, then the least recently used
 * entry.
 */
#include "stored/whole_file_reads.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "base/made_on_first_use.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

constexpr std::size_t kKeptFiles = 4;
struct Kept {
  std::u16string path;
  FileVersion version;
  std::shared_ptr<const std::string> bytes;
  // The store's clock at the entry's last hit or keep; the entry with the smallest value is
  // replaced first.
  unsigned long long use = 0;
};

struct Store {
  std::mutex lock;
  std::vector<Kept> files;
  // Incremented at each hit and each keep, so entries are ordered by how recently they were used.
  unsigned long long clock = 0;
  // Counts every file that was opened and sized for reading, whether or not the read finished.
  unsigned long long diskReads = 0;
};

// Made at the first read and freed by ForgetKeptFileReads, so that the library's storage is
// as it was loaded once it is detached.
MadeOnFirstUse<Store> g_store;

Store& Files() { return g_store.Get(); }

// Upper-cases only a to z (u"c:\\a.ini" becomes u"C:\\A.INI"), so paths that differ only in those
// letters share one entry.
std::u16string Folded(const WCHAR* path) {
  std::u16string s;
  for (; *path; ++path) s.push_back(*path >= u'a' && *path <= u'z' ? static_cast<WCHAR>(*path - 32) : *path);
  return s;
}

// A hit needs both the folded path and the whole version to match, and it refreshes use. The
// shared pointer keeps the bytes alive after the lock is released, even if Keep replaces the slot.
std::shared_ptr<const std::string> Find(const std::u16string& path, const FileVersion& version) {
  Store& store = Files();
  std::lock_guard<std::mutex> hold(store.lock);
  for (Kept& kept : store.files) {
    if (kept.path == path && kept.version == version) {
      kept.use = ++store.clock;
      return kept.bytes;
    }
  }
  return nullptr;
}

void Keep(std::u16string path, const FileVersion& version, std::shared_ptr<const std::string> bytes) {
  Store& store = Files();
  std::lock_guard<std::mutex> hold(store.lock);
  Kept* slot = nullptr;
  for (Kept& kept : store.files)
    if (kept.path == path) slot = &kept;
  if (!slot && store.files.size() < kKeptFiles) slot = &store.files.emplace_back();
  // When the store is full and the path is new, the entry with the smallest use is replaced, the
  // first one on ties.
  if (!slot) {
    slot = &store.files[0];
    for (Kept& kept : store.files)
      if (kept.use < slot->use) slot = &kept;
  }
  *slot = Kept{std::move(path), version, std::move(bytes), ++store.clock};
}

}  // namespace

// The size joins its two 32-bit halves. A folder gives false, so it is never read as a file.
bool FileVersionOf(const WCHAR* path, FileVersion* out) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  *out = FileVersion{data.dwFileAttributes, FileTimeValue(data.ftCreationTime),
                     (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                     FileTimeValue(data.ftLastWriteTime)};
  return true;
}

bool ReadWholeFileKept(const WCHAR* path, std::string& bytes) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // The look at the path answers from the platform's memory while nothing changed: a file
  // kept in the version it shows is not opened again.
  FileVersion before;
  // A failed look does not stop the read, but its bytes are then neither found nor kept.
  const bool looked = FileVersionOf(path, &before);
  // Folding the path or copying the kept bytes can throw bad_alloc, which is reported as not
  // enough memory.
  try {
    if (looked) {
      if (auto kept = Find(Folded(path), before)) {
        bytes = *kept;
        return true;
      }
    }
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // CreateFileW's own error stays as the last error.
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  try {
    BY_HANDLE_FILE_INFORMATION info{};
    // Only sizes that fit in 32 bits below 0xFFFFFFFF are read. An empty file reads as zero bytes
    // and succeeds.
    if (GetFileInformationByHandle(file, &info) && info.nFileSizeHigh == 0 && info.nFileSizeLow != 0xFFFFFFFFu) {
      auto read = std::make_shared<std::string>(info.nFileSizeLow, '\0');
      DWORD total = 0;
      while (total < info.nFileSizeLow) {
        DWORD got = 0;
        // A failed read or a read of zero bytes stops the loop; the size check below then fails.
        if (!ReadFile(file, read->data() + total, info.nFileSizeLow - total, &got, nullptr) || got == 0) break;
        total += got;
      }
      {
        Store& store = Files();
        std::lock_guard<std::mutex> hold(store.lock);
        ++store.diskReads;
      }
      // A short read leaves ok false, so the caller's bytes stay untouched.
      if (total == info.nFileSizeLow) {
        bytes = *read;
        ok = true;
        // Kept in the version the path showed before and still shows after the read, the
        // one of the bytes read.
        FileVersion after;
        // The size and last-write checks tie the kept bytes to the version looked at. A last write
        // 40 ms before now (400000 < 500000 units) leaves the file unkept.
        if (looked && FileVersionOf(path, &after) && after == before && before.size == total &&
            before.lastWrite == FileTimeValue(info.ftLastWriteTime) && before.lastWrite + kFileVersionSettleTime < FileTimeValue(now))
          Keep(Folded(path), before, std::move(read));
      }
    }
  } catch (...) {
    ok = false;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // a copy that could not be made: the read's own error
  }
  // Saved before CloseHandle so that closing cannot replace the error of the step that failed.
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok) SetLastError(error);
  return ok;
}

unsigned long long WholeFileDiskReads() {
  Store& store = Files();
  std::lock_guard<std::mutex> hold(store.lock);
  return store.diskReads;
}

void ForgetKeptFileReads() { g_store.Take(); }
