// The blocks that travel with the events the page extension modules answer (their numbers
// are in model/module_event_ids.h).
#pragma once

#include <cstdint>

#include "base/deliverable.h"
#include "win/types.h"

struct ControlRecord;
struct DriverContext;
struct PageRecord;
struct HWND__;

struct GreyStateEventBlock {
  ControlRecord* control;
  PageRecord* page;
  DWORD answered;
  DWORD grey;
  const void* option;
};
struct PreviewEventBlock {
  ControlRecord* control;
  std::int32_t width;
  std::int32_t height;
  void* deviceContext;
  void* rectangle;
  std::int32_t pictureIndex;
};
struct TrayFlagEventBlock {
  DWORD flags;
  DWORD query;   // 0-3
  WORD answer;
};
struct TrayReportedEventBlock {
  DWORD flags;
  DWORD tray;
  BYTE* reportedMask;
};
struct PageControlEventBlock {
  PageRecord* page;
  ControlRecord* control;
};
// error: set by a hook whose read or write of the copy failed (that call's error).
struct IniCopyEventBlock {
  const WCHAR* source;
  const WCHAR* destination;
  DWORD keepCount;
  DWORD error = 0;
};
struct BidiQueryEventBlock {
  HWND__* window;
  std::int32_t answer;
};
struct PageClosedEventBlock {
  PageRecord* page;
  ControlRecord* control;
  std::int32_t result;  // 1 OK, 2 Cancel
};
struct ControlValueEventBlock {
  ControlRecord* control;
  std::int32_t value;
};
struct SpinRangeEventBlock {
  ControlRecord* control;
  std::int32_t maximum;
  std::int32_t minimum;
  DWORD answered;
};
struct FollowUpEventBlock {
  PageRecord* page;
  const void* option;
  ControlRecord* control;  // the control whose option opened the page
  std::int32_t confirmed;
};
struct DensityPictureEventBlock {
  ControlRecord* control;
  DWORD pictureId;
  DWORD answer;
};
