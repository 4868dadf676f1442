// The cache file of a model image: its name beside the data file, writing it and reading it
// back. The file holds the image block byte for byte (the total size in its header is the
// file's length).
#pragma once

#include "model/model_image.h"
#include "win/files.h"

// The cache file's path for a data-file path: the text after the last '.' replaced by
// "BCS", or ".BCS" appended when the path has no '.'. A fresh block the caller frees with
// FreeMem; null for a null path, a result longer than 259 characters or short memory.
WCHAR* MakeModelCacheName(const WCHAR* dataFilePath);

// Which data file a cache was compiled from. The cache's bytes are the image and nothing
// else, so the cache file's last-write time carries it: the data file's last-write time as
// it was read, moved on by less than a second by an amount the data file's size gives. So a
// cache is never older than its data file, and serves a data file only while that file's
// last-write time and size are the ones it was compiled from: one written over and given
// back an older time (a restore that keeps file times) is compiled again.
FILETIME ModelCacheTimeFor(const WIN32_FILE_ATTRIBUTE_DATA& dataFile);

// Creates or truncates the cache file (no sharing), writes the image's total size in bytes
// and gives the file the time ModelCacheTimeFor tells for the data file as it is now.
// Failures are ignored: a partial file is rejected at the next read by its length, one
// whose time could not be set by its time.
void WriteModelCacheFile(const ModelImage* image, const WCHAR* dataFilePath);
// The same for the data file as `dataFile` shows it (taken before it was read).
void WriteModelCacheFileFor(const ModelImage* image, const WCHAR* dataFilePath,
                            const WIN32_FILE_ATTRIBUTE_DATA& dataFile);

// The cache file's bytes when both the data file and the cache file open, the cache's
// last-write time is the one ModelCacheTimeFor tells for the data file's last-write time
// and size (all readable), and its length is above 7996 and equals the total size of its
// header; else null. The copy is not checked further (AdoptModelImageCopy does that); its
// block has zero-filled room behind the bytes for the finished image, so that
// AdoptModelImageCopy finishes it there. The caller frees it with FreeMem.
BYTE* ReadModelCacheFile(const WCHAR* dataFilePath, DWORD* size);

// Forgets the cache files kept in memory since they were read (the library's detach calls
// it, when no other thread can be reading one).
void ForgetKeptModelCacheFiles();
