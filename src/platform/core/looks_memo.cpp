#include "looks_memo.h"

#include "plat/system.h"

namespace plat::looks {
namespace {

// Bounded: a process that looks at very many paths starts the memo afresh.
constexpr std::size_t kMaxLooks = 512;

changes::UnchangedMemo<Look, 2>& memo() {
  static auto* m = new changes::UnchangedMemo<Look, 2>({changes::Store::Files, changes::Store::FileWrites},
                                                       kMaxLooks);  // used until the process ends
  return *m;
}

}  // namespace

Marks Current() { return memo().Now(); }

std::u16string PathKey(const std::u16string& fullPath) { return u"p|" + fullPath; }

std::u16string SearchKey(const std::u16string& fullFolder, const std::u16string& pattern) {
  return u"s|" + fullFolder + u"|" + pattern;
}

bool Remembered(const std::u16string& key, Look& out) { return memo().Find(key, out); }

changes::Kept Remember(const std::u16string& key, const Marks& before, const Look& look) {
  return memo().Keep(key, before, look, look.host);
}

}  // namespace plat::looks

namespace plat {

std::size_t FileLooksFromMemory() { return looks::memo().Answered(); }

}  // namespace plat
