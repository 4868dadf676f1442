// The text of one INI file as the profile API sees it: a list of lines, each kept with
// its original bytes so that a rewrite leaves every untouched line exactly as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "win/types.h"

namespace plat::profile {

enum class Encoding { Ansi, Utf16 };

// Longest line the profile calls read or write, in characters: a longer line in a file is
// kept as it is but is neither a section nor a key (a read of it answers the default), and
// a write that would make one is refused.
constexpr std::size_t kMaxLineChars = 65535;

// Overlong: a line longer than kMaxLineChars (its text is not kept, only its bytes).
enum class LineKind { Blank, Comment, Section, Entry, Overlong };

struct Line {
  LineKind kind = LineKind::Blank;
  std::u16string text;   // the line without its end (CR LF)
  std::u16string name;   // section name or key, blanks trimmed
  std::u16string value;  // entry value, blanks trimmed (quotes kept)
  bool hasValue = false; // an entry line with '='
  std::string raw;       // original bytes with the line end; empty once changed
};

class Document {
 public:
  // Parses file bytes. An empty input is an empty document in the ANSI code page.
  static Document Parse(std::string_view bytes, UINT codePage);
  // The file bytes: unchanged lines as they were read, changed and new ones encoded
  // in the document's encoding and ended with CR LF.
  std::string Serialize(UINT codePage) const;

  Encoding encoding() const { return encoding_; }
  bool changed() const { return changed_; }
  // Takes the document as the file's current content (a copy of a kept document is edited).
  void ClearChanged() { changed_ = false; }

  // Reading.
  std::vector<std::u16string> SectionNames() const;
  bool HasSection(std::u16string_view section) const;
  // Keys of a section in file order: lines with '=' (comments and lines without '='
  // are not keys).
  std::vector<std::u16string> KeyNames(std::u16string_view section) const;
  // The lines of a section as the section reader returns them: "key=value" for entries,
  // the text of other non-blank lines.
  std::vector<std::u16string> SectionLines(std::u16string_view section) const;
  // The value of a key (trimmed, enclosing quotes kept); nullopt when the section or the
  // key is missing or the key line has no '='.
  std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;

  // Changing. A line over kMaxLineChars is not made: SetValue and ReplaceSection answer
  // false and leave the document as it was.
  bool SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  void DeleteKey(std::u16string_view section, std::u16string_view key);
  void DeleteSection(std::u16string_view section);
  // Replaces the section's content by the given lines (the section is added when missing).
  bool ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& lines);
  // Sets keys of a section (a null value removes the key) and leaves the document as
  // SetValue and DeleteKey for each in turn would, in time linear in the document; every
  // other line stays as it was. False, the document unchanged, when a line would be too long.
  struct KeyChange {
    std::u16string key;
    std::optional<std::u16string> value;
  };
  bool SetValues(std::u16string_view section, const std::vector<KeyChange>& changes);
  // Adds at the end every section of `other` whose name this document does not hold, each of
  // its lines with its bytes as `other` held them (the lines before `other`'s first section
  // belong to none and are not added): each added section reads here as it read there. False,
  // the document unchanged, when the two documents are not in one encoding.
  bool AddSectionsOf(const Document& other);

 private:
  // Index of the first header line of the section; npos when missing.
  std::size_t FindSection(std::u16string_view section) const;
  // One past the last line of the section that starts at header index h.
  std::size_t SectionEnd(std::size_t h) const;
  std::size_t FindKey(std::size_t h, std::u16string_view key) const;
  void Insert(std::size_t at, Line line);
  // Replaces lines [from, to) by `added` in one move of the lines after them and ends the line
  // before the new ones when it had no line end. `header`: the header line of the indexed
  // section whose whole content [from, to) is (its keys are indexed again and the index of
  // the lines after it moves), or npos when the lines added hold a header (the index is
  // rebuilt).
  void Splice(std::size_t from, std::size_t to, std::vector<Line> added, std::size_t header);
  void AppendSection(std::u16string_view section);
  // Rebuilds the index after lines were added or removed.
  void Reindex();

  // Where the first section of each name (folded) starts, and the first entry of each key
  // (folded) in that section.
  struct SectionIndex {
    std::size_t header = 0;
    std::unordered_map<std::u16string, std::size_t> keys;
  };
  const SectionIndex* Indexed(std::u16string_view section) const;

  Encoding encoding_ = Encoding::Ansi;
  std::vector<Line> lines_;
  std::unordered_map<std::u16string, SectionIndex> index_;
  bool changed_ = false;
};

// Classifies the text of one line.
Line ParseLine(std::u16string text);

}  // namespace plat::profile
