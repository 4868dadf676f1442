// The private data of the chapter and the utility page extension modules.
#pragma once

#include <cstdint>

#include "context/module_loading.h"
#include "model/module_dispatch.h"

// The chapter module's private data: one pointer, its saved chapter list (a block freed
// with FreeMem).
struct ChapterModuleData {
  void* savedList;
};

// The utility module's private data: the real driver version while a version page shows
// the replacement one.
constexpr int kDriverVersionChars = 9;
struct UtilityModuleData {
  WCHAR realVersion[kDriverVersionChars];
  BYTE versionKept;
};
