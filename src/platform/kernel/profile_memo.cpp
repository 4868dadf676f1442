#include "profile_memo.h"

#include "plat/system.h"

namespace plat::profile {
namespace {

// Bounded: a process that reads very many INI files starts the memo afresh.
constexpr std::size_t kMaxDocuments = 64;

struct Entry {
  UINT cp = 0;
  std::shared_ptr<const Document> doc;
};

changes::UnchangedMemo<Entry, 3>& memo() {
  static auto* m = new changes::UnchangedMemo<Entry, 3>(
      {changes::Store::Files, changes::Store::FileWrites, changes::Store::Sharing},
      kMaxDocuments);  // used until the process ends
  return *m;
}

}  // namespace

ReadMarks CurrentReadMarks() { return memo().Now(); }

std::shared_ptr<const Document> RememberedDocument(const std::u16string& key, UINT cp) {
  Entry entry;
  if (key.empty() || !memo().Find(key, entry) || entry.cp != cp) return nullptr;
  return entry.doc;
}

void RememberDocument(const std::u16string& key, UINT cp, const ReadMarks& before, std::shared_ptr<const Document> doc) {
  if (key.empty() || !doc) return;
  memo().Keep(key, before, Entry{cp, std::move(doc)});
}

}  // namespace plat::profile

namespace plat {

std::size_t ProfileReadsFromMemory() { return profile::memo().Answered(); }

}  // namespace plat
