// A numbered list of one INI section ("<prefix>1=...", "<prefix>2=..."), read with one read
// of the section instead of one read per entry: a package may list many thousands of files,
// and each single read looks through the whole section.
#pragma once

#include <string>
#include <unordered_map>

#include "win/types.h"

class IniNumberedList {
 public:
  // The section's name is taken as ReadIniString takes it (cut to 260 characters, '[' and
  // ']' replaced). Key names compare without regard to case; of two keys with one name the
  // first counts, as for ReadIniString. A file or section that is not there holds no entry;
  // a file that could not be read is told apart (Ok).
  IniNumberedList(const WCHAR* file, const WCHAR* section, const WCHAR* prefix);

  // True when the section was read (or is not there); false, with the read's own error as
  // the last error, when it could not be read: the list then holds no entry, and nothing is
  // to be decided from it.
  [[nodiscard]] bool Ok() const;
  // Entry n as ReadIniString gives it: quotes around the value dropped, at most size - 1
  // characters and a NUL; an empty text when the entry is missing. FALSE, with the buffer
  // empty and the read's own error as the last error, when the entry could not be read (a
  // list that is not Ok, or an entry read on its own that failed).
  [[nodiscard]] BOOL Get(DWORD n, WCHAR* buffer, DWORD size) const;
  // The highest number the section holds: a list stops there, whatever count it claims.
  DWORD Last() const { return last_; }

 private:
  const WCHAR* file_;
  std::u16string section_;
  std::u16string prefix_;
  std::unordered_map<DWORD, std::u16string> values_;
  DWORD last_ = 0;
  bool whole_ = false;  // false: the section could not be read whole; entries are read one by one
  DWORD error_ = 0;     // the failed read's error; 0 when the list is Ok
};
