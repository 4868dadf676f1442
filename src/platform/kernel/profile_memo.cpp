#include "profile_memo.h"

#include <atomic>

#include "plat/system.h"
#include "plat/wstr.h"

namespace plat::profile {
namespace {

// Bounded: a process that reads very many INI files starts the memo afresh.
constexpr std::size_t kMaxDocuments = 64;

using Kept = std::shared_ptr<const Document>;

std::atomic<std::size_t> g_answeredWithoutMemo{0};

changes::UnchangedMemo<Kept, 3>& memo() {
  static auto* m = new changes::UnchangedMemo<Kept, 3>(
      {changes::Store::Files, changes::Store::FileWrites, changes::Store::Sharing},
      kMaxDocuments);  // used until the process ends
  return *m;
}

// A document read in one code page is no answer for a read in another.
std::u16string KeyIn(const std::u16string& key, UINT cp) {
  return key + u'|' + FromUtf8(std::to_string(cp));
}

}  // namespace

ReadMarks CurrentReadMarks() { return memo().Now(); }

void CountAnsweredWithoutMemo() { g_answeredWithoutMemo.fetch_add(1, std::memory_order_relaxed); }

std::shared_ptr<const Document> RememberedDocument(const std::u16string& key, UINT cp) {
  Kept doc;
  if (key.empty() || !memo().Find(KeyIn(key, cp), doc)) return nullptr;
  return doc;
}

changes::Kept RememberDocument(const std::u16string& key, UINT cp, const ReadMarks& before,
                               std::shared_ptr<const Document> doc, const std::string& hostPath) {
  if (key.empty() || !doc) return changes::Kept::No;
  return memo().Keep(KeyIn(key, cp), before, std::move(doc), hostPath);
}

}  // namespace plat::profile

namespace plat {

std::size_t ProfileReadsFromMemory() {
  return profile::memo().Answered() + profile::g_answeredWithoutMemo.load(std::memory_order_relaxed);
}

}  // namespace plat
