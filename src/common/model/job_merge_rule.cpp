#include "model/job_merge_rule.h"

#include <string>
#include <string_view>
#include <utility>

#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/option_lookup.h"
#include "win/kernel.h"

namespace {

// A control character (C0, DEL, C1): no one types it into a name, and no file name holds it.
[[nodiscard]] constexpr bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A character no one sees: a control character, a space of any width (the no-break space,
// the ideographic space of the double-byte code pages, the spaces of typography) or a
// character of no width (the soft hyphen, the joiners and marks of direction, the byte-order
// mark, the Hangul fillers).
[[nodiscard]] constexpr bool IsInvisible(char32_t c) {
  if (IsControl(c) || c == 0x20) return true;
  switch (c) {
    case 0x00A0: case 0x00AD: case 0x115F: case 0x1160: case 0x1680: case 0x180E: case 0x202F: case 0x205F:
    case 0x3000: case 0x3164: case 0xFEFF: case 0xFFA0:
      return true;
    default:
      return (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F);
  }
}

// Each character of a name, with its place in the text: a UTF-16 unit of a wide name; of a
// narrow one in the system code page, one byte or a lead byte with the byte after it, judged
// by what it is in that code page.
template <typename Each>
void EachCharacter(std::u16string_view typed, const Each& each) {
  for (std::size_t i = 0; i < typed.size(); ++i) each(i, std::size_t{1}, static_cast<char32_t>(typed[i]));
}
template <typename Each>
void EachCharacter(std::string_view typed, const Each& each) {
  for (std::size_t i = 0; i < typed.size();) {
    const auto byte = static_cast<BYTE>(typed[i]);
    const std::size_t length = byte >= 0x80 && IsDBCSLeadByte(byte) && i + 1 < typed.size() ? 2 : 1;
    char32_t c = byte;
    if (byte >= 0x80) {
      WCHAR wide[2] = {};
      const int n = MultiByteToWideChar(CP_ACP, 0, typed.data() + i, static_cast<int>(length), wide, 2);
      c = n == 1 ? wide[0] : 0xFFFD;  // bytes the code page does not map: a character all the same
    }
    each(i, length, c);
    i += length;
  }
}

// Where the visible part of a name lies: from its first visible character to the end of its
// last one (begin == end when it has none).
template <typename Char>
std::pair<std::size_t, std::size_t> VisiblePart(std::basic_string_view<Char> typed) {
  std::size_t begin = typed.size(), end = 0;
  EachCharacter(typed, [&](std::size_t at, std::size_t length, char32_t c) {
    if (IsInvisible(c)) return;
    if (begin > at) begin = at;
    end = at + length;
  });
  return begin < end ? std::make_pair(begin, end) : std::make_pair(std::size_t{0}, std::size_t{0});
}

// The rule: the visible part of the name without its control characters.
template <typename Char>
std::basic_string<Char> ByTheRule(std::basic_string_view<Char> typed) {
  const auto [begin, end] = VisiblePart(typed);
  const std::basic_string_view<Char> part = typed.substr(begin, end - begin);
  std::basic_string<Char> kept;
  EachCharacter(part, [&](std::size_t at, std::size_t length, char32_t c) {
    if (!IsControl(c)) kept.append(part.substr(at, length));
  });
  return kept;
}

// The field holds 65 bytes of ANSI text: at most as many characters.
constexpr int kNameChars = 130;

}  // namespace

bool MergesWithoutFile(DWORD method, bool fileNamed) { return method == kJobMergeMethod && !fileNamed; }

std::u16string StoredMergeName(std::u16string_view typed) { return ByTheRule(typed); }
std::string StoredMergeName(std::string_view typed) { return ByTheRule(typed); }

bool JobMergeLacksFile(DriverContext* context) {
  if (!context || ReadFieldRawById(context, fid::kdmPrnMethod) != kJobMergeMethod) return false;
  SettingField* field = FindFieldById(context, fid::kdmMergeFileName);
  WCHAR name[kNameChars] = {};
  if (field) GetFieldString(context, field, name, kNameChars);
  const auto [begin, end] = VisiblePart(std::u16string_view(name));
  return MergesWithoutFile(kJobMergeMethod, begin != end);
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
