#include "absent_paths.h"

#include "plat/paths.h"
#include "plat/wstr.h"
#include "win/errors.h"

namespace plat::absent {
namespace {

// Bounded: a process that asks for very many missing names starts the memo afresh.
constexpr std::size_t kMaxKeys = 1024;

// Only that the key was found missing is kept.
struct Missing {};

changes::UnchangedMemo<Missing, 1>& memo() {
  static auto* m = new changes::UnchangedMemo<Missing, 1>({changes::Store::Files}, kMaxKeys);  // used until the process ends
  return *m;
}

}  // namespace

std::u16string KeyOf(const WCHAR* winPath, char16_t tag) {
  std::u16string full;
  if (!winPath || FullWindowsPath(winPath, full) != ERROR_SUCCESS || full.empty()) return {};
  for (auto& c : full) c = FoldCase(c);
  full.push_back(u'|');
  full.push_back(tag);
  return full;
}

Marks Before() { return memo().Now(); }

bool Known(const std::u16string& key) {
  Missing missing;
  return !key.empty() && memo().Find(key, missing);
}

changes::Kept Note(const std::u16string& key, const Marks& before, const std::string& hostPath) {
  return key.empty() ? changes::Kept::No : memo().Keep(key, before, Missing{}, hostPath);
}

void NoteCreated() { changes::Bump(changes::Store::Files); }

}  // namespace plat::absent
