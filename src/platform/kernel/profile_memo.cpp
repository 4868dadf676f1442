#include "profile_memo.h"

#include <mutex>
#include <unordered_map>

#include "plat/system.h"

namespace plat::profile {
namespace {

// Bounded: a process that reads very many INI files starts the memo afresh.
constexpr std::size_t kMaxDocuments = 64;

struct Entry {
  UINT cp = 0;
  std::shared_ptr<const Document> doc;
};

struct Memo {
  std::mutex lock;
  ReadMarks marks{changes::kNeverRead, changes::kNeverRead, changes::kNeverRead};
  std::unordered_map<std::u16string, Entry> documents;
  std::size_t answered = 0;
};

Memo& memo() {
  static Memo* m = new Memo;  // used until the process ends
  return *m;
}

}  // namespace

ReadMarks CurrentReadMarks() {
  return ReadMarks{changes::Current(changes::Store::Files), changes::Current(changes::Store::FileWrites),
                   changes::Current(changes::Store::Sharing)};
}

std::shared_ptr<const Document> RememberedDocument(const std::u16string& key, UINT cp) {
  if (key.empty()) return nullptr;
  const ReadMarks now = CurrentReadMarks();
  Memo& m = memo();
  std::lock_guard<std::mutex> g(m.lock);
  if (!(m.marks == now)) {
    m.documents.clear();
    m.marks = now;
    return nullptr;
  }
  auto it = m.documents.find(key);
  if (it == m.documents.end() || it->second.cp != cp) return nullptr;
  ++m.answered;
  return it->second.doc;
}

void RememberDocument(const std::u16string& key, UINT cp, const ReadMarks& before, std::shared_ptr<const Document> doc) {
  if (key.empty() || !doc) return;
  Memo& m = memo();
  std::lock_guard<std::mutex> g(m.lock);
  if (!(m.marks == before)) {
    // The memo belongs to other marks: start afresh under the read's marks only when they
    // are the current ones (nothing changed during the read).
    if (!(before == CurrentReadMarks())) return;
    m.documents.clear();
    m.marks = before;
  }
  if (m.documents.size() >= kMaxDocuments) m.documents.clear();
  m.documents[key] = Entry{cp, std::move(doc)};
}

}  // namespace plat::profile

namespace plat {

std::size_t ProfileReadsFromMemory() {
  profile::Memo& m = profile::memo();
  std::lock_guard<std::mutex> g(m.lock);
  return m.answered;
}

}  // namespace plat
