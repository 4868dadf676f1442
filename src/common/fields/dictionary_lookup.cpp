// Lookups into the shared dictionary's name tables: first match in table order (by item id
// through an index built once, the rest row by row).
#include "fields/dictionary_lookup.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "base/driver_context.h"
#include "base/made_on_first_use.h"

namespace {

// The count's low 16 bits read as a signed number: at most 32767 entries.
int UsableCount(DWORD count) {
  const auto n = static_cast<std::int16_t>(count & 0xFFFFu);
  return n > 0 ? n : 0;
}

[[nodiscard]] bool SameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

const ValueNameEntry* FindValueIn(const ValueNameTable* table, WORD fieldId, DWORD value) {
  if (!table || !table->entries) return nullptr;
  const int n = UsableCount(table->count);
  for (int i = 0; i < n; ++i) {
    const ValueNameEntry& e = table->entries[i];
    if (e.fieldId == fieldId && (e.value & 0xFFFFu) == (value & 0xFFFFu)) return &e;
  }
  return nullptr;
}

const ValueNameEntry* FindSymbolIn(const ValueNameTable* table, const char* symbol) {
  if (!table || !table->entries || !symbol) return nullptr;
  const int n = UsableCount(table->count);
  for (int i = 0; i < n; ++i) {
    if (SameName(table->entries[i].symbol, symbol)) return &table->entries[i];
  }
  return nullptr;
}

const MessageTable* MessagesOf(DriverContext* context) {
  return context && context->messages ? context->messages : GetMessageTable();
}

// The first entry of each item id of the control-name table (the library's own constant
// data), built on the first lookup and freed by ForgetNameEntryIndex (the library's detach),
// so that the library's storage is as it was loaded once it is detached.
using NameEntryIndex = std::unordered_map<WORD, const ControlNameEntry*>;
MadeOnFirstUse<const NameEntryIndex> g_nameEntriesByItemId;

// The index, or null when it cannot be made (no memory for it): the lookup then reads the
// table row by row, with the same answer.
const NameEntryIndex* NameEntriesByItemId() noexcept {
  try {
    return &g_nameEntriesByItemId.Get([] {
      auto made = std::make_unique<NameEntryIndex>();
      const ControlNameTable* t = GetControlNameTable();
      for (DWORD i = 0; i < t->count; ++i) made->emplace(t->entries[i].itemId, &t->entries[i]);
      return std::unique_ptr<const NameEntryIndex>(std::move(made));
    });
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

const ControlNameEntry* FindNameEntryByKey(WORD itemId) {
  if (const NameEntryIndex* entries = NameEntriesByItemId()) {
    const auto it = entries->find(itemId);
    return it == entries->end() ? nullptr : it->second;
  }
  const ControlNameTable* t = GetControlNameTable();
  for (DWORD i = 0; i < t->count; ++i) {
    if (t->entries[i].itemId == itemId) return &t->entries[i];
  }
  return nullptr;
}

void ForgetNameEntryIndex() { g_nameEntriesByItemId.Take(); }

const ControlNameEntry* FindNameEntryByName(const char* name) {
  if (!name) return nullptr;
  const ControlNameTable* t = GetControlNameTable();
  for (DWORD i = 0; i < t->count; ++i) {
    if (SameName(t->entries[i].name, name)) return &t->entries[i];
  }
  return nullptr;
}

const ValueNameEntry* FindValueSymbol(WORD fieldId, DWORD value) {
  if (const ValueNameEntry* e = FindValueIn(GetValueNameTable(), fieldId, value)) return e;
  return FindValueIn(GetIdsTable(), fieldId, value);
}

const ValueNameEntry* FindValueSymbolByName(const char* symbol) {
  if (const ValueNameEntry* e = FindSymbolIn(GetValueNameTable(), symbol)) return e;
  return FindSymbolIn(GetIdsTable(), symbol);
}

WORD GetMessageCount(DriverContext* context) { return MessagesOf(context)->count; }

const MessageEntry* GetMessageEntry(DriverContext* context, int index) {
  const MessageTable* t = MessagesOf(context);
  // Callers keep the index below the count; an index outside it finds nothing.
  if (index < 0 || index >= t->count) return nullptr;
  return &t->entries[index];
}

const MessageEntry* FindMessageEntry(DriverContext* context, WORD messageId) {
  const MessageTable* t = MessagesOf(context);
  for (WORD i = 0; i < t->count; ++i) {
    if (t->entries[i].messageId == messageId) return &t->entries[i];
  }
  return nullptr;
}

const MessageEntry* FindMessageEntryByName(DriverContext* context, const char* name) {
  if (!name) return nullptr;
  const MessageTable* t = MessagesOf(context);
  for (WORD i = 0; i < t->count; ++i) {
    if (SameName(t->entries[i].name, name)) return &t->entries[i];
  }
  return nullptr;
}
