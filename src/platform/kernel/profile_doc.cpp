#include "profile_doc.h"

#include <unordered_set>

#include "plat/codepage.h"
#include "plat/wstr.h"

namespace plat::profile {
namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f'; }

std::u16string Trim(std::u16string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

void AppendUtf16(std::string& out, std::u16string_view s) {
  for (char16_t c : s) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
}

bool EndsWithEol(const std::string& raw, Encoding enc) {
  if (enc == Encoding::Utf16) return raw.size() >= 2 && raw[raw.size() - 2] == '\n' && raw.back() == '\0';
  return !raw.empty() && raw.back() == '\n';
}

}  // namespace

Line ParseLine(std::u16string text) {
  Line line;
  line.text = std::move(text);
  std::u16string s = Trim(line.text);
  if (s.empty()) {
    line.kind = LineKind::Blank;
  } else if (s[0] == u'[') {
    std::size_t close = s.find(u']', 1);
    if (close == std::u16string::npos) {
      // Not a header: kept in the file, never a key.
      line.kind = LineKind::Comment;
    } else {
      line.kind = LineKind::Section;
      line.name = Trim(std::u16string_view(s).substr(1, close - 1));
    }
  } else if (s[0] == u';') {
    line.kind = LineKind::Comment;
  } else {
    line.kind = LineKind::Entry;
    std::size_t eq = s.find(u'=');
    if (eq == std::u16string::npos) {
      line.name = s;
    } else {
      line.name = Trim(std::u16string_view(s).substr(0, eq));
      line.value = Trim(std::u16string_view(s).substr(eq + 1));
      line.hasValue = true;
    }
  }
  return line;
}

Document Document::Parse(std::string_view bytes, UINT codePage) {
  Document doc;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    doc.encoding_ = Encoding::Utf16;
    std::size_t i = 2;
    while (i < bytes.size()) {
      std::size_t start = i;
      std::u16string text;
      bool eol = false;
      bool overlong = false;
      while (i + 1 < bytes.size()) {
        char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8));
        i += 2;
        if (c == u'\n') {
          eol = true;
          break;
        }
        if (overlong) continue;
        text.push_back(c);
        // One unit more than a line may hold (the CR of the line end may follow).
        if (text.size() > kMaxLineChars + 1) overlong = true;
      }
      if (!eol && i < bytes.size()) i = bytes.size();  // an odd last byte stays with the last line
      if (!text.empty() && text.back() == u'\r') text.pop_back();
      Line line;
      if (overlong || text.size() > kMaxLineChars)
        line.kind = LineKind::Overlong;
      else
        line = ParseLine(std::move(text));
      line.raw.assign(bytes.substr(start, i - start));
      doc.lines_.push_back(std::move(line));
    }
    doc.Reindex();
    return doc;
  }
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t nl = bytes.find('\n', i);
    std::size_t end = nl == std::string_view::npos ? bytes.size() : nl + 1;
    std::string_view content = bytes.substr(i, (nl == std::string_view::npos ? bytes.size() : nl) - i);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    Line line;
    // A character takes at most two bytes: a longer line is not converted at all.
    std::u16string text;
    if (content.size() <= 2 * kMaxLineChars) text = AnsiToWide(content, codePage);
    if (content.size() > 2 * kMaxLineChars || text.size() > kMaxLineChars)
      line.kind = LineKind::Overlong;
    else
      line = ParseLine(std::move(text));
    line.raw.assign(bytes.substr(i, end - i));
    doc.lines_.push_back(std::move(line));
    i = end;
  }
  doc.Reindex();
  return doc;
}

std::string Document::Serialize(UINT codePage) const {
  std::string out;
  if (encoding_ == Encoding::Utf16) out.append("\xFF\xFE", 2);
  for (const Line& line : lines_) {
    if (!line.raw.empty()) {
      out += line.raw;
    } else if (encoding_ == Encoding::Utf16) {
      AppendUtf16(out, line.text);
      AppendUtf16(out, u"\r\n");
    } else {
      out += WideToAnsi(line.text, codePage);
      out += "\r\n";
    }
  }
  return out;
}

void Document::Reindex() {
  index_.clear();
  SectionIndex* current = nullptr;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == LineKind::Section) {
      auto [it, added] = index_.try_emplace(UpperCase(line.name));
      // Only the first section of a name is ever found; the keys of a later one are not.
      current = added ? &it->second : nullptr;
      if (current) current->header = i;
    } else if (line.kind == LineKind::Entry && current) {
      current->keys.try_emplace(UpperCase(line.name), i);
    }
  }
}

const Document::SectionIndex* Document::Indexed(std::u16string_view section) const {
  auto it = index_.find(UpperCase(section));
  return it == index_.end() ? nullptr : &it->second;
}

std::size_t Document::FindSection(std::u16string_view section) const {
  const SectionIndex* s = Indexed(section);
  return s ? s->header : npos;
}

std::size_t Document::SectionEnd(std::size_t h) const {
  std::size_t j = h + 1;
  while (j < lines_.size() && lines_[j].kind != LineKind::Section) ++j;
  return j;
}

std::size_t Document::FindKey(std::size_t h, std::u16string_view key) const {
  const SectionIndex* s = Indexed(lines_[h].name);
  if (!s || s->header != h) return npos;
  auto it = s->keys.find(UpperCase(key));
  return it == s->keys.end() ? npos : it->second;
}

std::vector<std::u16string> Document::SectionNames() const {
  std::vector<std::u16string> names;
  std::unordered_set<std::u16string> seen;
  for (const Line& line : lines_)
    if (line.kind == LineKind::Section && seen.insert(UpperCase(line.name)).second) names.push_back(line.name);
  return names;
}

bool Document::HasSection(std::u16string_view section) const { return Indexed(section) != nullptr; }

std::vector<std::u16string> Document::KeyNames(std::u16string_view section) const {
  std::vector<std::u16string> keys;
  std::size_t h = FindSection(section);
  if (h == npos) return keys;
  std::size_t end = SectionEnd(h);
  for (std::size_t j = h + 1; j < end; ++j)
    if (lines_[j].kind == LineKind::Entry && lines_[j].hasValue) keys.push_back(lines_[j].name);
  return keys;
}

std::vector<std::u16string> Document::SectionLines(std::u16string_view section) const {
  std::vector<std::u16string> out;
  std::size_t h = FindSection(section);
  if (h == npos) return out;
  std::size_t end = SectionEnd(h);
  for (std::size_t j = h + 1; j < end; ++j) {
    const Line& line = lines_[j];
    if (line.kind == LineKind::Entry)
      out.push_back(line.hasValue ? line.name + u"=" + line.value : line.name);
    else if (line.kind == LineKind::Comment)
      out.push_back(Trim(line.text));
  }
  return out;
}

std::optional<std::u16string> Document::Value(std::u16string_view section, std::u16string_view key) const {
  // The section's entry of the index holds its keys: the section's name is folded once.
  const SectionIndex* s = Indexed(section);
  if (!s) return std::nullopt;
  auto it = s->keys.find(UpperCase(key));
  if (it == s->keys.end() || !lines_[it->second].hasValue) return std::nullopt;
  return lines_[it->second].value;
}

void Document::Insert(std::size_t at, Line line) {
  if (at > 0) {
    Line& prev = lines_[at - 1];
    if (!prev.raw.empty() && !EndsWithEol(prev.raw, encoding_)) {
      if (encoding_ == Encoding::Utf16)
        AppendUtf16(prev.raw, u"\r\n");
      else
        prev.raw += "\r\n";
    }
  }
  line.raw.clear();
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  changed_ = true;
}

void Document::AppendSection(std::u16string_view section) {
  Insert(lines_.size(), ParseLine(u"[" + std::u16string(section) + u"]"));
}

bool Document::SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  std::size_t h = FindSection(section);
  if (h == npos && section.size() + 2 > kMaxLineChars) return false;
  std::size_t k = h == npos ? npos : FindKey(h, key);
  std::u16string text = (k != npos ? lines_[k].name : std::u16string(key)) + u"=" + std::u16string(value);
  if (text.size() > kMaxLineChars) return false;
  if (k != npos) {
    if (text == lines_[k].text) return true;
    // The key keeps its name: the index stays as it is.
    lines_[k] = ParseLine(std::move(text));
    changed_ = true;
    return true;
  }
  const bool newSection = h == npos;
  if (newSection) {
    AppendSection(section);
    h = lines_.size() - 1;
  }
  // A new key goes after the section's last non-blank line.
  std::size_t at = SectionEnd(h);
  while (at > h + 1 && lines_[at - 1].kind == LineKind::Blank) --at;
  Insert(at, ParseLine(std::move(text)));
  if (newSection || lines_[at].kind != LineKind::Entry) {
    Reindex();
    return true;
  }
  // A key line in the indexed section: the lines from it on moved down by one, and the
  // key is found here unless an earlier line of the section has its name.
  for (auto& [name, indexed] : index_) {
    if (indexed.header >= at) ++indexed.header;
    for (auto& [key, line] : indexed.keys)
      if (line >= at) ++line;
  }
  index_[UpperCase(lines_[h].name)].keys.try_emplace(UpperCase(lines_[at].name), at);
  return true;
}

void Document::DeleteKey(std::u16string_view section, std::u16string_view key) {
  std::size_t h = FindSection(section);
  if (h == npos) return;
  std::size_t k = FindKey(h, key);
  if (k == npos) return;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
  changed_ = true;
  Reindex();
}

void Document::DeleteSection(std::u16string_view section) {
  for (std::size_t h = FindSection(section); h != npos; h = FindSection(section)) {
    std::size_t end = SectionEnd(h);
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(h), lines_.begin() + static_cast<std::ptrdiff_t>(end));
    changed_ = true;
    Reindex();
  }
}

void Document::Splice(std::size_t from, std::size_t to, std::vector<Line> added, std::size_t header) {
  const std::size_t count = added.size();
  std::vector<Line> out;
  out.reserve(lines_.size() - (to - from) + added.size());
  // A line that ended the file without a line end gets one when a line follows it.
  auto push = [&](Line&& line) {
    if (!out.empty()) {
      Line& prev = out.back();
      if (!prev.raw.empty() && !EndsWithEol(prev.raw, encoding_)) {
        if (encoding_ == Encoding::Utf16)
          AppendUtf16(prev.raw, u"\r\n");
        else
          prev.raw += "\r\n";
      }
    }
    out.push_back(std::move(line));
  };
  for (std::size_t i = 0; i < from; ++i) out.push_back(std::move(lines_[i]));
  for (Line& line : added) push(std::move(line));
  for (std::size_t i = to; i < lines_.size(); ++i) {
    if (i == to) push(std::move(lines_[i]));
    else out.push_back(std::move(lines_[i]));
  }
  lines_ = std::move(out);
  changed_ = true;
  const SectionIndex* own = header == npos ? nullptr : Indexed(lines_[header].name);
  if (!own || own->header != header) {
    Reindex();
    return;
  }
  // The section's own keys are indexed again; every line after the splice moved by the same
  // distance, and a section before it has all its lines before it.
  for (auto& [name, indexed] : index_) {
    if (indexed.header == header) {
      indexed.keys.clear();
      for (std::size_t i = from; i < from + count; ++i)
        if (lines_[i].kind == LineKind::Entry) indexed.keys.try_emplace(UpperCase(lines_[i].name), i);
    } else if (indexed.header >= to) {
      indexed.header = indexed.header + from + count - to;
      for (auto& [key, line] : indexed.keys) line = line + from + count - to;
    }
  }
}

bool Document::ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& content) {
  if (section.size() + 2 > kMaxLineChars) return false;
  for (const auto& text : content)
    if (text.size() > kMaxLineChars) return false;
  std::size_t h = FindSection(section);
  if (h == npos) {
    AppendSection(section);
    h = lines_.size() - 1;
  }
  // Blank lines that separate the section from the next one stay.
  std::size_t end = SectionEnd(h);
  while (end > h + 1 && lines_[end - 1].kind == LineKind::Blank) --end;
  std::vector<Line> added;
  added.reserve(content.size());
  bool headers = false;
  for (const auto& text : content) {
    added.push_back(ParseLine(text));
    headers = headers || added.back().kind == LineKind::Section;
  }
  // A line of the content that is a section header starts a section of its own.
  Splice(h + 1, end, std::move(added), headers ? npos : h);
  return true;
}

bool Document::AddSectionsOf(const Document& other) {
  if (other.encoding_ != encoding_) return false;
  std::vector<Line> added;
  bool taken = false;
  for (const Line& line : other.lines_) {
    if (line.kind == LineKind::Section) taken = !HasSection(line.name);
    if (taken) added.push_back(line);
  }
  if (!added.empty()) Splice(lines_.size(), lines_.size(), std::move(added), npos);
  return true;
}

bool Document::SetValues(std::u16string_view section, const std::vector<KeyChange>& changes) {
  std::size_t h = FindSection(section);
  if (h == npos) {
    bool sets = false;
    for (const KeyChange& change : changes) sets = sets || change.value.has_value();
    if (!sets) return true;  // removals from a missing section
    if (section.size() + 2 > kMaxLineChars) return false;
  }
  const std::size_t first = h == npos ? lines_.size() : h + 1;
  const std::size_t n = h == npos ? 0 : SectionEnd(h) - first;

  // Slots 0..n-1 are the section's lines, n and up the lines added. Each key (folded) has
  // the slots of its lines in order: the first is the one a write finds.
  struct Slot {
    std::optional<std::u16string> text;  // a changed line's text
    bool removed = false;
  };
  struct Added {
    std::u16string text;
    bool live = true;
  };
  std::vector<Slot> slots(n);
  std::vector<Added> added;
  // The slot a write of a key finds: the section's index answers until a key's first line is
  // removed or added; `moved` holds those keys (npos: none left). After a removal the next
  // line of the same key is found through `nextSame`, built at the first removal.
  const SectionIndex* indexed = h == npos ? nullptr : Indexed(lines_[h].name);
  std::unordered_map<std::u16string, std::size_t> moved;
  std::vector<std::size_t> nextSame;
  auto findSlot = [&](const std::u16string& folded) -> std::size_t {
    auto m = moved.find(folded);
    if (m != moved.end()) return m->second;
    if (!indexed) return npos;
    auto k = indexed->keys.find(folded);
    return k == indexed->keys.end() ? npos : k->second - first;
  };
  auto nextOf = [&](std::size_t j) {
    if (nextSame.empty()) {
      nextSame.assign(n, npos);
      std::unordered_map<std::u16string, std::size_t> later;
      for (std::size_t i = n; i-- > 0;) {
        const Line& line = lines_[first + i];
        if (line.kind != LineKind::Entry) continue;
        auto [it, fresh] = later.try_emplace(UpperCase(line.name), i);
        if (!fresh) {
          nextSame[i] = it->second;
          it->second = i;
        }
      }
    }
    return nextSame[j];
  };
  // New lines go after the section's last non-blank line: before slot `anchor`. Lines after
  // the anchor are blank or removed; it moves only while no added line is live.
  std::size_t anchor = n;
  std::size_t liveAdded = 0;
  bool changed = false;
  for (const KeyChange& change : changes) {
    const std::u16string folded = UpperCase(change.key);
    const std::size_t at = findSlot(folded);
    const bool found = at != npos;
    if (!change.value) {
      if (!found) continue;
      if (at < n) {
        slots[at].removed = true;
        moved[folded] = nextOf(at);
      } else {
        added[at - n].live = false;
        --liveAdded;
        moved[folded] = npos;  // a key is added only when the section has no line of it
      }
      changed = true;
      continue;
    }
    if (found) {
      const bool isAdded = at >= n;
      // The line keeps its name as the file spells it.
      std::u16string name = isAdded ? ParseLine(added[at - n].text).name : lines_[first + at].name;
      std::u16string text = std::move(name) + u"=" + *change.value;
      if (text.size() > kMaxLineChars) return false;
      const std::u16string& current =
          isAdded ? added[at - n].text : (slots[at].text ? *slots[at].text : lines_[first + at].text);
      if (text == current) continue;
      if (isAdded)
        added[at - n].text = std::move(text);
      else
        slots[at].text = std::move(text);
      changed = true;
      continue;
    }
    std::u16string text = change.key + u"=" + *change.value;
    if (text.size() > kMaxLineChars) return false;
    const Line parsed = ParseLine(text);
    if (parsed.kind != LineKind::Entry) return false;  // a key that would not read back as one
    if (liveAdded == 0) {
      // No added line is live: the section's last non-blank line may lie further up now.
      while (anchor > 0 && (slots[anchor - 1].removed || lines_[first + anchor - 1].kind == LineKind::Blank))
        --anchor;
    }
    moved[UpperCase(parsed.name)] = n + added.size();
    added.push_back(Added{std::move(text), true});
    ++liveAdded;
    changed = true;
  }
  if (!changed) return true;
  if (h != npos && liveAdded == 0) {
    bool removed = false;
    for (const Slot& slot : slots) removed = removed || slot.removed;
    if (!removed) {
      // Values changed in place: every line keeps its name, the index stays as it is.
      for (std::size_t j = 0; j < n; ++j)
        if (slots[j].text) lines_[first + j] = ParseLine(std::move(*slots[j].text));
      changed_ = true;
      return true;
    }
  }
  std::vector<Line> sectionLines;
  sectionLines.reserve(n + liveAdded + 1);
  if (h == npos) sectionLines.push_back(ParseLine(u"[" + std::u16string(section) + u"]"));
  auto addNew = [&] {
    for (Added& a : added)
      if (a.live) sectionLines.push_back(ParseLine(std::move(a.text)));
  };
  for (std::size_t j = 0; j < n; ++j) {
    if (j == anchor) addNew();
    if (slots[j].removed) continue;
    if (slots[j].text)
      sectionLines.push_back(ParseLine(std::move(*slots[j].text)));
    else
      sectionLines.push_back(std::move(lines_[first + j]));
  }
  if (anchor == n) addNew();
  Splice(first, first + n, std::move(sectionLines), h);
  return true;
}

}  // namespace plat::profile
