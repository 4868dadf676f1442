// Loading a printer's model image once per process: the process-wide image list, the cache
// file rules and the build.
#pragma once

#include "model/model_image.h"
#include "win/files.h"

struct DriverContext;

// One node of the process-wide list.
struct ModelImageListNode {
  ModelImageListNode* next;
  DWORD inUse;          // 1; 0 once its file changed (no longer found, see LoadModelImage)
  ModelImage* image;    // owned
  WCHAR key[8];         // the 8 characters before the path's last 4
  WCHAR* wholePath;     // for a path of 11 characters or fewer: the whole path, else null
  WCHAR* source;        // the data file the image was read from (owned)
  WIN32_FILE_ATTRIBUTE_DATA sourceStamp;  // that file as it was before it was read
  // A change notification of the data file's folder, quiet while nothing in the root
  // changed since the file was last found unchanged (INVALID_HANDLE_VALUE: none could be
  // had, and every look asks the file's stamp).
  HANDLE sourceWatch;
  DWORD holds;  // the contexts that carry the image (LoadModelImage, ReleaseModelImage)
};

struct ModelImageList {
  DWORD count;
  ModelImageListNode* first;
  ModelImageListNode* last;
};

// The printer's image: from the process list, from the cache file beside the data file, or
// parsed and built (writing a fresh cache when the versions allow). Runs under the driver
// mutex (skipped for a context created without the mutex flag). Null without a data file or
// when the model description cannot be parsed.
//
// A listed image serves only while the file it was read from is the same file, unchanged:
// once it was written, replaced or removed, its node is no longer found (inUse 0) and the
// image is read again as a fresh process would read it. The old image stays with the list
// while a context carries it, and is freed once none does. Whether the file changed is
// told by a change notification while nothing changed in the root, else by its stamp.
//
// Each image returned is held for the caller until ReleaseModelImage.
const ModelImage* LoadModelImage(DriverContext* context);

// Gives back a hold LoadModelImage gave: an image no longer served whose last hold goes is
// freed. Null, or an image not listed (the list was freed), is ignored.
void ReleaseModelImage(const ModelImage* image);

// The image is listed and still served: its file has not changed since it was read. True for
// null (a context without a model depends on no file).
[[nodiscard]] bool IsModelImageCurrent(const ModelImage* image);

// Frees every image and node of the list and empties it (process detach).
void FreeLoadedModelImages();

// The list, for tests and the benchmark.
const ModelImageList* GetModelImageList();
// The image a data-file path is served now (as LoadModelImage would find it listed), or null.
const ModelImage* FindLoadedModelImage(const WCHAR* dataFilePath);
