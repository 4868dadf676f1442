/*
 * Builds and searches a module's resource table. ResId turns a caller's type or name pointer into
 * either a 16-bit id or an upper-case string. ResourceTable keeps entries in the order added, with
 * an index from a combined type-and-name key to their positions. Add refuses a repeated type, name
 * and language. Find needs an exact language, while FindDefault falls back through the user's
 * language, neutral, the same primary language, the system language and English (United States).
 * BuildStringBlock lays out the sixteen-slot string blocks that FindString walks.
 */
#include <algorithm>

#include "plat/rc_script.h"
#include "plat/system.h"
#include "plat/wstr.h"

namespace plat {

// Upper-casing here makes string names compare without regard to case everywhere.
ResId ResId::Str(std::u16string_view s) { return ResId{false, 0, UpperCase(s)}; }

bool ResId::FromPointer(LPCWSTR p, ResId& out) {
  if (!p) return false;
  const auto bits = reinterpret_cast<std::uintptr_t>(p);
  // A pointer with nothing above its low 16 bits is an integer id made with MAKEINTRESOURCE, not a
  // string.
  if ((bits >> 16) == 0) {
    out = Int(static_cast<WORD>(bits));
    return true;
  }
  // A "#" followed by digits is an integer id written as text, so "#42" gives Int(42). An empty
  // "#", any non-digit, or a value above 65535 keeps the whole text as a string name.
  if (p[0] == u'#') {
    std::uint32_t v = 0;
    std::size_t i = 1;
    for (; p[i]; ++i) {
      if (p[i] < u'0' || p[i] > u'9') break;
      v = v * 10 + static_cast<std::uint32_t>(p[i] - u'0');
      if (v > 0xFFFF) break;
    }
    if (i > 1 && !p[i]) {
      out = Int(static_cast<WORD>(v));
      return true;
    }
  }
  out = Str(View(p));
  return true;
}

namespace {

// One text for a type and a name: each id as "#" and its number or as its (upper-case)
// name, the two parts apart by a NUL. Two ids may share a text (a name "#" and one
// character): the entries found under it are compared whole.
std::u16string KeyOf(const ResId& type, const ResId& name) {
  // For example, type 6 with name "ABC" gives "#", the character 6, NUL, then "ABC", NUL.
  std::u16string key;
  for (const ResId* id : {&type, &name}) {
    if (id->isInt) {
      key += u'#';
      key += static_cast<char16_t>(id->id);
    } else {
      key += id->name;
    }
    key += u'\0';
  }
  return key;
}

}  // namespace

bool ResourceTable::Add(ResourceEntry entry) {
  // A repeated type, name and language is refused, and the table is left as it was.
  if (Find(entry.type, entry.name, entry.language)) return false;
  auto& named = byName_[KeyOf(entry.type, entry.name)];
  // Reserving first means that a failed allocation throws before entries_ grows. The push_back of
  // the index cannot then fail, so the index and the entries stay in step.
  named.reserve(named.size() + 1);
  entries_.push_back(std::move(entry));
  // Positions are stored rather than pointers, since entries_ may reallocate as it grows.
  named.push_back(entries_.size() - 1);
  return true;
}

const std::vector<std::size_t>* ResourceTable::Named(const ResId& type, const ResId& name) const {
  const auto it = byName_.find(KeyOf(type, name));
  return it == byName_.end() ? nullptr : &it->second;
}

const ResourceEntry* ResourceTable::Find(const ResId& type, const ResId& name, LANGID lang) const {
  if (const auto* named = Named(type, name))
    for (std::size_t i : *named) {
      const ResourceEntry& e = entries_[i];
      // Type and name are compared again because two different ids can share one key.
      if (e.language == lang && e.type == type && e.name == name) return &e;
    }
  return nullptr;
}

const ResourceEntry* ResourceTable::FindDefault(const ResId& type, const ResId& name) const {
  std::vector<const ResourceEntry*> candidates;
  if (const auto* named = Named(type, name))
    for (std::size_t i : *named)
      if (entries_[i].type == type && entries_[i].name == name) candidates.push_back(&entries_[i]);
  if (candidates.empty()) return nullptr;
  const auto& m = Machine();
  // The low 16 bits of an LCID are its LANGID.
  const LANGID user = static_cast<LANGID>(m.userLcid & 0xFFFF);
  const LANGID system = static_cast<LANGID>(m.systemLcid & 0xFFFF);
  auto exact = [&](LANGID l) -> const ResourceEntry* {
    for (auto* e : candidates)
      if (e->language == l) return e;
    return nullptr;
  };
  if (auto* e = exact(user)) return e;
  if (auto* e = exact(0)) return e;
  // This matches the same primary language with any sublanguage. For example, a user at 0x0809
  // matches an entry in 0x0409, because both have 0x009 in the low ten bits.
  for (auto* e : candidates)
    if ((e->language & 0x3FF) == (user & 0x3FF)) return e;
  if (auto* e = exact(system)) return e;
  if (auto* e = exact(0x0409)) return e;
  // With no language match at all, the entry added first wins.
  return candidates.front();
}

// HRSRC values are entry addresses, so ownership is checked by comparing addresses in a linear
// scan.
bool ResourceTable::Owns(const void* entry) const {
  for (const auto& e : entries_)
    if (&e == entry) return true;
  return false;
}

// Block blockIndex holds ids blockIndex*16 to blockIndex*16+15; for example, block 2 holds 32 to
// 47. Each missing id is written as a zero-length slot, so every string keeps its position.
std::vector<BYTE> BuildStringBlock(const std::map<WORD, std::u16string>& strings, WORD blockIndex) {
  std::vector<BYTE> out;
  for (unsigned i = 0; i < 16; ++i) {
    const unsigned id = static_cast<unsigned>(blockIndex) * 16 + i;
    std::u16string_view text;
    // Block indexes of 4096 and above give ids past 0xFFFF, and all their slots stay empty.
    if (id <= 0xFFFF) {
      auto it = strings.find(static_cast<WORD>(id));
      if (it != strings.end()) text = it->second;
    }
    // The count is 16 bits, so longer text is cut to 65535 units.
    if (text.size() > 0xFFFF) text = text.substr(0, 0xFFFF);
    const WORD len = static_cast<WORD>(text.size());
    out.push_back(static_cast<BYTE>(len & 0xFF));
    out.push_back(static_cast<BYTE>(len >> 8));
    for (WCHAR c : text) {
      out.push_back(static_cast<BYTE>(c & 0xFF));
      out.push_back(static_cast<BYTE>(c >> 8));
    }
  }
  return out;
}

}  // namespace plat
