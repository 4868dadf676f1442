// The user's colour profiles: ICC files with a display name, kept in the per-printer INI
// under the language code of the settings ("CmmCount", "CmmDefault", "CmmMax" and the
// sections "ColorMatching<i><code>" with "kdmColorMatchingMode" = name and
// "wdmColorProfilePath" = path). A colour-matching field names profile i by the stored value
// 200 + i. The profile being shown or edited is the context's profileName/profilePath.
#pragma once

#include <cstdint>

#include "stored/module_services.h"
#include "win/types.h"

struct DriverContext;

constexpr int kMaxProfiles = 16;
constexpr DWORD kFirstProfileValue = 200;
constexpr int kProfileTextChars = 261;

int GetProfileCount(DriverContext* context);
// "CmmCount" := count; false with the write's error.
[[nodiscard]] bool SetProfileCount(DriverContext* context, int count);
// "CmmDefault", 4 when missing.
int GetProfileDefaultCount(DriverContext* context);
// "CmmMax", 16 when missing, never above the 16 values a colour-matching field can name.
int GetProfileMax(DriverContext* context);

// "CmmCount" and "CmmMax" (each held to 0..the most profiles) told apart from a read that
// failed: false with the read's error. What a profile is added or removed by reads them so.
[[nodiscard]] bool ReadProfileCount(DriverContext* context, int* count);
[[nodiscard]] bool ReadProfileMax(DriverContext* context, int* max);
// Name and path of profile i into the shown texts (empty for i < 0; i >= "CmmCount" shows
// profile 0). False with the read's error when the count or a text could not be read: the
// shown texts are then empty and marked as not the profile's, and a store of them is refused
// with that error until a profile is shown again.
[[nodiscard]] bool ShowProfile(DriverContext* context, int i);
// ShowProfile for a page or a built-in function: a profile that could not be read is said in a
// box naming the per-printer INI and the read's error (the other deliverables show none).
void ShowProfileInControls(DriverContext* context, int i);
// The shown texts as profile i, for 0 <= i < "CmmCount", in one write: true when stored or
// when i names no profile; false with the failing read's or write's error, the profile as it
// was, and with the shown texts' read error when they are not the profile's (ShowProfile).
[[nodiscard]] bool StoreProfile(DriverContext* context, int i);

// What adding or deleting a profile came to. kFailed leaves the list as it was (the last error
// the failing read's or write's); kNone changes nothing (no per-printer INI, no such profile),
// nor does kFull (a list already holding "CmmMax" profiles).
enum class ProfileChange { kDone, kNone, kFull, kFailed };
// The shown texts as a new last profile, while "CmmCount" < "CmmMax": the entry is written
// before the count, so the count never names an entry that was not stored.
ProfileChange AddProfile(DriverContext* context);
// Removes profile i (0 <= i < "CmmCount"): later profiles move down, the last section's keys
// stay in the file; kNone for any other i. *left (when given) is the count afterwards.
ProfileChange DeleteProfile(DriverContext* context, int i, int* left = nullptr);

int ProfileIndexOfValue(DriverContext* context, DWORD value);
int ProfileIndexOfField(DriverContext* context, WORD fieldId);
// The profile the colour-matching combo's field names; -1 without the combo.
int SelectedProfileIndex(DriverContext* context);
// The same by the value alone (value - 200 for the 16 values a field can name, else -1),
// without reading the count: what stores or deletes the profile reads the count itself,
// checked, so that a count that could not be read is a failure and not "no profile".
int ProfileSlotOfValue(DWORD value);
int ProfileSlotOfField(DriverContext* context, WORD fieldId);
int SelectedProfileSlot(DriverContext* context);
// Profile i, or for an i outside the list the colour-matching combo's first entry; false,
// with the read's error and nothing selected, when the count (read for an i of 0 or more)
// could not be read.
[[nodiscard]] bool SelectProfile(DriverContext* context, int i);

// The ICC header check of a profile file: output-device class, RGB connection space and the
// expected colour module and manufacturer. A path of 260 characters or more is refused.
int IsValidProfileFile(const WCHAR* path);

// The colour-matching field that kdmAdjustMode and kdmAdjustObject make current; 0 for none.
WORD CurrentColorMatchingField(DriverContext* context);
// Remembers the current colour-matching field's value (put back when a user-quality page is
// cancelled).
void SaveColorMatchingState(DriverContext* context);

// The path shown by the profile file edit into out (n characters); its length.
int GetShownProfilePath(DriverContext* context, WCHAR* out, int n);
// The path the profile file edit shows (cut to the shown text's size).
void SetShownProfilePath(DriverContext* context, const WCHAR* path);

// The rule items the profile list answers for the user-quality module (wdmJudgeHookUcf20
// and on); 0 for any other id.
std::int32_t ComputeProfileJudgeHook(DriverContext* context, WORD id);
