// Many keys of one section of one INI file written with one write of the file.
//
// Commit hands the keys to WritePrivateProfileKeysW: the file afterwards is the one a write
// of each key alone would leave, in the order added (a key already there keeps its line and
// the spelling of its name, a new key goes after the section's last line, a null value
// removes the key), and every other line of the file, of the section too, stays byte for
// byte. The batch is saved whole or not at all: the file is replaced atomically, and a
// commit that fails leaves it as it was.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

class IniKeyBatch {
 public:
  // section as WriteIniString takes it (cut to 260 characters, '[' and ']' replaced); the
  // file name is kept by pointer and must stay valid until the last commit.
  IniKeyBatch(const WCHAR* file, const WCHAR* section);
  IniKeyBatch(const IniKeyBatch&) = delete;
  IniKeyBatch& operator=(const IniKeyBatch&) = delete;

  const WCHAR* File() const { return file_; }
  // Sets a key (its value's line breaks become spaces, as WriteIniString writes them); a
  // null value removes it. False when the key cannot be kept (a null key, out of memory):
  // the commit then fails with that error.
  [[nodiscard]] bool Add(const WCHAR* key, const WCHAR* value);
  // Writes the keys added since the last commit: TRUE when all were written (and when there
  // were none, or only keys to remove from a file that does not exist); FALSE with the file unchanged otherwise, the last error the failing step's
  // (ERROR_NOT_ENOUGH_MEMORY for a key that could not be kept, ERROR_INVALID_PARAMETER for a
  // null section or key, the write's own error).
  [[nodiscard]] BOOL Commit();

 private:
  [[nodiscard]] bool OnlyRemovals() const;

  struct Change {
    std::u16string key;
    std::u16string value;
    bool remove = false;
  };
  const WCHAR* file_;
  std::u16string section_;
  std::vector<Change> changes_;
  bool noSection_ = false;
  DWORD error_ = 0;  // why a section or key could not be kept; the commit fails with it
};
