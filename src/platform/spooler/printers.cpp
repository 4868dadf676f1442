// Printer handles and the printer records: OpenPrinterW, ClosePrinter, GetPrinterW,
// SetPrinterW, EnumPrintersW.
#include <algorithm>
#include <atomic>

#include "job_owner.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "spooler_calls.h"

namespace plat::spooler {
namespace {

// A caller's text (null reads as empty), read up to a limit; false when it is longer.
bool BoundedText(const WCHAR* s, std::size_t limit, std::u16string& out) {
  // Clears `out` first, so a null or too-long text leaves it empty. Counting stops once the length
  // passes the limit, so at most limit + 1 characters are read: with a limit of 3, "abcd" fails at
  // the fourth character.
  out.clear();
  if (!s) return true;
  std::size_t n = 0;
  while (s[n]) {
    if (++n > limit) return false;
  }
  out.assign(s, n);
  return true;
}

// The printer handle closed last. The next open takes its value back while it is free, as a
// Windows spooler client's handles (blocks of its heap) come back: a program that opens and
// closes a printer for every request meets the same handle each time, and the driver's
// contexts cached for that handle serve it.
std::atomic<HANDLE> g_lastClosed{nullptr};

// The local server's name: two backslashes followed by the computer name.
std::u16string LocalServerName() { return u"\\\\" + Machine().computerName; }

// Removes "\\<this computer>\" from the front of a name.
std::u16string StripLocalServer(std::u16string_view name) {
  // The prefix is matched case-insensitively, and only when something follows it; the bare prefix
  // itself is returned unchanged.
  std::u16string prefix = LocalServerName() + u"\\";
  if (name.size() > prefix.size() && EqualNoCase(name.substr(0, prefix.size()), prefix))
    return std::u16string(name.substr(prefix.size()));
  return std::u16string(name);
}

// The level-1 description: name, driver and location joined by commas.
std::u16string Description(const PrinterRecord& r) {
  return r.setup.name + u"," + r.setup.driver.name + u"," + r.setup.location;
}

void FillPrinter1(Packer& p, std::size_t at, const PrinterRecord& r) {
  PRINTER_INFO_1W info{};
  info.Flags = 0x00800000;  // PRINTER_ENUM_ICON8: a printer
  info.pDescription = p.Str(Description(r));
  info.pName = p.Str(r.setup.name);
  info.pComment = p.Str(r.setup.comment);
  p.Put(at, info);
}

// Fills level 2 from the record. cJobs counts only the jobs JobLive accepts, not every stored job.
// No security descriptor and no average pages per minute are reported.
void FillPrinter2(Packer& p, std::size_t at, const PrinterRecord& r) {
  const PrinterSetup& s = r.setup;
  PRINTER_INFO_2W info{};
  info.pServerName = p.StrOrNull(s.serverName);
  info.pPrinterName = p.Str(s.name);
  info.pShareName = p.Str(s.shareName);
  info.pPortName = p.Str(s.portName);
  info.pDriverName = p.Str(s.driver.name);
  info.pComment = p.Str(s.comment);
  info.pLocation = p.Str(s.location);
  info.pDevMode = p.Devmode(s.devmode);
  info.pSepFile = p.Str(s.sepFile);
  info.pPrintProcessor = p.Str(s.printProcessor);
  info.pDatatype = p.Str(s.datatype);
  info.pParameters = p.Str(s.parameters);
  info.pSecurityDescriptor = nullptr;
  info.Attributes = s.attributes;
  info.Priority = s.priority;
  info.DefaultPriority = s.defaultPriority;
  info.StartTime = s.startTime;
  info.UntilTime = s.untilTime;
  info.Status = s.status;
  info.cJobs = static_cast<DWORD>(std::count_if(r.jobs.begin(), r.jobs.end(), JobLive));
  info.AveragePPM = 0;
  p.Put(at, info);
}

void FillPrinter4(Packer& p, std::size_t at, const PrinterRecord& r) {
  PRINTER_INFO_4W info{};
  info.pPrinterName = p.Str(r.setup.name);
  info.pServerName = p.StrOrNull(r.setup.serverName);
  info.Attributes = r.setup.attributes;
  p.Put(at, info);
}

// Gives the size of the fixed part of each supported level. Zero marks a level the callers reject
// with ERROR_INVALID_LEVEL.
std::size_t RecordSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 7: return sizeof(PRINTER_INFO_7W);
    case 8: return sizeof(PRINTER_INFO_8W);
    case 9: return sizeof(PRINTER_INFO_9W);
    default: return 0;
  }
}

// Writes one record at offset `at` through the Packer; an unknown level writes nothing.
void FillPrinter(Packer& p, std::size_t at, DWORD level, const PrinterRecord& r) {
  switch (level) {
    case 1: FillPrinter1(p, at, r); break;
    case 2: FillPrinter2(p, at, r); break;
    case 4: FillPrinter4(p, at, r); break;
    case 7: {
      PRINTER_INFO_7W info{};
      // Level 7 derives the action from the published attribute, not from the stored action. The
      // GUID is given only when the printer is published and a GUID was set.
      const bool published = (r.setup.attributes & PRINTER_ATTRIBUTE_PUBLISHED) != 0;
      info.pszObjectGUID = published && r.level7.hasGuid ? p.Str(r.level7.guid) : nullptr;
      info.dwAction = published ? DSPRINT_PUBLISH : DSPRINT_UNPUBLISH;
      p.Put(at, info);
      break;
    }
    case 8: {
      // Level 8 reports the printer's devmode; level 9 reports the user devmode.
      PRINTER_INFO_8W info{p.Devmode(r.setup.devmode)};
      p.Put(at, info);
      break;
    }
    case 9: {
      PRINTER_INFO_9W info{p.Devmode(r.userDevmode)};
      p.Put(at, info);
      break;
    }
    default: break;
  }
}

// Level 2 of SetPrinterW: the members a printer's owner may change.
DWORD ApplyLevel2(PrinterRecord& r, const PRINTER_INFO_2W& in) {
  // A given name must name this printer, with or without the local server prefix, compared
  // case-insensitively.
  if (in.pPrinterName) {
    std::u16string name;
    if (!BoundedText(in.pPrinterName, kMaxPrinterName, name) || !EqualNoCase(StripLocalServer(name), r.setup.name))
      return ERROR_INVALID_PRINTER_NAME;  // renaming is not offered by this spooler
  }
  // A driver is taken only when the store can load it.
  if (in.pDriverName) {
    std::u16string driver;
    if (!BoundedText(in.pDriverName, kMaxText, driver) || !store::LoadDriver(driver)) return ERROR_UNKNOWN_PRINTER_DRIVER;
    r.setup.driver.name = driver;
  }
  struct Member {
    const WCHAR* from;
    std::u16string* to;
  };
  const Member members[] = {{in.pShareName, &r.setup.shareName}, {in.pPortName, &r.setup.portName},
                            {in.pComment, &r.setup.comment},     {in.pLocation, &r.setup.location},
                            {in.pSepFile, &r.setup.sepFile},     {in.pPrintProcessor, &r.setup.printProcessor},
                            {in.pDatatype, &r.setup.datatype},   {in.pParameters, &r.setup.parameters}};
  // Makes two passes over the members. The first only checks every given text against kMaxText;
  // the second assigns. One too-long text therefore leaves all of these members as they were, and
  // a null member keeps its value.
  std::u16string value;
  for (const auto& m : members)
    if (m.from && !BoundedText(m.from, kMaxText, value)) return ERROR_INVALID_PARAMETER;
  for (const auto& m : members)
    if (m.from) BoundedText(m.from, kMaxText, *m.to);
  // A devmode replaces the stored one only when CopyDevmode accepts it.
  if (in.pDevMode) {
    std::vector<BYTE> dm;
    if (!CopyDevmode(in.pDevMode, dm)) return ERROR_INVALID_PARAMETER;
    r.setup.devmode = std::move(dm);
  }
  // The numeric members are always taken from the caller, whatever they hold. Status and jobs are
  // not changed at this level.
  r.setup.attributes = in.Attributes;
  r.setup.priority = in.Priority;
  r.setup.defaultPriority = in.DefaultPriority;
  r.setup.startTime = in.StartTime;
  r.setup.untilTime = in.UntilTime;
  return ERROR_SUCCESS;
}

}  // namespace

// Finds a live handle of the printer kind; any other kind, or an unknown handle, gives null.
std::shared_ptr<PrinterHandle> LookupPrinterHandle(HANDLE h) { return LookupHandleAs<PrinterHandle>(h, ObjectKind::Printer); }

// `error` must not be null. `handle`, when given, receives the looked-up handle even when the call
// fails. A server handle has no record.
std::shared_ptr<const PrinterRecord> RecordOf(HANDLE h, DWORD* error, std::shared_ptr<PrinterHandle>* handle) {
  auto ph = LookupPrinterHandle(h);
  if (handle) *handle = ph;
  if (!ph || ph->server) {
    *error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  // While no process wrote the spooler's store, the record found last through the handle
  // is the one the store holds (kept records are never changed while another holds them).
  const changes::Mark now = changes::Current(changes::Store::Spooler);
  {
    std::lock_guard<std::mutex> g(ph->keptLock);
    if (ph->kept && ph->keptMark == now) {
      *error = ERROR_SUCCESS;
      return ph->kept;
    }
  }
  // Loads by the handle's stored name, the spelling the record had at open. A printer removed
  // since then gives ERROR_INVALID_PRINTER_NAME.
  auto r = store::LoadPrinter(ph->name);
  if (!r) {
    *error = ERROR_INVALID_PRINTER_NAME;
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> g(ph->keptLock);
    ph->kept = r;
    ph->keptMark = now;  // taken before the look: a write meanwhile shows as a newer mark
  }
  *error = ERROR_SUCCESS;
  return r;
}

// Returns nullopt for an unknown handle and an empty name for a server handle.
std::optional<std::u16string> PrinterNameOf(HANDLE printer) {
  auto ph = LookupPrinterHandle(printer);
  if (!ph) return std::nullopt;
  return ph->server ? std::u16string() : ph->name;
}

}  // namespace plat::spooler

using namespace plat::spooler;

KOVA_EXPORT BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, HANDLE* phPrinter, PRINTER_DEFAULTSW* pDefault) {
  return GuardBool([&]() -> BOOL {
    // Without somewhere to put the handle, nothing is opened.
    if (!phPrinter) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *phPrinter = nullptr;
    std::u16string name;
    // The name may carry a server prefix, so its limit is twice the printer-name limit.
    if (!BoundedText(pPrinterName, 2 * kMaxPrinterName, name)) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    auto handle = std::make_shared<PrinterHandle>();
    // An empty name, or the local server's own name, opens the server rather than a printer.
    handle->server = name.empty() || plat::EqualNoCase(name, LocalServerName());
    if (!handle->server) {
      // The name is tried first without the local server prefix, then as given. The handle keeps
      // the record's own spelling of the name.
      auto record = store::LoadPrinter(StripLocalServer(name));
      if (!record) record = store::LoadPrinter(name);
      if (!record) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
      }
      handle->name = record->setup.name;
    }
    const ACCESS_MASK admin = handle->server ? SERVER_ACCESS_ADMINISTER : PRINTER_ACCESS_ADMINISTER;
    const ACCESS_MASK use = handle->server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
    ACCESS_MASK wanted = pDefault ? pDefault->DesiredAccess : 0;
    const bool isAdmin = plat::Machine().administrator;
    // MAXIMUM_ALLOWED grants admin and use rights to an administrator, and use rights to anyone
    // else; asking for no access means use. A non-administrator asking for MAXIMUM_ALLOWED opens
    // with use rights and succeeds, while one asking for DELETE is refused.
    if (wanted & MAXIMUM_ALLOWED_ACCESS) wanted = isAdmin ? (admin | use) : use;
    if (wanted == 0) wanted = use;
    const bool wantsAdmin = (wanted & (admin | WRITE_DAC_ACCESS | WRITE_OWNER_ACCESS | DELETE_ACCESS)) != 0;
    if (wantsAdmin && !isAdmin) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // The handle always holds use rights, plus admin rights only when they were asked for.
    handle->access = use | (wantsAdmin ? admin : 0);
    *phPrinter = plat::InsertHandlePreferring(handle, g_lastClosed.exchange(nullptr));
    return TRUE;
  });
}

KOVA_EXPORT BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
  return GuardBool([&]() -> BOOL {
    // Only printer handles are closed here, and only a handle that was actually removed is
    // remembered for reuse.
    if (!LookupPrinterHandle(hPrinter) || !plat::RemoveHandle(hPrinter)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    g_lastClosed.store(hPrinter);
    return TRUE;
  });
}

KOVA_EXPORT BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  return GuardBool([&]() -> BOOL {
    DWORD error = 0;
    std::shared_ptr<PrinterHandle> handle;
    // Checks run in this order: handle and record first, then the level, then the buffer
    // arguments.
    auto record = RecordOf(hPrinter, &error, &handle);
    if (!record) {
      SetLastError(error);
      return FALSE;
    }
    const std::size_t size = RecordSize(Level);
    if (size == 0) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    if (!CheckBufferArgs(pPrinter, cbBuf, pcbNeeded)) return FALSE;
    const auto fill = [&](Packer& p) { FillPrinter(p, 0, Level, *record); };
    // The size query and the fill that follows it measure the same record once.
    std::size_t needed = 0;
    {
      std::lock_guard<std::mutex> g(handle->keptLock);
      // The cached size is used only for the very same record object and level. RecordOf returns
      // the same object while the store is unchanged, so a reload or a change of level measures
      // again.
      if (handle->measured == record && handle->measuredLevel == Level) needed = handle->measuredBytes;
    }
    // needed stays zero when nothing was cached. A Packer with a null buffer then runs the fill
    // only to count the bytes, and the count is cached on the handle.
    if (needed == 0) {
      Packer measure(nullptr, size);
      fill(measure);
      needed = measure.Size();
      std::lock_guard<std::mutex> g(handle->keptLock);
      handle->measured = record;
      handle->measuredLevel = Level;
      handle->measuredBytes = needed;
    }
    return PackIntoBufferOfSize(pPrinter, cbBuf, pcbNeeded, size, needed, fill);
  });
}

KOVA_EXPORT BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  return GuardBool([&]() -> BOOL {
    DWORD error = 0;
    std::shared_ptr<PrinterHandle> handle;
    auto record = RecordOf(hPrinter, &error, &handle);
    if (!record) {
      SetLastError(error);
      return FALSE;
    }
    // Only levels 0, 2, 7, 8 and 9 are accepted. Level 0 takes a command from 1 to 4 and needs a
    // buffer only to set the status. Every other level needs a buffer and a zero command.
    if (Level != 0 && Level != 2 && Level != 7 && Level != 8 && Level != 9) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    if ((Level != 0 && (Command != 0 || !pPrinter)) || (Level == 0 && (Command < 1 || Command > 4))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (Level == 0 && Command == PRINTER_CONTROL_SET_STATUS && !pPrinter) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Level 9 changes only the user devmode, so it needs no admin rights; every other level does.
    if (Level != 9 && !handle->CanAdminister()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // Everything the caller gave is read and checked before the store is touched.
    PRINTER_INFO_2W info2{};
    std::vector<BYTE> devmode;
    DWORD action = 0, status = 0;
    bool hasGuid = false;
    std::u16string guid;
    if (Level == 2) {
      // The caller's structures are copied byte by byte into locals before use.
      std::memcpy(&info2, pPrinter, sizeof info2);
    } else if (Level == 7) {
      PRINTER_INFO_7W info{};
      std::memcpy(&info, pPrinter, sizeof info);
      action = info.dwAction;
      // A null GUID is allowed: it reads as empty, with hasGuid false. A given GUID must be at
      // most 64 characters.
      hasGuid = info.pszObjectGUID != nullptr;
      if ((action != DSPRINT_PUBLISH && action != DSPRINT_UPDATE && action != DSPRINT_UNPUBLISH &&
           action != DSPRINT_REPUBLISH) ||
          !BoundedText(info.pszObjectGUID, 64, guid)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
    } else if (Level == 8 || Level == 9) {
      DEVMODEW* dm = nullptr;
      // For levels 8 and 9 the buffer holds a DEVMODEW pointer. A null pointer leaves devmode
      // empty, which clears the stored one.
      std::memcpy(&dm, pPrinter, sizeof dm);
      if (dm && !CopyDevmode(dm, devmode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
    } else if (Command == PRINTER_CONTROL_SET_STATUS) {
      std::memcpy(&status, pPrinter, sizeof status);
    }
    // The change runs inside UpdatePrinter on the record it holds, and the lambda's error code
    // comes back as rc.
    DWORD rc = store::UpdatePrinter(handle->name, [&](PrinterRecord& r) -> DWORD {
      switch (Level) {
        // Pause and resume set and clear only the paused bit, purge removes every job, and
        // set-status replaces the whole status.
        case 0:
          if (Command == PRINTER_CONTROL_PAUSE) r.setup.status |= PRINTER_STATUS_PAUSED;
          if (Command == PRINTER_CONTROL_RESUME) r.setup.status &= ~PRINTER_STATUS_PAUSED;
          if (Command == PRINTER_CONTROL_PURGE) r.jobs.clear();
          if (Command == PRINTER_CONTROL_SET_STATUS) r.setup.status = status;
          return ERROR_SUCCESS;
        case 2:
          return ApplyLevel2(r, info2);
        case 7:
          // calls counts every level-7 set. An update action leaves the published attribute as it
          // is.
          r.level7.calls++;
          r.level7.action = action;
          r.level7.hasGuid = hasGuid;
          r.level7.guid = guid;
          if (action == DSPRINT_PUBLISH || action == DSPRINT_REPUBLISH) r.setup.attributes |= PRINTER_ATTRIBUTE_PUBLISHED;
          if (action == DSPRINT_UNPUBLISH) r.setup.attributes &= ~PRINTER_ATTRIBUTE_PUBLISHED;
          return ERROR_SUCCESS;
        case 8:
          r.setup.devmode = devmode;
          return ERROR_SUCCESS;
        // Only level 9 reaches the default branch.
        default:
          r.userDevmode = devmode;
          return ERROR_SUCCESS;
      }
    });
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    return TRUE;
  });
}

KOVA_EXPORT BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                      LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return GuardBool([&]() -> BOOL {
    // pcReturned is required and is zeroed before the other checks, so it reads 0 after any
    // failure.
    if (!pcReturned) {
      SetLastError(RPC_X_NULL_REF_POINTER);
      return FALSE;
    }
    *pcReturned = 0;
    if (Level != 1 && Level != 2 && Level != 4) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    if (!CheckBufferArgs(pPrinterEnum, cbBuf, pcbNeeded)) return FALSE;
    std::u16string name;
    // Only an empty name or the local server's name is served; any other server is refused.
    if (!BoundedText(Name, kMaxPrinterName, name) ||
        (!name.empty() && !plat::EqualNoCase(name, LocalServerName()))) {
      SetLastError(ERROR_INVALID_NAME);
      return FALSE;
    }
    // A printer with a server name counts as a connection, and any other as local; the flags
    // choose which kinds are listed.
    const bool local = (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME | PRINTER_ENUM_DEFAULT)) != 0;
    const bool connections = (Flags & PRINTER_ENUM_CONNECTIONS) != 0;
    std::vector<std::shared_ptr<const PrinterRecord>> chosen;
    for (auto& r : store::LoadAllPrinters()) {
      const bool isConnection = !r->setup.serverName.empty();
      if ((isConnection && connections) || (!isConnection && local)) chosen.push_back(r);
    }
    // With exactly PRINTER_ENUM_DEFAULT as the flags, only the first chosen printer with the
    // default attribute is listed, or none.
    if (Flags == PRINTER_ENUM_DEFAULT) {
      auto it = std::find_if(chosen.begin(), chosen.end(),
                             [](const auto& r) { return (r->setup.attributes & PRINTER_ATTRIBUTE_DEFAULT) != 0; });
      chosen = it == chosen.end() ? decltype(chosen){} : decltype(chosen){*it};
    }
    const std::size_t size = RecordSize(Level);
    // The fixed records are laid one after another, record i at i times the level's size, in the
    // order LoadAllPrinters gives them.
    BOOL ok = PackIntoBuffer(pPrinterEnum, cbBuf, pcbNeeded, size * chosen.size(), [&](Packer& p) {
      for (std::size_t i = 0; i < chosen.size(); ++i) FillPrinter(p, i * size, Level, *chosen[i]);
    });
    // The count is reported only when packing succeeded.
    if (ok) *pcReturned = static_cast<DWORD>(chosen.size());
    return ok;
  });
}
