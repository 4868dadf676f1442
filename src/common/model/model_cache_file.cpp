// The cache file beside the model description.
#include "model/model_cache_file.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/dropped_answer.h"
#include "base/file_times.h"
#include "base/made_on_first_use.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/security.h"

namespace {

struct FileHandle {
  HANDLE h = INVALID_HANDLE_VALUE;
  explicit FileHandle(HANDLE handle) : h(handle) {}
  ~FileHandle() {
    if (ok()) CloseHandle(h);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  [[nodiscard]] bool ok() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
};

HANDLE OpenForRead(const WCHAR* path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The stamps of a data file and of its cache file: attributes, times and sizes.
struct Stamps {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  WIN32_FILE_ATTRIBUTE_DATA cache{};
};

[[nodiscard]] bool SameStamps(const Stamps& a, const Stamps& b) { return SameFileStamp(a.data, b.data) && SameFileStamp(a.cache, b.cache); }

[[nodiscard]] bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// The cache's time tells the data file's time and size.
[[nodiscard]] bool CompiledFrom(const FILETIME& cacheTime, const WIN32_FILE_ATTRIBUTE_DATA& data) {
  return SameTime(cacheTime, ModelCacheTimeFor(data));
}

// Both files are there and the cache was compiled from the data file as it is.
[[nodiscard]] bool TakeStamps(const WCHAR* dataFilePath, const WCHAR* cacheName, Stamps* out) {
  return GetFileAttributesExW(dataFilePath, GetFileExInfoStandard, &out->data) &&
         GetFileAttributesExW(cacheName, GetFileExInfoStandard, &out->cache) &&
         !(out->data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(out->cache.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         CompiledFrom(out->cache.ftLastWriteTime, out->data);
}

// A copy of a cache file's `length` bytes in a block with room behind them for the finished
// image (FinishedModelImageSize, as the bytes tell it), so that AdoptModelImageCopy finishes
// the image in place; the room is zero-filled. Null when memory is short or the image would
// be too large.
BYTE* CopyWithRoom(const BYTE* bytes, DWORD length) {
  const DWORD room = FinishedModelImageSize(bytes, length);
  if (room == 0) return nullptr;
  // Every byte is written below, so the block is not zero-filled first.
  auto* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, room));
  if (!copy) return nullptr;
  std::memcpy(copy, bytes, length);
  std::memset(copy + length, 0, room - length);
  return copy;
}

// Cache files read lately, each with the stamps both files had around the read: while the
// stamps stay the same the bytes are copied from memory instead of opening the two files
// again. A file that is rewritten, replaced, touched or removed changes its stamps.
class KeptCacheFiles {
 public:
  BYTE* Copy(const WCHAR* dataFilePath, const Stamps& now, DWORD* size) {
    std::lock_guard<std::mutex> g(lock_);
    for (const Entry& e : entries_) {
      if (e.path != dataFilePath || !SameStamps(e.stamps, now)) continue;
      BYTE* copy = CopyWithRoom(e.bytes.data(), static_cast<DWORD>(e.bytes.size()));
      if (copy) *size = static_cast<DWORD>(e.bytes.size());
      return copy;
    }
    return nullptr;
  }
  void Keep(const WCHAR* dataFilePath, const Stamps& stamps, const BYTE* bytes, DWORD size) {
    if (size > kMaxKeptBytes) return;
    std::lock_guard<std::mutex> g(lock_);
    Entry* slot = nullptr;
    for (Entry& e : entries_)
      if (e.path == dataFilePath) slot = &e;
    if (!slot && entries_.size() < kEntries) slot = &entries_.emplace_back();
    if (!slot) slot = &entries_[next_++ % kEntries];
    slot->path = dataFilePath;
    slot->stamps = stamps;
    slot->bytes.assign(bytes, bytes + size);
  }

 private:
  static constexpr std::size_t kEntries = 4;
  static constexpr DWORD kMaxKeptBytes = 4u << 20;
  struct Entry {
    std::u16string path;
    Stamps stamps;
    std::vector<BYTE> bytes;
  };
  std::mutex lock_;
  std::vector<Entry> entries_;
  std::size_t next_ = 0;
};

// Made on first use and freed by ForgetKeptModelCacheFiles (the library's detach), so that
// the library's storage is as it was when it was loaded.
MadeOnFirstUse<KeptCacheFiles> g_kept;

KeptCacheFiles& Kept() { return g_kept.Get(); }

}  // namespace

void ForgetKeptModelCacheFiles() { g_kept.Take(); }

namespace {

// The cache file's path for a data-file path into `out`; false for a null path or a result
// longer than MAX_PATH - 1 characters.
[[nodiscard]] bool CacheNameInto(const WCHAR* dataFilePath, WCHAR (&out)[MAX_PATH]) {
  if (!dataFilePath) return false;
  std::size_t n = 0, dot = static_cast<std::size_t>(-1);
  for (; dataFilePath[n]; ++n) {
    if (n >= MAX_PATH) return false;
    if (dataFilePath[n] == u'.') dot = n;
  }
  const std::size_t stem = dot == static_cast<std::size_t>(-1) ? n : dot;
  const WCHAR tail[] = u".BCS";
  if (stem + 4 >= MAX_PATH) return false;
  std::memcpy(out, dataFilePath, stem * sizeof(WCHAR));
  std::memcpy(out + stem, tail, sizeof tail);
  return true;
}

}  // namespace

WCHAR* MakeModelCacheName(const WCHAR* dataFilePath) {
  WCHAR name[MAX_PATH];
  if (!CacheNameInto(dataFilePath, name)) return nullptr;
  const std::size_t bytes = (WideLength(name) + 1) * sizeof(WCHAR);
  auto* copy = static_cast<WCHAR*>(AllocMem(static_cast<DWORD>(bytes)));
  if (copy) std::memcpy(copy, name, bytes);
  return copy;
}

FILETIME ModelCacheTimeFor(const WIN32_FILE_ATTRIBUTE_DATA& dataFile) {
  const ULONGLONG size = (static_cast<ULONGLONG>(dataFile.nFileSizeHigh) << 32) | dataFile.nFileSizeLow;
  // 1 to 9,999,999 units of 100 ns: under a second later than the data file.
  const ULONGLONG later = 1 + (size * 2654435761ull) % 9999999ull;
  const ULONGLONG time =
      ((static_cast<ULONGLONG>(dataFile.ftLastWriteTime.dwHighDateTime) << 32) | dataFile.ftLastWriteTime.dwLowDateTime) +
      later;
  return FILETIME{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
}

void WriteModelCacheFileFor(const ModelImage* image, const WCHAR* dataFilePath,
                            const WIN32_FILE_ATTRIBUTE_DATA& dataFile) {
  if (!image || !dataFilePath) return;
  WCHAR* name = MakeModelCacheName(dataFilePath);
  if (!name) return;
  FileHandle file(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  FreeMem(name);
  if (!file.ok()) return;
  DWORD written = 0;
  if (!WriteFile(file.h, ImageBytes(image), ImageSize(image), &written, nullptr)) return;
  const FILETIME time = ModelCacheTimeFor(dataFile);
  DropAnswer(SetFileTime(file.h, nullptr, nullptr, &time),
             "a cache whose time could not be set is not taken as compiled from the data file: it is never read "
             "and is written again at the next build");
}

void WriteModelCacheFile(const ModelImage* image, const WCHAR* dataFilePath) {
  WIN32_FILE_ATTRIBUTE_DATA dataFile{};
  if (!dataFilePath || !GetFileAttributesExW(dataFilePath, GetFileExInfoStandard, &dataFile)) return;
  WriteModelCacheFileFor(image, dataFilePath, dataFile);
}

BYTE* ReadModelCacheFile(const WCHAR* dataFilePath, DWORD* size) {
  if (size) *size = 0;
  if (!dataFilePath || !size) return nullptr;
  WCHAR name[MAX_PATH];
  if (!CacheNameInto(dataFilePath, name)) return nullptr;
  // The copy until it is returned is freed also when keeping the bytes throws (the table of
  // kept files could not be made or grow).
  struct Blocks {
    BYTE* copy = nullptr;
    ~Blocks() { FreeMem(copy); }
  } blocks;
  Stamps before;
  const bool stamped = TakeStamps(dataFilePath, name, &before);
  if (stamped) {
    if (BYTE* kept = Kept().Copy(dataFilePath, before, size)) return kept;
  }
  BYTE*& copy = blocks.copy;
  {
    FileHandle data(OpenForRead(dataFilePath));
    FileHandle cache(OpenForRead(name));
    WIN32_FILE_ATTRIBUTE_DATA dataNow{};
    FILETIME cacheTime{};
    const bool fresh = data.ok() && cache.ok() && GetFileTime(data.h, nullptr, nullptr, &dataNow.ftLastWriteTime) &&
                       (dataNow.nFileSizeLow = GetFileSize(data.h, &dataNow.nFileSizeHigh)) != INVALID_FILE_SIZE &&
                       GetFileTime(cache.h, nullptr, nullptr, &cacheTime) && CompiledFrom(cacheTime, dataNow);
    DWORD high = 0;
    const DWORD length = fresh ? GetFileSize(cache.h, &high) : 0;
    if (fresh && high == 0 && length != INVALID_FILE_SIZE && length > kModelHeaderSize) {
      if (HANDLE mapping = CreateFileMappingW(cache.h, nullptr, PAGE_READONLY, 0, 0, nullptr)) {
        if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
          copy = CopyWithRoom(static_cast<const BYTE*>(view), length);
          if (copy) {
            if (LoadU32(copy + kHdrTotalSize) != length) {
              FreeMem(copy);
              copy = nullptr;
            } else {
              *size = length;
            }
          }
          UnmapViewOfFile(view);
        }
        CloseHandle(mapping);
      }
    }
  }
  // Kept only when neither file changed while it was read.
  Stamps after;
  if (copy && stamped && TakeStamps(dataFilePath, name, &after) && SameStamps(before, after))
    Kept().Keep(dataFilePath, before, copy, *size);
  BYTE* read = copy;
  copy = nullptr;
  return read;
}
