/*
 * Answers the two-way library's calls from a script held in process memory. Install copies the
 * Script under a lock and registers Initialize under both init export names; Initialize then fills
 * the caller's function table with this file's calls. Each call takes its own copy of the script
 * through Current, so an Install between calls changes only the calls after it. Every handle these
 * calls hand out is the address of g_session: the start and sub-query calls give back the handle
 * they were passed. A failing call sets the script's error as the last error.
 */
#include "bidi_stand_in.h"

#include <cstring>
#include <mutex>

#include "outside/bidi_abi.h"
#include "plat/builtin_modules.h"
#include "win/kernel.h"

namespace bidistandin {

namespace {

std::mutex g_lock;
Script g_script;
int g_session;  // the handle the open answers (its address)

// Copied under the lock, so one call always works on one whole script even while Install replaces
// it.
Script Current() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_script;
}

BOOL Fail(const Script& s) {
  SetLastError(s.error);
  return FALSE;
}

BOOL WINAPI Open(const WCHAR* printer, HANDLE* handle, DWORD* ok) {
  const Script s = Current();
  // Null arguments fail the same way as a scripted failure, with the script's error.
  if (!printer || !handle || !ok || s.failOpen) return Fail(s);
  *handle = &g_session;
  *ok = s.okZero ? 0 : 1;
  return TRUE;
}

BOOL WINAPI Close(HANDLE) { return TRUE; }

BOOL WINAPI StartQuery(HANDLE handle, HANDLE* query, DWORD, DWORD* reserved) {
  const Script s = Current();
  if (!handle || !query || s.failStart) return Fail(s);
  *query = handle;
  if (reserved) *reserved = 0;
  return TRUE;
}

BOOL WINAPI OpenSubQuery(HANDLE handle, HANDLE* sub, DWORD, DWORD) {
  const Script s = Current();
  if (!handle || !sub || s.failSubQuery) return Fail(s);
  *sub = handle;
  return TRUE;
}

BOOL WINAPI GetModelName(HANDLE handle, DWORD, WCHAR* buffer, DWORD characters) {
  const Script s = Current();
  if (!handle || !buffer || characters == 0 || s.failModel) return Fail(s);
  std::memset(buffer, 0, characters * sizeof(WCHAR));
  // No room is kept for a NUL: a 5-character model in a 3-character buffer leaves 3 characters and
  // no terminator.
  const std::size_t n = s.model.size() < characters ? s.model.size() : characters;
  std::memcpy(buffer, s.model.data(), n * sizeof(WCHAR));
  return TRUE;
}

BOOL WINAPI Unused() { return FALSE; }

// The read of an answer: at most size bytes written; the count and size it reports.
LONG Read(const Answer& a, void* buffer, DWORD size, DWORD* needed, bool entries) {
  // Example: 10 data bytes into an 8-byte buffer write 8; with the defaults the reported size is 8
  // and an entries read answers 8 / 4 = 2.
  const DWORD written = static_cast<DWORD>(a.data.size() < size ? a.data.size() : size);
  if (written) std::memcpy(buffer, a.data.data(), written);
  *needed = a.reported == kReportWritten ? written : a.reported;
  if (a.count != kCountWritten) return a.count;
  return entries ? static_cast<LONG>(written / sizeof(DWORD)) : 1;
}

LONG WINAPI GetItem(HANDLE query, DWORD kind, void* buffer, DWORD size, DWORD* needed) {
  const Script s = Current();
  // Answers -1 without setting the last error.
  if (!query || !needed) return -1;
  const auto found = s.items.find(kind);
  // An unscripted kind is a success with size 0 and count 0.
  if (found == s.items.end()) {
    *needed = 0;
    return 0;
  }
  const Answer& a = found->second;
  // A null buffer is the size query.
  if (!buffer) {
    if (a.failSize) {
      Fail(s);
      return -1;
    }
    *needed = a.sizeFromData ? static_cast<DWORD>(a.data.size()) : a.needed;
    return 0;
  }
  if (a.failRead) {
    Fail(s);
    return -1;
  }
  // System-version and custom-name reads are single answers: count 1 unless the script gives one.
  return Read(a, buffer, size, needed, kind != kBidiKindSystemVersion && kind != kBidiKindCustomNames);
}

BOOL WINAPI GetSubItem(HANDLE sub, DWORD, DWORD item, void* buffer, DWORD size, DWORD* needed) {
  const Script s = Current();
  if (!sub || !needed) return FALSE;
  const auto found = s.subItems.find(item);
  if (found == s.subItems.end()) {
    *needed = 0;
    return TRUE;
  }
  const Answer& a = found->second;
  if (!buffer) {
    if (a.failSize) return Fail(s);
    *needed = a.sizeFromData ? static_cast<DWORD>(a.data.size()) : a.needed;
    return TRUE;
  }
  if (a.failRead) return Fail(s);
  // The count Read answers is dropped; a sub-item read only answers TRUE.
  Read(a, buffer, size, needed, false);
  return TRUE;
}

BOOL WINAPI Initialize(BidiFunctionTable* table) {
  if (!table) return FALSE;
  // Exactly 8 bytes, with no NUL.
  std::memcpy(table->libraryOwn, "STANDIN.", 8);
  table->open = Open;
  table->close = Close;
  table->startQuery = StartQuery;
  table->openSubQuery = OpenSubQuery;
  table->getModelName = GetModelName;
  table->unused = Unused;
  table->getItem = GetItem;
  table->getSubItem = GetSubItem;
  return TRUE;
}

}  // namespace

Answer Entries(const std::vector<DWORD>& values) {
  Answer a;
  a.data.resize(values.size() * sizeof(DWORD));
  // Host byte order: {1, 2} gives 8 bytes.
  if (!values.empty()) std::memcpy(a.data.data(), values.data(), a.data.size());
  return a;
}

Answer Text(const std::string& text) {
  Answer a;
  a.data.assign(text.begin(), text.end());
  // The NUL counts in data.size(): "ab" gives 3 bytes.
  a.data.push_back(0);
  return a;
}

void Install(const Script& script) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_script = script;
  }
  plat::RegisterBuiltinModule(kBidiLibraryNT, {{kBidiInitExportV2, plat::AsFarProc(Initialize)},
                                               {kBidiInitExport, plat::AsFarProc(Initialize)}});
  plat::SetBuiltinModuleAvailable(kBidiLibraryNT, true);
}

// Keeps the script and the registration; only the module's availability changes.
void Remove() { plat::SetBuiltinModuleAvailable(kBidiLibraryNT, false); }

}  // namespace bidistandin
