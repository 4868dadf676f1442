#include "base/ini_key_batch.h"

#include "base/dropped_answer.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"

namespace {

constexpr std::size_t kSectionChars = 260;

}  // namespace

IniKeyBatch::IniKeyBatch(const WCHAR* file, const WCHAR* section) : file_(file) {
  if (!section) {
    noSection_ = true;
    return;
  }
  for (std::size_t i = 0; i < kSectionChars && section[i]; ++i) section_.push_back(section[i]);
  SanitizeIniSection(section_.data());
}

bool IniKeyBatch::Add(const WCHAR* key, const WCHAR* value) {
  if (!key) {
    if (!error_) error_ = ERROR_INVALID_PARAMETER;
    return false;
  }
  try {
    Change change;
    change.key = key;
    change.remove = value == nullptr;
    if (value) {
      change.value = value;
      DropAnswer(SanitizeIniValue(change.value.data()),
                 "the answer only says whether there were breaks; the value is stored cleaned either way");
    }
    changes_.push_back(std::move(change));
    return true;
  } catch (...) {
    if (!error_) error_ = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
}

bool IniKeyBatch::OnlyRemovals() const {
  for (const Change& change : changes_)
    if (!change.remove) return false;
  return true;
}

BOOL IniKeyBatch::Commit() {
  BOOL result = FALSE;
  DWORD error = noSection_ ? ERROR_INVALID_PARAMETER : error_;
  try {
    ReadAnswer look = ReadAnswer::kValue;
    if (!error && !changes_.empty() && OnlyRemovals()) {
      look = LookAtFile(file_, nullptr);
      // A look that failed is not a file that is not there: the keys may still be in it.
      if (look == ReadAnswer::kFailed) error = GetLastError();
    }
    if (error) {
      result = FALSE;
    } else if (changes_.empty() || look == ReadAnswer::kNotThere) {
      // Nothing to write: no key, or only keys to remove from a file that is not there.
      result = TRUE;
    } else {
      std::vector<PROFILE_KEY_W> keys;
      keys.reserve(changes_.size());
      for (const Change& change : changes_)
        keys.push_back(PROFILE_KEY_W{change.key.c_str(), change.remove ? nullptr : change.value.c_str()});
      result = WritePrivateProfileKeysW(section_.c_str(), keys.data(), static_cast<DWORD>(keys.size()), file_);
    }
  } catch (...) {
    result = FALSE;
    error = ERROR_NOT_ENOUGH_MEMORY;
  }
  changes_.clear();
  error_ = ERROR_SUCCESS;
  // A key the batch could not keep fails the commit with that key's own error.
  if (error) SetLastError(error);
  return result;
}
