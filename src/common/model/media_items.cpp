// Custom media and locked-default items.
#include "model/media_items.h"

#include "field_ids.h"
#include "fields/field_access.h"
#include "model/paper_and_lock_bits.h"

namespace {

// Custom media values 1025-1040 number custom media 1-16; for example, 1027 is custom media 3,
// read from wdmCustomMedia1Quot + 2.
constexpr DWORD kCustomMediaFirst = 1025;  // DMMEDIA_CUSTOM1
constexpr DWORD kCustomMediaLast = 1040;   // DMMEDIA_CUSTOM16

// A custom media value's media type passes the test; other values give 0.
int CustomMediaIs(DriverContext* context, WORD mediaField, bool (*test)(DWORD)) {
  const DWORD m = ReadFieldRawById(context, mediaField);
  // Standard media values fall outside the range and always give 0, whatever the test would say.
  if (m < kCustomMediaFirst || m > kCustomMediaLast) return 0;
  return test(CustomMediaQuot(context, static_cast<int>(m - kCustomMediaFirst) + 1)) ? 1 : 0;
}

// Reads the saved value, not the current one, and gives 1 only while the defaults are locked.
int OnInLockedDefaults(DriverContext* context, WORD field) {
  return IsDefaultLocked(context) && ReadSavedRawById(context, field) != 0 ? 1 : 0;
}

}  // namespace

bool IsNotTwoSidedMedia(DWORD m) {
  return m == 258 || m == 264 || m == 262 || m == 257 || m == 293 || m == 2 || m == 276;
}

bool IsNotFromTrayMedia(DWORD m) { return m == 262 || m == 257 || m == 293 || m == 2 || m == 276; }

DWORD CustomMediaQuot(DriverContext* context, int n) {
  // Out of range gives 0, which neither media list holds, so such an item reads 0.
  if (n < 1 || n > 16) return 0;
  return ReadFieldRawById(context, static_cast<WORD>(fid::wdmCustomMedia1Quot + n - 1));
}

bool ComputeMediaItem(DriverContext* context, WORD id, DWORD* value) {
  // -1 marks an id this function does not compute. The check range maps id to custom media n; for
  // example, the fifth check id reads custom media 5.
  int result = -1;
  if (id >= fid::KPD_CustomMedia1QuotCheck && id <= fid::KPD_CustomMedia16QuotCheck)
    result = IsNotTwoSidedMedia(CustomMediaQuot(context, id - fid::KPD_CustomMedia1QuotCheck + 1)) ? 1 : 0;
  switch (id) {
    case fid::KPD_IllegalProtectDefMode:
      result = OnInLockedDefaults(context, fid::kdmFuncSelectCopyProtect);
      break;
    case fid::KPD_TonerSaveDefMode:
      result = OnInLockedDefaults(context, fid::kdmFuncSelectTonerSave);
      break;
    case fid::KPD_CustomMediaNotDuplex:
      result = CustomMediaIs(context, fid::kdmMediaType, IsNotTwoSidedMedia);
      break;
    case fid::KPD_CustomMediaNotTray:
      result = CustomMediaIs(context, fid::kdmMediaType, IsNotFromTrayMedia);
      break;
    case fid::KPD_CustomMediaNotCover:
      result = CustomMediaIs(context, fid::kdmCoverMediaType, IsNotTwoSidedMedia);
      break;
    default: break;
  }
  // On false, *value is left as it was. A null value still lets the caller learn that the id is a
  // media item.
  if (result < 0) return false;
  if (value) *value = static_cast<DWORD>(result);
  return true;
}
