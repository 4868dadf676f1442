/*
 * Loads the job-control library, from its bare name or the system directory, looks up its two
 * exports and asks for an operation table version by version, keeping a table only when every
 * operation of that version is present. Every failing path frees the module again, so a failed
 * bind leaves nothing loaded. ReleaseJobControlLibrary and OneShotLibrary give back what a bind
 * handed out, and the holder also disposes of a conversion table it asked for.
 */
#include "outside/job_control_binder.h"

#include <cstring>

#include "outside/job_control_abi.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/loader.h"

namespace {

// With SystemDirectory the path is the directory, a backslash and the name with its NUL. A path
// that would not fit fails rather than being cut: for example, a 19-character directory and a
// 13-WCHAR name need 33 of the 260 slots.
HMODULE LoadJobControlModule(JobControlSource source) {
  if (source == JobControlSource::BareName) return LoadLibraryW(kJobControlLibrary);
  WCHAR path[MAX_PATH];
  const UINT n = GetSystemDirectoryW(path, MAX_PATH);
  constexpr std::size_t kNameChars = sizeof kJobControlLibrary / sizeof(WCHAR);  // with the NUL
  if (n == 0 || n + 1 + kNameChars > MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  path[n] = u'\\';
  // The copy takes the name's NUL too, so the path ends there.
  std::memcpy(path + n + 1, kJobControlLibrary, sizeof kJobControlLibrary);
  return LoadLibraryW(path);
}

// A failing call that left no last error still yields a nonzero answer, so a caller never reads a
// failure as 0, success.
DWORD LastErrorOr(DWORD fallback) {
  const DWORD code = GetLastError();
  return code ? code : fallback;
}

}  // namespace

bool HasJobControlOperations(const JobControlInterface* t, WORD version) {
  if (!t) return false;
  const bool base = t->PreparePrinter && t->OpenPrinterItems && t->ClosePrinterItems && t->GetItemAttributes &&
                    t->GetItemValue && t->SetItemValue && t->DiscardItemValue && t->RunLanguageCommand;
  // Versions before 0x103 need no per-user read, and versions before 0x105 need no handle mode or
  // extended read.
  const bool perUser = version < JC_VERSION_103 || t->GetUserItemValue;
  const bool authentication = version < JC_VERSION_105 || (t->SetHandleMode && t->GetItemValueEx);
  return base && perUser && authentication;
}

DWORD BindJobControlLibrary(JobControlSource source, std::span<const WORD> versions, BoundJobControl* bound) {
  if (!bound) return ERROR_INVALID_PARAMETER;
  *bound = BoundJobControl{};
  HMODULE module = LoadJobControlModule(source);
  if (!module) return LastErrorOr(ERROR_MOD_NOT_FOUND);
  auto get = ProcCast<JCGetInterfaceProc>(GetProcAddress(module, kJobControlGetInterface));
  auto dispose = ProcCast<JCDisposeInterfaceProc>(GetProcAddress(module, kJobControlDisposeInterface));
  // A missing export answers the lookup's error, else ERROR_PROC_NOT_FOUND, and the module is
  // freed first.
  if (!get || !dispose) {
    const DWORD code = LastErrorOr(ERROR_PROC_NOT_FOUND);
    FreeLibrary(module);
    return code;
  }
  // An empty version list answers JCERR_VERSION; otherwise each refused version overwrites the
  // result, so the last one's answer is returned.
  DWORD result = JCERR_VERSION;
  for (const WORD version : versions) {
    void* table = nullptr;
    result = get(version, &table);
    // A success with no table counts as a refused version, and the next version is tried.
    if (result == JC_OK && !table) result = JCERR_VERSION;
    if (result != JC_OK) continue;
    const auto* main = static_cast<const JobControlInterface*>(table);
    // A table lacking operations ends the search: older versions are not asked.
    if (!HasJobControlOperations(main, version)) {
      // The library claims a version whose operations it lacks: no operation of it is trusted.
      dispose(table);
      FreeLibrary(module);
      return ERROR_PROC_NOT_FOUND;
    }
    *bound = BoundJobControl{module, get, dispose, main, version};
    return 0;
  }
  FreeLibrary(module);
  return result;
}

void ReleaseJobControlLibrary(BoundJobControl* bound) {
  if (!bound) return;
  if (bound->table && bound->dispose) bound->dispose(const_cast<JobControlInterface*>(bound->table));
  if (bound->module) FreeLibrary(bound->module);
  *bound = BoundJobControl{};
}

const JobControlConversion* AskJobControlConversion(const BoundJobControl& bound) {
  if (!bound.get || !bound.dispose) return nullptr;
  void* table = nullptr;
  if (bound.get(JC_VERSION_CONVERSION, &table) != JC_OK || !table) return nullptr;
  const auto* conversion = static_cast<const JobControlConversion*>(table);
  if (conversion->Create && conversion->Destroy && conversion->SetParameter && conversion->Convert) return conversion;
  bound.dispose(table);
  return nullptr;
}

// The main table is disposed of and nulled before ReleaseJobControlLibrary, so the release does
// not dispose of it a second time.
OneShotLibrary::~OneShotLibrary() {
  if (bound_.table && bound_.dispose) bound_.dispose(const_cast<JobControlInterface*>(bound_.table));
  bound_.table = nullptr;
  if (conversion_ && bound_.dispose) bound_.dispose(const_cast<JobControlConversion*>(conversion_));
  ReleaseJobControlLibrary(&bound_);
}

DWORD OneShotLibrary::Bind(JobControlSource source, std::span<const WORD> versions) {
  // A second Bind is refused, so the first binding is not overwritten and left loaded.
  if (bound_.module) return ERROR_INVALID_PARAMETER;
  return BindJobControlLibrary(source, versions, &bound_);
}

const JobControlConversion* OneShotLibrary::AskConversion() {
  // The first table found is kept; a null answer is asked for again on the next call.
  if (!conversion_) conversion_ = AskJobControlConversion(bound_);
  return conversion_;
}
