#include "looks_memo.h"

#include <mutex>
#include <unordered_map>

#include "plat/system.h"

namespace plat::looks {
namespace {

// Bounded: a process that looks at very many paths starts the memo afresh.
constexpr std::size_t kMaxLooks = 512;

struct Memo {
  std::mutex lock;
  Marks marks{changes::kNeverRead, changes::kNeverRead};
  std::unordered_map<std::u16string, Look> looks;
  std::size_t answered = 0;
};

Memo& memo() {
  static Memo* m = new Memo;  // used until the process ends
  return *m;
}

}  // namespace

Marks Current() { return Marks{changes::Current(changes::Store::Files), changes::Current(changes::Store::FileWrites)}; }

std::u16string PathKey(const std::u16string& fullPath) { return u"p|" + fullPath; }

std::u16string SearchKey(const std::u16string& fullFolder, const std::u16string& pattern) {
  return u"s|" + fullFolder + u"|" + pattern;
}

bool Remembered(const std::u16string& key, Look& out) {
  const Marks now = Current();
  Memo& m = memo();
  std::lock_guard<std::mutex> g(m.lock);
  if (!(m.marks == now)) {
    m.looks.clear();
    m.marks = now;
    return false;
  }
  auto it = m.looks.find(key);
  if (it == m.looks.end()) return false;
  out = it->second;
  ++m.answered;
  return true;
}

void Remember(const std::u16string& key, const Marks& before, const Look& look) {
  Memo& m = memo();
  std::lock_guard<std::mutex> g(m.lock);
  if (!(m.marks == before)) {
    // The memo belongs to other marks: start afresh under the look's marks only when they
    // are the current ones (nothing changed during the look).
    if (!(before == Current())) return;
    m.looks.clear();
    m.marks = before;
  }
  if (m.looks.size() >= kMaxLooks) m.looks.clear();
  m.looks[key] = look;
}

}  // namespace plat::looks

namespace plat {

std::size_t FileLooksFromMemory() {
  looks::Memo& m = looks::memo();
  std::lock_guard<std::mutex> g(m.lock);
  return m.answered;
}

}  // namespace plat
