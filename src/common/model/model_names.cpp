// Indexed name lookups into the shared dictionary.
#include "model/model_names.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "base/memory.h"
#include "base/page_records.h"
#include "fields/dictionary_pages.h"

namespace {

struct NameRef {
  const char* name;
  DWORD order;  // position in table order, so that equal names keep the first
  const void* row;
};

[[nodiscard]] bool Less(const NameRef& a, const NameRef& b) {
  const int c = std::strcmp(a.name, b.name);
  return c < 0 || (c == 0 && a.order < b.order);
}

// A sorted index of one or two name tables, built once (until FreeNameIndexes) from AllocMem
// blocks.
// When the block cannot be had, `refs` stays null and the lookups fall back to the
// dictionary's own linear search.
struct NameIndex {
  NameRef* refs;
  DWORD count;
};

const void* Lookup(const NameIndex& index, const char* name) {
  if (!name || !index.refs) return nullptr;
  const NameRef key{name, 0, nullptr};
  const NameRef* begin = index.refs;
  const NameRef* end = begin + index.count;
  const NameRef* it = std::lower_bound(begin, end, key, Less);
  if (it != end && std::strcmp(it->name, name) == 0) return it->row;
  return nullptr;
}

// The dictionary reads a table's count as a signed 16-bit number.
DWORD UsableCount(DWORD count) {
  const auto n = static_cast<std::int16_t>(count & 0xFFFFu);
  return n > 0 ? static_cast<DWORD>(n) : 0;
}

NameIndex BuildFeatureIndex() {
  const ControlNameTable* t = GetControlNameTable();
  NameIndex ix{nullptr, 0};
  if (!t || !t->count) return ix;
  ix.refs = static_cast<NameRef*>(AllocMem(t->count * static_cast<DWORD>(sizeof(NameRef))));
  if (!ix.refs) return ix;
  for (DWORD i = 0; i < t->count; ++i) {
    if (t->entries[i].name) ix.refs[ix.count++] = {t->entries[i].name, i, &t->entries[i]};
  }
  std::sort(ix.refs, ix.refs + ix.count, Less);
  return ix;
}

NameIndex BuildValueIndex() {
  const ValueNameTable* tables[] = {GetValueNameTable(), GetIdsTable()};
  DWORD total = 0;
  for (const ValueNameTable* t : tables) total += t ? UsableCount(t->count) : 0;
  NameIndex ix{nullptr, 0};
  if (!total) return ix;
  ix.refs = static_cast<NameRef*>(AllocMem(total * static_cast<DWORD>(sizeof(NameRef))));
  if (!ix.refs) return ix;
  DWORD order = 0;
  for (const ValueNameTable* t : tables) {
    const DWORD n = t ? UsableCount(t->count) : 0;
    for (DWORD i = 0; i < n; ++i, ++order) {
      if (t->entries[i].symbol) ix.refs[ix.count++] = {t->entries[i].symbol, order, &t->entries[i]};
    }
  }
  std::sort(ix.refs, ix.refs + ix.count, Less);
  return ix;
}

// An index built on first use and kept behind a pointer, so that FreeNameIndexes can give
// the library's storage back its first state. An index that cannot be had is an index
// without rows (the lookups then search the dictionary); it is built again at the next use.
class KeptIndex {
 public:
  const NameIndex& Get(NameIndex (*build)()) {
    if (const NameIndex* have = kept_.load(std::memory_order_acquire)) return *have;
    auto* made = static_cast<NameIndex*>(AllocMem(sizeof(NameIndex)));
    if (!made) return kNone;
    *made = build();
    if (!made->refs) {
      FreeMem(made);
      return kNone;
    }
    const NameIndex* expected = nullptr;
    if (kept_.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return *made;
    FreeMem(made->refs);  // another thread built it first
    FreeMem(made);
    return *expected;
  }
  void Free() {
    NameIndex* have = const_cast<NameIndex*>(kept_.exchange(nullptr));
    if (!have) return;
    FreeMem(have->refs);
    FreeMem(have);
  }

 private:
  static constexpr NameIndex kNone{nullptr, 0};
  std::atomic<const NameIndex*> kept_{nullptr};
};

KeptIndex g_featureIndex;
KeptIndex g_valueIndex;

const NameIndex& FeatureIndex() { return g_featureIndex.Get(BuildFeatureIndex); }
const NameIndex& ValueIndex() { return g_valueIndex.Get(BuildValueIndex); }

}  // namespace

void FreeNameIndexes() {
  g_featureIndex.Free();
  g_valueIndex.Free();
}

const ControlNameEntry* FindFeatureByName(const char* name) {
  const NameIndex& index = FeatureIndex();
  if (!index.refs) return FindNameEntryByName(name);
  return static_cast<const ControlNameEntry*>(Lookup(index, name));
}

bool FindValueIdByName(const char* name, WORD* valueId) {
  const NameIndex& index = ValueIndex();
  const auto* e = index.refs ? static_cast<const ValueNameEntry*>(Lookup(index, name)) : FindValueSymbolByName(name);
  if (!e) return false;
  *valueId = static_cast<WORD>(e->value & 0xFFFF);
  return true;
}

bool FindPageIdByName(const char* name, WORD* pageId) {
  const PageRecord* page = FindPageByName(nullptr, name);
  if (!page) return false;
  *pageId = page->pageId;
  return true;
}

bool FindControlIdByName(const char* name, WORD* controlId) {
  const ControlNameEntry* entry = FindFeatureByName(name);
  const PageTable* pages = GetBuiltInPageTable();
  if (!entry || !pages) return false;
  for (int p = 0; p < pages->count; ++p) {
    const PageRecord& page = pages->records[p];
    for (int i = 0; page.controls && i < page.controlCount; ++i) {
      if (page.controls[i].itemId == entry->itemId) {
        *controlId = page.controls[i].controlId;
        return true;
      }
    }
  }
  return false;
}

bool FindMessageIdByName(const char* name, WORD* messageId) {
  const MessageEntry* e = FindMessageEntryByName(nullptr, name);
  if (!e) return false;
  *messageId = e->messageId;
  return true;
}
