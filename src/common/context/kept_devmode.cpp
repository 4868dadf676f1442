#include "context/kept_devmode.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "base/driver_context.h"
#include "base/printer_paths.h"
#include "base/settings_field.h"
#include "base/system_checks.h"
#include "base/wide_text.h"
#include "context/field_defaults_memo.h"
#include "fields/change_flags.h"
#include "fields/product_record.h"
#include "stored/paths_and_names.h"
#include "win/kernel.h"
#include "win/notify.h"
#include "win/registry.h"
#include "win/sync.h"

namespace {

constexpr DWORD kUserChars = 257;
constexpr int kMaxFolders = 4;
constexpr std::int32_t kDirtyUnset = std::numeric_limits<std::int32_t>::min();
// Jobs come and go while a printer prints: they never feed the settings.
constexpr DWORD kPrinterChanges = PRINTER_CHANGE_PRINTER | PRINTER_CHANGE_FORM | PRINTER_CHANGE_PRINTER_DRIVER;
constexpr DWORD kFolderChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
constexpr DWORD kKeyChanges = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_THREAD_AGNOSTIC;

[[nodiscard]] bool Fired(HANDLE h) { return WaitForSingleObject(h, 0) != WAIT_TIMEOUT; }

// The folder is `outer` or lies below it ("C:\" holds every folder of the drive).
[[nodiscard]] bool Within(const WCHAR* folder, const WCHAR* outer) {
  if (!StartsWithNoCase(folder, outer)) return false;
  const std::size_t n = WideLength(outer);
  return n > 0 && (folder[n] == 0 || folder[n] == u'\\' || outer[n - 1] == u'\\');
}

// The notifications of what a default build reads beyond the context.
struct Watches {
  HANDLE printer = INVALID_HANDLE_VALUE;
  HANDLE keyEvents[2] = {nullptr, nullptr};  // HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER
  bool keyArmed[2] = {false, false};
  HANDLE folders[kMaxFolders] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE,
                                 INVALID_HANDLE_VALUE};
  WCHAR folderPaths[kMaxFolders][MAX_PATH + 1] = {};
  bool folderSubtree[kMaxFolders] = {};
  int folderCount = 0;
  bool complete = false;  // every notification could be had

  ~Watches() {
    if (printer != INVALID_HANDLE_VALUE) FindClosePrinterChangeNotification(printer);
    for (HANDLE e : keyEvents)
      if (e) CloseHandle(e);
    for (int i = 0; i < folderCount; ++i) FindCloseChangeNotification(folders[i]);
  }

  // Nothing fired since the last Rearm: every notification asked in one call.
  [[nodiscard]] bool Quiet() const {
    if (!complete) return false;
    HANDLE all[3 + kMaxFolders] = {printer, keyEvents[0], keyEvents[1]};
    DWORD count = 3;
    for (int i = 0; i < folderCount; ++i) all[count++] = folders[i];
    return WaitForMultipleObjects(count, all, FALSE, 0) == WAIT_TIMEOUT;
  }

  void AddFolder(const WCHAR* path, bool subtree) {
    if (!path || !path[0]) return;
    WCHAR folder[MAX_PATH + 1] = {};
    CopyWide(folder, MAX_PATH + 1, path);
    WCHAR* cut = nullptr;
    for (WCHAR* p = folder; *p; ++p)
      if (*p == u'\\') cut = p;
    if (!cut) return;
    // "C:\" keeps its separator.
    cut[cut == folder + 2 ? 1 : 0] = 0;
    AddFolderItself(folder, subtree);
  }

  // A folder that does not exist yet is watched through the nearest one above it, with
  // its subtree: the file's folder appearing is a change there.
  void AddFolderItself(const WCHAR* path, bool subtree) {
    if (folderCount == kMaxFolders) {
      complete = false;
      return;
    }
    WCHAR folder[MAX_PATH + 1] = {};
    CopyWide(folder, MAX_PATH + 1, path);
    for (;;) {
      for (int i = 0; i < folderCount; ++i) {
        // Watched already, itself or within a folder watched with its subtree.
        if (WideEquals(folderPaths[i], folder) && folderSubtree[i] == subtree) return;
        if (folderSubtree[i] && Within(folder, folderPaths[i])) return;
      }
      HANDLE h = FindFirstChangeNotificationW(folder, subtree, kFolderChanges);
      if (h != INVALID_HANDLE_VALUE) {
        // The folders this one's subtree holds need no watch of their own.
        if (subtree) {
          int kept = 0;
          for (int i = 0; i < folderCount; ++i) {
            if (Within(folderPaths[i], folder)) {
              FindCloseChangeNotification(folders[i]);
              continue;
            }
            if (kept != i) {
              CopyWide(folderPaths[kept], MAX_PATH + 1, folderPaths[i]);
              folderSubtree[kept] = folderSubtree[i];
              folders[kept] = folders[i];
            }
            ++kept;
          }
          folderCount = kept;
        }
        CopyWide(folderPaths[folderCount], MAX_PATH + 1, folder);
        folderSubtree[folderCount] = subtree;
        folders[folderCount++] = h;
        return;
      }
      WCHAR* cut = nullptr;
      for (WCHAR* p = folder; *p; ++p)
        if (*p == u'\\' && p[1]) cut = p;
      if (!cut || cut < folder + 2) {
        complete = false;
        return;
      }
      cut[cut == folder + 2 ? 1 : 0] = 0;
      subtree = true;
    }
  }

  // Starts watching (the first time) or takes the notifications back to quiet; what
  // changes from now on fires them.
  void Rearm(DriverContext* context) {
    if (printer == INVALID_HANDLE_VALUE) {
      complete = true;
      printer = FindFirstPrinterChangeNotification(context->hPrinter, kPrinterChanges, 0, nullptr);
      if (printer == INVALID_HANDLE_VALUE) complete = false;
      for (HANDLE& e : keyEvents) {
        e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!e) complete = false;
      }
      // The INI files of the user, the printer's model and the install, and the system's.
      AddFolder(GetUserIniPath(context), false);
      AddFolder(GetSecondIniPath(context), false);
      AddFolder(GetInstallIniPath(context), false);
      WCHAR windows[MAX_PATH + 1] = {};
      const UINT n = GetWindowsDirectoryW(windows, MAX_PATH + 1);
      if (n == 0 || n > MAX_PATH) complete = false;
      else AddFolderItself(windows, true);
    } else {
      if (printer != INVALID_HANDLE_VALUE) {
        DWORD change = 0;
        FindNextPrinterChangeNotification(printer, &change, nullptr, nullptr);
      }
      for (int i = 0; i < folderCount; ++i) FindNextChangeNotification(folders[i]);
    }
    const HKEY roots[2] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
    for (int i = 0; i < 2; ++i) {
      if (!keyEvents[i]) continue;
      // A request ends when it sets its event: only then is it asked again.
      if (keyArmed[i] && !Fired(keyEvents[i])) continue;
      ResetEvent(keyEvents[i]);
      keyArmed[i] = RegNotifyChangeKeyValue(roots[i], TRUE, kKeyChanges, keyEvents[i], TRUE) == ERROR_SUCCESS;
      if (!keyArmed[i]) complete = false;
    }
  }
};

// Who asked and for what: a kept outcome serves the same again only.
struct Request {
  WORD mode = 0;
  WORD adminTest = 0;
  DWORD systemAnswers = 0;
  BOOL nt5 = FALSE;       // the system family the outcome was made on (the machine may change)
  DWORD fieldFlags = 0;  // the fields' run-time flags, which decide the change flags raised
  WCHAR user[kUserChars] = {};

  [[nodiscard]] bool Read(const DriverContext* context, WORD m) {
    mode = m;
    adminTest = context->work->adminTest;
    systemAnswers = SystemTestGeneration();
    nt5 = IsNt5OrLater();
    fieldFlags = PageFieldFlagsGeneration();
    DWORD size = kUserChars;
    return GetUserNameW(user, &size) != FALSE;
  }
  bool operator==(const Request& o) const {
    return mode == o.mode && adminTest == o.adminTest && systemAnswers == o.systemAnswers && nt5 == o.nt5 &&
           fieldFlags == o.fieldFlags &&
           WideEquals(user, o.user);
  }
};

}  // namespace

struct KeptDevmode {
  Watches watches;
  bool valid = false;
  Request request;
  DWORD size = 0;
  std::vector<BYTE> settings;
  std::vector<BYTE> marks;  // per field: the changed mark the build set, or 0
  DWORD marksAt = 0;  // the marks generation at which the context's marks were last set
  DWORD flagBits = 0;
  DWORD flagKeep = 0xFFFFFFFFu;
  bool dirtyWritten = false;
  std::int32_t dirty = 0;
  // The build buffer of the context's rebuilds, and whether every byte of it is zero.
  std::vector<BYTE> buildBuffer;
  bool buildBufferZero = false;
};

void FreeKeptDevmode(KeptDevmode* kept) { delete kept; }

BYTE* BorrowBuildBuffer(DriverContext* context, DWORD size) {
  if (!context || size == 0) return nullptr;
  KeptDevmode* kept = context->keptDevmode;
  if (!kept) {
    kept = new (std::nothrow) KeptDevmode;
    if (!kept) return nullptr;
    context->keptDevmode = kept;
  }
  std::vector<BYTE>& buffer = kept->buildBuffer;
  if (buffer.size() != size) {
    try {
      buffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
      buffer.clear();
      kept->buildBufferZero = false;
      return nullptr;
    }
  } else if (!kept->buildBufferZero) {
    std::memset(buffer.data(), 0, buffer.size());
  }
  kept->buildBufferZero = false;
  return buffer.data();
}

void ReturnBuildBuffer(DriverContext* context, DWORD writtenBytes) {
  KeptDevmode* kept = context ? context->keptDevmode : nullptr;
  if (!kept || kept->buildBuffer.empty()) return;
  std::vector<BYTE>& buffer = kept->buildBuffer;
  std::memset(buffer.data(), 0, writtenBytes < buffer.size() ? writtenBytes : buffer.size());
  kept->buildBufferZero = true;
}

bool HasKeptDevmode(const DriverContext* context) {
  return context && context->keptDevmode && context->keptDevmode->valid;
}

bool ReplayKeptDevmode(DriverContext* context, WORD mode, const PRINTER_INFO_2W* printerInfo, DWORD refresh,
                       DWORD bytes) {
  if (!context || !context->settings || !context->work || printerInfo || refresh != 1) return false;
  KeptDevmode* kept = context->keptDevmode;
  if (!kept || !kept->valid || kept->size != GetSettingsBufferSize()) return false;
  if (!FieldDefaultsMemoHolds(context)) return false;
  Request now;
  if (!now.Read(context, mode) || !(now == kept->request)) return false;
  if (!kept->watches.Quiet()) return false;

  std::memcpy(context->settings, kept->settings.data(), bytes < kept->size ? bytes : kept->size);
  // While no changed mark was written since the last copy or build set them, the marks
  // are as that left them.
  const DWORD marksNow = FieldChangeMarksGeneration();
  if (marksNow != kept->marksAt) {
    SettingField* records = context->fields.records;
    const std::size_t count = static_cast<std::size_t>(context->fields.count > 0 ? context->fields.count : 0);
    const std::size_t n = kept->marks.size() < count ? kept->marks.size() : count;
    for (std::size_t i = 0; i < n; ++i) {
      if (const BYTE bits = kept->marks[i])
        records[i].marks = static_cast<WORD>((records[i].marks & ~FIELD_MARK_CHANGED_MASK) | bits);
    }
    kept->marksAt = marksNow;
  }
  WorkArea* work = context->work;
  work->changeFlags = (work->changeFlags & kept->flagKeep) | kept->flagBits;
  if (kept->dirtyWritten) work->dirty = kept->dirty;
  return true;
}

struct KeptDevmodeBuild::State {
  DriverContext* context;
  KeptDevmode* kept;
  Request request;
  bool requestRead;
  // Per field, the changed mark the build starts without. A build writes the changed marks
  // only (two bits), so the other bits need no keeping.
  std::vector<BYTE> cleared;
  DWORD flagsBefore;
  std::int32_t dirtyBefore;
};

KeptDevmodeBuild::KeptDevmodeBuild(DriverContext* context, WORD mode, const PRINTER_INFO_2W* printerInfo,
                                   DWORD refresh)
    : state_(nullptr) {
  if (!context || !context->settings || !context->work || !context->fields.records || context->fields.count <= 0 ||
      printerInfo || refresh != 1)
    return;
  KeptDevmode* kept = context->keptDevmode;
  if (!kept) {
    kept = new (std::nothrow) KeptDevmode;
    if (!kept) return;
    context->keptDevmode = kept;
  }
  kept->valid = false;
  auto* s = new (std::nothrow) State{context, kept, {}, false, {}, 0, 0};
  if (!s) return;
  s->requestRead = s->request.Read(context, mode);
  kept->watches.Rearm(context);
  // The build runs from cleared marks, change flags and dirty word, so that what it
  // raises shows; the context's own words are put back with that applied to them.
  SettingField* records = context->fields.records;
  try {
    s->cleared.resize(static_cast<std::size_t>(context->fields.count));
  } catch (const std::bad_alloc&) {
    delete s;
    return;
  }
  for (int i = 0; i < context->fields.count; ++i) {
    const BYTE bits = static_cast<BYTE>(records[i].marks & FIELD_MARK_CHANGED_MASK);
    s->cleared[i] = bits;
    if (bits) records[i].marks = static_cast<WORD>(records[i].marks & ~FIELD_MARK_CHANGED_MASK);
  }
  NoteFieldChangeMarksWritten();
  WorkArea* work = context->work;
  s->flagsBefore = work->changeFlags;
  s->dirtyBefore = work->dirty;
  work->changeFlags = 0;
  work->dirty = kDirtyUnset;
  state_ = s;
}

KeptDevmodeBuild::~KeptDevmodeBuild() { Finish(false); }

void KeptDevmodeBuild::Finish(bool tookDefaults) {
  State* s = state_;
  if (!s) return;
  state_ = nullptr;
  DriverContext* context = s->context;
  KeptDevmode* kept = s->kept;
  SettingField* records = context->fields.records;
  WorkArea* work = context->work;
  bool keepable = tookDefaults && s->requestRead && kept->watches.complete && FieldDefaultsMemoHolds(context);

  // What the build marked is kept; a field it left unmarked gets back the mark it had.
  std::vector<BYTE> written;
  if (keepable) {
    try {
      written.resize(static_cast<std::size_t>(context->fields.count));
    } catch (const std::bad_alloc&) {
      keepable = false;
    }
  }
  for (int i = 0; i < context->fields.count; ++i) {
    const BYTE bits = static_cast<BYTE>(records[i].marks & FIELD_MARK_CHANGED_MASK);
    if (keepable) written[i] = bits;
    if (!bits && s->cleared[i]) records[i].marks = static_cast<WORD>(records[i].marks | s->cleared[i]);
  }
  NoteFieldChangeMarksWritten();
  // A raised flag with any of the low 16 bits clears the low half of the word first; the
  // last such raise leaves its own low bits, so those tell whether the clear happened.
  const DWORD raised = work->changeFlags;
  const DWORD keep = (raised & 0xFFFFu) ? 0xFFFF0000u : 0xFFFFFFFFu;
  work->changeFlags = (s->flagsBefore & keep) | raised;
  const bool dirtyWritten = work->dirty != kDirtyUnset;
  if (!dirtyWritten) work->dirty = s->dirtyBefore;

  if (keepable) {
    const DWORD size = GetSettingsBufferSize();
    try {
      kept->settings.assign(context->settings, context->settings + size);
      kept->marks = std::move(written);
      kept->size = size;
      kept->request = s->request;
      kept->flagBits = raised;
      kept->flagKeep = keep;
      kept->dirtyWritten = dirtyWritten;
      kept->dirty = work->dirty;
      kept->marksAt = FieldChangeMarksGeneration();
      kept->valid = true;
    } catch (const std::bad_alloc&) {
      kept->valid = false;
    }
  }
  delete s;
}
