#include "model/job_merge_rule.h"

#include <string_view>
#include <type_traits>

#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/option_lookup.h"

namespace {

// A character no one sees in a name: a space, a tab or another control character. A byte of
// a double-byte character is never one (its trail byte lies above them), so that a narrow
// name is trimmed whole characters at a time.
[[nodiscard]] constexpr bool IsBlank(char32_t c) { return c <= 0x20 || c == 0x7F; }

template <typename Char>
std::basic_string_view<Char> Trimmed(std::basic_string_view<Char> text) {
  while (!text.empty() && IsBlank(static_cast<std::make_unsigned_t<Char>>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && IsBlank(static_cast<std::make_unsigned_t<Char>>(text.back()))) text.remove_suffix(1);
  return text;
}

// The field holds 65 bytes of ANSI text: at most as many characters.
constexpr int kNameChars = 130;

}  // namespace

bool MergesWithoutFile(DWORD method, bool fileNamed) { return method == kJobMergeMethod && !fileNamed; }

std::u16string_view StoredMergeName(std::u16string_view typed) { return Trimmed(typed); }
std::string_view StoredMergeName(std::string_view typed) { return Trimmed(typed); }

bool JobMergeLacksFile(DriverContext* context) {
  if (!context || ReadFieldRawById(context, fid::kdmPrnMethod) != kJobMergeMethod) return false;
  SettingField* field = FindFieldById(context, fid::kdmMergeFileName);
  WCHAR name[kNameChars] = {};
  if (field) GetFieldString(context, field, name, kNameChars);
  return MergesWithoutFile(kJobMergeMethod, !StoredMergeName(std::u16string_view(name)).empty());
}

bool MendJobMergeWithoutFile(DriverContext* context) {
  if (!JobMergeLacksFile(context)) return false;
  SettingField* method = nullptr;
  ReadFieldRawById(context, fid::kdmPrnMethod, &method);
  if (!method) return false;
  if (GetOptionForFeature(fid::kdmPrnMethod, context))
    SetFieldValue(context, method, GetOptionDefaultValue(fid::kdmPrnMethod, context));
  if (ReadFieldRaw(context, method) == kJobMergeMethod) WriteFieldRaw(context, method, 0);
  return true;
}
