/*
 * Merges the sections of `other` into `base` by parsing both as profile documents in the code page
 * that ResolveCodePage(0) gives and serializing the result; nullopt when adding fails.
 */
#include "plat/ini_text.h"

#include "plat/codepage.h"
#include "profile_doc.h"

namespace plat {
namespace {

bool IsUtf16(std::string_view text) {
  return text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'));
}

}  // namespace

std::optional<std::string> AddMissingIniSections(std::string_view base, std::string_view other) {
  // A text that starts with a UTF-16 byte-order mark is refused without being parsed.
  if (IsUtf16(base) || IsUtf16(other)) return std::nullopt;
  const UINT cp = ResolveCodePage(0);
  profile::Document joined = profile::Document::Parse(base, cp);
  if (!joined.AddSectionsOf(profile::Document::Parse(other, cp))) return std::nullopt;
  return joined.Serialize(cp);
}

}  // namespace plat
