// The process-wide list of model images and the load of a printer's image.
//
// A path's key is the 8 characters before its last 4 (compared as raw bytes), so that two
// printers whose data files differ only in directory or extension share one image. A path
// of 11 characters or fewer has no such key; its image is listed under its whole path
// instead, so that it is freed with the list and a second load of that path does not build
// (and lose) another image.
//
// The list's links and marks are also guarded by a lock of its own, so that a check of an
// image (IsModelImageCurrent) may run beside a load on another thread.
#include "model/model_load.h"

#include <cstring>
#include <mutex>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/file_ops.h"
#include "base/file_times.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "fields/product_record.h"
#include "model/driver_locks.h"
#include "model/model_cache_file.h"
#include "model/model_image_build.h"
#include "model/model_reader.h"
#include "model/statement_dispatch.h"
#include "win/kernel.h"
#include "win/notify.h"
#include "win/sync.h"

namespace {

ModelImageList g_images{};

// Constant-initialised and back to its first bytes whenever it is free, so that the library's
// storage is as it was loaded once the list is freed (library_start.cpp).
std::mutex g_listLock;

std::mutex& ListLock() { return g_listLock; }

[[nodiscard]] bool SameWhole(const WCHAR* a, const WCHAR* b) {
  const std::size_t n = WideLength(a);
  return n == WideLength(b) && std::memcmp(a, b, n * sizeof(WCHAR)) == 0;
}

// The stamp of a file as GetFileAttributesExW shows it; false when it cannot be looked at.
[[nodiscard]] bool StampOf(const WCHAR* path, WIN32_FILE_ATTRIBUTE_DATA* out) {
  *out = WIN32_FILE_ATTRIBUTE_DATA{};
  return path && GetFileAttributesExW(path, GetFileExInfoStandard, out);
}

// The node's file is the one its image was read from, unchanged.
[[nodiscard]] bool SourceUnchanged(const ModelImageListNode* node) {
  WIN32_FILE_ATTRIBUTE_DATA now;
  return StampOf(node->source, &now) && SameFileStamp(now, node->sourceStamp);
}

// The node's image is still served: told without a look at the file while the notification
// of its folder is quiet (nothing in the root changed since the file was last found as it
// was read). Once it fired it is reset before the file is looked at, so that a change made
// after the look fires it again; a node whose file changed is served no more (inUse 0).
// Under the list lock.
[[nodiscard]] bool SourceCurrent(ModelImageListNode* node) {
  if (!node->inUse) return false;
  if (node->sourceWatch != INVALID_HANDLE_VALUE) {
    if (WaitForSingleObject(node->sourceWatch, 0) == WAIT_TIMEOUT) return true;
    FindNextChangeNotification(node->sourceWatch);
  }
  if (SourceUnchanged(node)) return true;
  node->inUse = 0;
  return false;
}

// A notification of the changes in the folder that holds the file, or INVALID_HANDLE_VALUE.
HANDLE WatchSourceFolder(const WCHAR* path) {
  const std::size_t n = WideLength(path);
  if (n == 0 || n > MAX_PATH) return INVALID_HANDLE_VALUE;
  WCHAR folder[MAX_PATH + 1] = {};
  std::memcpy(folder, path, n * sizeof(WCHAR));
  std::size_t cut = n;
  while (cut > 0 && folder[cut - 1] != u'\\') --cut;
  if (cut == 0) return INVALID_HANDLE_VALUE;
  // "C:\" keeps its separator.
  folder[cut == 3 && folder[1] == u':' ? cut : cut - 1] = 0;
  return FindFirstChangeNotificationW(folder, FALSE,
                                      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                          FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                          FILE_NOTIFY_CHANGE_LAST_WRITE);
}

// The listed node (inUse) of the path, or null. Under the list lock.
ModelImageListNode* Find(const WCHAR* path) {
  const std::size_t n = WideLength(path);
  for (ModelImageListNode* node = g_images.first; node; node = node->next) {
    if (!node->inUse) continue;
    if (n > 11) {
      if (!node->wholePath && std::memcmp(node->key, path + n - 12, sizeof node->key) == 0) return node;
    } else if (node->wholePath && SameWhole(node->wholePath, path)) {
      return node;
    }
  }
  return nullptr;
}

void FreeNode(ModelImageListNode* node) {
  if (node->sourceWatch != INVALID_HANDLE_VALUE && node->sourceWatch) FindCloseChangeNotification(node->sourceWatch);
  FreeMem(node->wholePath);
  FreeMem(node->source);
  FreeMem(node);
}

// Frees every image that is no longer served and that no context holds. Under the list lock.
void FreeUnheld() {
  ModelImageListNode* before = nullptr;
  for (ModelImageListNode* node = g_images.first; node;) {
    ModelImageListNode* next = node->next;
    if (node->inUse || node->holds) {
      before = node;
    } else {
      if (before) before->next = next;
      else g_images.first = next;
      if (g_images.last == node) g_images.last = before;
      --g_images.count;
      FreeMem(node->image);
      FreeNode(node);
    }
    node = next;
  }
}

// False when memory is short (the caller frees the image and closes the watch). `stamp`:
// the file before it was read; `watch`: the notification of its folder, taken before the
// stamp (the node owns it once listed).
[[nodiscard]] bool Append(ModelImage* image, const WCHAR* path, const WIN32_FILE_ATTRIBUTE_DATA& stamp, HANDLE watch) {
  auto* node = static_cast<ModelImageListNode*>(AllocMem(sizeof(ModelImageListNode)));
  if (!node) return false;
  node->sourceWatch = INVALID_HANDLE_VALUE;
  const std::size_t n = WideLength(path);
  node->source = static_cast<WCHAR*>(AllocMem(static_cast<DWORD>((n + 1) * sizeof(WCHAR))));
  if (!node->source) {
    FreeNode(node);
    return false;
  }
  std::memcpy(node->source, path, n * sizeof(WCHAR));
  node->sourceStamp = stamp;
  if (n > 11) {
    std::memcpy(node->key, path + n - 12, sizeof node->key);
  } else {
    node->wholePath = static_cast<WCHAR*>(AllocMem(static_cast<DWORD>((n + 1) * sizeof(WCHAR))));
    if (!node->wholePath) {
      FreeNode(node);
      return false;
    }
    std::memcpy(node->wholePath, path, n * sizeof(WCHAR));
  }
  node->inUse = 1;
  node->image = image;
  node->holds = 1;  // the caller's
  node->sourceWatch = watch;
  std::lock_guard<std::mutex> g(ListLock());
  if (g_images.last) g_images.last->next = node;
  else g_images.first = node;
  g_images.last = node;
  ++g_images.count;
  // The images its file had before, that no context holds any more, go now.
  FreeUnheld();
  return true;
}

const WCHAR* DriverVersion(const DriverContext* context) {
  const ProductRecord* product = context && context->product ? context->product : GetProductRecord();
  const WCHAR* v = GetProductString(product->driverVersionString);
  return v ? v : u"";
}

ModelImage* LoadUnlisted(DriverContext* context, const WCHAR* path) {
  DWORD size = 0;
  bool mayWrite = true;
  if (BYTE* cached = ReadModelCacheFile(path, &size)) {
    WCHAR dataVersion[16] = {};
    ReadFileVersion(path, dataVersion);
    dataVersion[15] = 0;
    mayWrite = lstrcmpiW(DriverVersion(context), dataVersion) == 0;
    WCHAR cachedVersion[16];
    ImageFileVersion(reinterpret_cast<const ModelImage*>(cached), cachedVersion);
    if (mayWrite && lstrcmpiW(cachedVersion, dataVersion) == 0) {
      // A cache that fails the check is rebuilt below (and replaced, as writing is allowed).
      if (ModelImage* image = AdoptModelImageCopy(cached, size)) return image;
    } else {
      FreeMem(cached);
      WCHAR* name = MakeModelCacheName(path);
      DropAnswer(DeleteFileForce(name), "a stale cache left is checked at the next load and never taken for this data file's image");
      FreeMem(name);
    }
  } else if (WCHAR* name = MakeModelCacheName(path)) {
    // No cache compiled from the data file as it is. One beside a data file of another
    // version than the driver's goes all the same.
    if (GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES) {
      WCHAR dataVersion[16] = {};
      ReadFileVersion(path, dataVersion);
      dataVersion[15] = 0;
      if (lstrcmpiW(DriverVersion(context), dataVersion) != 0) DropAnswer(DeleteFileForce(name), "a stale cache left is checked at the next load and never taken for this data file's image");
    }
    FreeMem(name);
  }
  return BuildModelImage(context, path, mayWrite);
}

}  // namespace

const ModelImage* LoadModelImage(DriverContext* context) {
  if (!context) return nullptr;
  DriverMutexLock lock(context);
  const ModelImage* result = nullptr;
  if (WCHAR* path = GetDataFilePath(context->hPrinter)) {
    {
      std::lock_guard<std::mutex> g(ListLock());
      // A node whose file changed is read again below, as a fresh process would.
      if (ModelImageListNode* node = Find(path); node && SourceCurrent(node)) {
        result = node->image;
        ++node->holds;
      }
    }
    if (!result) {
      // The notification is taken before the stamp, and the stamp before the file is read,
      // so that a change made while it is read fires the one and shows in the other at
      // the next look.
      // Closed here unless a node took it, also when the load throws.
      struct WatchHold {
        HANDLE h;
        ~WatchHold() {
          if (h != INVALID_HANDLE_VALUE) FindCloseChangeNotification(h);
        }
      } watch{WatchSourceFolder(path)};
      WIN32_FILE_ATTRIBUTE_DATA stamp;
      DropAnswer(StampOf(path, &stamp), "a stamp that could not be taken is all zeros, which no file's stamp equals: "
                                        "the image is read again at the next look");
      if (ModelImage* image = LoadUnlisted(context, path)) {
        if (Append(image, path, stamp, watch.h)) {
          result = image;
          watch.h = INVALID_HANDLE_VALUE;
        } else {
          FreeMem(image);
        }
      }
    }
    FreeMem(path);
  }
  return result;
}

bool IsModelImageCurrent(const ModelImage* image) {
  if (!image) return true;
  std::lock_guard<std::mutex> g(ListLock());
  for (ModelImageListNode* node = g_images.first; node; node = node->next)
    if (node->image == image) return SourceCurrent(node);
  return false;
}

void ReleaseModelImage(const ModelImage* image) {
  if (!image) return;
  std::lock_guard<std::mutex> g(ListLock());
  for (ModelImageListNode* node = g_images.first; node; node = node->next) {
    if (node->image != image) continue;
    if (node->holds) --node->holds;
    if (!node->inUse && !node->holds) FreeUnheld();
    return;
  }
}

void FreeLoadedModelImages() {
  std::lock_guard<std::mutex> g(ListLock());
  ModelImageListNode* node = g_images.first;
  while (node) {
    ModelImageListNode* next = node->next;
    FreeMem(node->image);
    FreeNode(node);
    node = next;
  }
  g_images = ModelImageList{};
}

const ModelImageList* GetModelImageList() { return &g_images; }

const ModelImage* FindLoadedModelImage(const WCHAR* dataFilePath) {
  if (!dataFilePath) return nullptr;
  std::lock_guard<std::mutex> g(ListLock());
  ModelImageListNode* node = Find(dataFilePath);
  return node && SourceCurrent(node) ? node->image : nullptr;
}
