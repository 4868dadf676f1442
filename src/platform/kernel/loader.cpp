// LoadLibraryW and the module table.
#include "win/loader.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "../core/absent_paths.h"
#include "../core/disk_watch.h"
#include "../core/unchanged_memo.h"
#include "core/handles.h"
#include "core/no_throw.h"
#include "kernel/environment.h"
#include "kernel/loaded_image.h"
#include "kernel/object_copy.h"
#include "plat/builtin_modules.h"
#include "plat/codepage.h"
#include "plat/paths.h"
#include "plat/rc_script.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "win/env.h"
#include "win/errors.h"

namespace {

using plat::loaded::FileStamp;
using plat::loaded::LoadedImage;
using plat::loaded::ObjectCopy;

enum class ModType { Shared, Resource, Builtin, Host };

// A shared object freed by its last FreeLibrary but kept mapped, its static storage as it
// was right after it was mapped: a later load of the same unchanged file takes it back
// instead of mapping the file again.
struct KeptObject {
  std::string key;
  FileStamp stamp;
  void* dl = nullptr;
  link_map* map = nullptr;
  DllMainProc dllMain = nullptr;
  std::shared_ptr<const LoadedImage> image;
  bool privateCopy = false;  // its pages are its own (see plat::loaded::MakePrivate)
  ObjectCopy copy;           // the sealed copy it was mapped from (object_copy.h)
};

struct Module final : plat::KernelObject {
  plat::ObjectKind Kind() const override { return plat::ObjectKind::Module; }
  ModType type = ModType::Resource;
  bool dataFile = false;    // mapped for its resources only
  std::u16string winPath;   // what GetModuleFileNameW answers
  std::string key;          // the serving file (real host path), or "builtin:<name>"
  void* dl = nullptr;
  link_map* map = nullptr;
  DllMainProc dllMain = nullptr;
  bool attached = false;
  std::shared_ptr<const plat::ResourceTable> resources;
  std::string script;       // host path of the resource script; empty without one
  bool dataChecked = false;  // its resources' data files were checked in this load
  std::vector<std::shared_ptr<const plat::ResourceTable>> retired;  // tables answered before
  std::u16string builtinName;
  long refs = 1;
  HMODULE handle = nullptr;
  FileStamp stamp;                           // the shared object's file when it was mapped
  std::shared_ptr<const LoadedImage> image;  // null: the module is unmapped at its last free
  bool privateCopy = false;                  // its pages no longer read its file
  ObjectCopy copy;  // the sealed copy it was mapped from; none for an object mapped before
};

// The most shared objects kept mapped after their last free; the one freed longest ago is
// unmapped to make room.
constexpr std::size_t kMaxKept = 8;

struct Loader {
  std::recursive_mutex lock;  // the loader lock: held while DllMain runs, as on Windows
  std::vector<std::shared_ptr<Module>> modules;
  std::shared_ptr<Module> host;
  std::deque<KeptObject> kept;  // oldest first
  plat::UnloadReport lastUnload;
};

Loader& loader() {
  static Loader* l = new Loader;  // never destroyed: modules may be freed during exit
  return *l;
}

thread_local std::string t_diagnostic;

using Guard = std::lock_guard<std::recursive_mutex>;

// ---- names and files ------------------------------------------------------------------

bool HasExtension(std::u16string_view file) { return file.find(u'.') != std::u16string_view::npos; }

// The file name as Windows completes it: ".dll" when it has no extension; a final '.'
// means "no extension" and is dropped.
std::u16string CompleteFileName(std::u16string file) {
  if (!file.empty() && file.back() == u'.') {
    file.pop_back();
    return file;
  }
  if (!HasExtension(file)) file += u".dll";
  return file;
}

std::u16string StemOf(std::u16string_view file) {
  std::size_t dot = file.rfind(u'.');
  return std::u16string(dot == std::u16string_view::npos ? file : file.substr(0, dot));
}

std::u16string ExtensionOf(std::u16string_view file) {
  std::size_t dot = file.rfind(u'.');
  return dot == std::u16string_view::npos ? std::u16string() : std::u16string(file.substr(dot));
}

std::u16string FileNameOf(std::u16string_view path) {
  std::size_t slash = path.find_last_of(u"\\:");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// A regular file (links followed); its stat in *out when asked.
bool IsRegularFile(const std::string& host, struct stat* out = nullptr) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (out) *out = st;
  return true;
}

std::string RealPath(const std::string& host) {
  char buf[PATH_MAX];
  return ::realpath(host.c_str(), buf) ? std::string(buf) : host;
}

struct Resolved {
  bool builtin = false;
  std::u16string builtinName;
  std::string so;  // host paths of the serving files; empty when absent
  std::string rc;
  std::u16string winPath;
  std::string real;  // the real host path of the file that keys the module (so, else rc)
  // The shared object's identity and the script's stat, taken when the look-up found them:
  // one look at each per load.
  std::optional<plat::loaded::FileStamp> soStamp;
  std::optional<struct stat> rcStat;
};

// Modules found in a folder, remembered while no file or folder of the root was created,
// renamed, replaced or removed since (by any process: the folder is watched): a warm
// LoadLibrary of a module found before walks no folder and reads no link.
plat::changes::UnchangedMemo<Resolved, 2>& foundModules() {
  static auto* f = new plat::changes::UnchangedMemo<Resolved, 2>(
      {plat::changes::Store::Files, plat::changes::Store::FileWrites}, 256);  // used until the process ends
  return *f;
}

// Looks for the files that serve `file` (a Windows file name) in a Windows folder. A module
// found missing is not looked for again until a file or folder appears in the root.
bool TryFolder(const std::u16string& dirWin, const std::u16string& file, Resolved& out, bool again = false) {
  std::u16string full;
  if (plat::FullWindowsPath(dirWin.c_str(), full) != ERROR_SUCCESS) return false;
  const std::u16string stem = StemOf(file);
  const std::u16string key = plat::absent::KeyOf((full + u"\\" + stem).c_str(), u'm');
  if (plat::absent::Known(key)) return false;
  const std::u16string foundKey = key + u'|' + ExtensionOf(file);
  // The folder is watched: a file changed or removed there, by anyone, is looked for afresh.
  // A link's target lies elsewhere, so a module found through a link is looked at again.
  struct stat st;
  if (foundModules().Find(foundKey, out)) {
    const std::string& host = out.so.empty() ? out.rc : out.so;
    if (out.real == host) return true;
    if (IsRegularFile(host, &st)) {
      out.soStamp.reset();
      out.rcStat.reset();
      if (!out.so.empty()) out.soStamp = plat::loaded::StampFrom(st);
      else out.rcStat = st;
      return true;
    }
  }
  out = Resolved{};
  const auto marks = foundModules().Now();
  const plat::absent::Marks before = plat::absent::Before();
  std::string hostDir;
  if (plat::MapPath(full.c_str(), hostDir) != ERROR_SUCCESS) return false;
  auto find = [&](const char16_t* ext, std::string& host, std::u16string& diskStem) {
    std::string entry = plat::FindEntryNoCase(hostDir, plat::ToUtf8(stem + ext));
    if (entry.empty() || !IsRegularFile(hostDir + "/" + entry, &st)) return false;
    host = hostDir + "/" + entry;
    diskStem = StemOf(plat::FromUtf8(entry));
    return true;
  };
  std::u16string soStem, rcStem;
  const bool so = find(u".so", out.so, soStem);
  if (so) out.soStamp = plat::loaded::StampFrom(st);
  const bool rc = find(u".rc", out.rc, rcStem);
  if (rc) out.rcStat = st;
  if (!so && !rc) {
    // A look whose folders were only now watched is made once more, to be kept.
    if (plat::absent::Note(key, before, hostDir) == plat::changes::Kept::LookAgain && !again)
      return TryFolder(dirWin, file, out, true);
    return false;
  }
  std::u16string dir = plat::UnmapPath(hostDir);
  if (dir.empty()) dir = full;
  if (dir.back() != u'\\') dir.push_back(u'\\');
  out.winPath = dir + (so ? soStem : rcStem) + ExtensionOf(file);
  out.real = RealPath(so ? out.so : out.rc);
  if (foundModules().Keep(foundKey, marks, out, hostDir) == plat::changes::Kept::LookAgain && !again)
    return TryFolder(dirWin, file, out, true);
  return true;
}

bool IsSystemDirectory(const std::u16string& dirWin) {
  std::u16string full;
  if (plat::FullWindowsPath(dirWin.c_str(), full) != ERROR_SUCCESS) return false;
  return plat::EqualNoCase(full, plat::SystemDirectory());
}

bool TryBuiltin(const std::u16string& file, Resolved& out) {
  std::u16string canonical;
  if (!plat::FindBuiltinModule(file, &canonical) || !plat::IsBuiltinModuleAvailable(file)) return false;
  out.builtin = true;
  out.builtinName = canonical;
  out.winPath = plat::SystemDirectory() + u"\\" + canonical;
  return true;
}

DWORD Resolve(std::u16string name, Resolved& out) {
  for (auto& c : name)
    if (c == u'/') c = u'\\';
  if (name.empty()) return ERROR_MOD_NOT_FOUND;
  if (name.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  const bool hasFolder = name.find_first_of(u"\\:") != std::u16string::npos;
  const std::u16string file = CompleteFileName(FileNameOf(name));
  if (file.empty() || file == u"." || file == u"..") return ERROR_MOD_NOT_FOUND;
  if (hasFolder) {
    std::u16string dir = name.substr(0, name.size() - FileNameOf(name).size());
    if (dir.size() > 1 && dir.back() == u'\\' && dir[dir.size() - 2] != u':') dir.pop_back();
    if (IsSystemDirectory(dir) && TryBuiltin(file, out)) return ERROR_SUCCESS;
    return TryFolder(dir, file, out) ? ERROR_SUCCESS : ERROR_MOD_NOT_FOUND;
  }
  if (TryBuiltin(file, out)) return ERROR_SUCCESS;
  std::vector<std::u16string> dirs;
  const std::u16string exe = plat::HostExecutablePath();
  if (!exe.empty()) {
    std::size_t slash = exe.rfind(u'\\');
    if (slash != std::u16string::npos) dirs.push_back(exe.substr(0, slash == 2 ? 3 : slash));
  }
  dirs.push_back(plat::SystemDirectory());
  dirs.push_back(plat::WindowsDirectory());
  dirs.push_back(plat::CurrentDirectory());
  std::u16string path;
  if (plat::LookupEnvironmentVariable(u"PATH", path)) {
    std::size_t i = 0;
    while (i <= path.size()) {
      std::size_t j = path.find(u';', i);
      if (j == std::u16string::npos) j = path.size();
      std::u16string d = path.substr(i, j - i);
      i = j + 1;
      while (!d.empty() && d.front() == u' ') d.erase(d.begin());
      while (!d.empty() && d.back() == u' ') d.pop_back();
      if (d.size() >= 2 && d.front() == u'"' && d.back() == u'"') d = d.substr(1, d.size() - 2);
      if (!d.empty()) dirs.push_back(d);
    }
  }
  for (const auto& d : dirs)
    if (TryFolder(d, file, out)) return ERROR_SUCCESS;
  return ERROR_MOD_NOT_FOUND;
}

// ---- the module table -----------------------------------------------------------------

std::u16string DefaultHostPath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  std::string exe = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string("host");
  std::size_t slash = exe.rfind('/');
  if (slash != std::string::npos) exe = exe.substr(slash + 1);
  return plat::SystemDirectory() + u"\\" + plat::FromUtf8(exe) + u".exe";
}

std::shared_ptr<Module> HostLocked(Loader& l) {
  if (!l.host) {
    auto m = std::make_shared<Module>();
    m->type = ModType::Host;
    m->handle = static_cast<HMODULE>(plat::InsertHandle(m));
    l.host = m;
  }
  return l.host;
}

std::u16string PathOf(const Module& m) {
  if (m.type != ModType::Host) return m.winPath;
  std::u16string exe = plat::HostExecutablePath();
  return exe.empty() ? DefaultHostPath() : exe;
}

// The module behind a handle (NULL: the host executable), or null.
std::shared_ptr<Module> ByHandleLocked(Loader& l, HMODULE h) {
  if (!h) return HostLocked(l);
  if (l.host && l.host->handle == h) return l.host;
  for (const auto& m : l.modules)
    if (m->handle == h) return m;
  return nullptr;
}

// An export of the shared object itself, not of a library it depends on.
void* OwnSymbol(const Module& m, const char* name) {
  if (!m.dl) return nullptr;
  dlerror();
  void* p = dlsym(m.dl, name);
  if (!p) return nullptr;
  Dl_info info;
  link_map* owner = nullptr;
  if (!dladdr1(p, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || owner != m.map) return nullptr;
  return p;
}

// ---- modules kept mapped ---------------------------------------------------------------

// Closes the object and lets go of the copy it was mapped from.
void Unmap(void* dl, ObjectCopy& copy) {
  if (dl) dlclose(dl);
  plat::loaded::ReleaseCopy(copy);
}

// A kept object of `key` mapped from the file as it is now, taken out of the kept list; a
// kept object of `key` from a file since changed is unmapped (the dynamic loader would
// answer it again for the same path).
bool TakeKept(Loader& l, const std::string& key, const FileStamp& stamp, KeptObject& out) {
  for (auto it = l.kept.begin(); it != l.kept.end(); ++it) {
    if (it->key != key) continue;
    KeptObject k = *it;
    l.kept.erase(it);
    if (k.stamp == stamp) {
      out = k;
      return true;
    }
    Unmap(k.dl, k.copy);
    return false;
  }
  return false;
}

// Unmaps the kept objects whose files were removed, replaced or changed since. Done before
// the dynamic loader maps a file: it takes a file for an object it has mapped when their
// device and inode numbers are the same, and a removed file's inode number is soon reused.
void DropStaleKept(Loader& l) {
  for (auto it = l.kept.begin(); it != l.kept.end();) {
    FileStamp now;
    if (plat::loaded::StampOf(it->key, now) && now == it->stamp) {
      ++it;
      continue;
    }
    Unmap(it->dl, it->copy);
    it = l.kept.erase(it);
  }
}

// The last free of a shared object: kept mapped when its storage is as it was right after it
// was mapped, unmapped otherwise.
// The unload of the last reference: the object kept mapped for a later load of the same
// file when it is as it was loaded, else unmapped. Never fails: without the memory to judge
// or keep the object, it is unmapped (a FreeLibrary answers TRUE, as the system's does).
void ReleaseKeeping(Loader& l, Module& m);

void Release(Loader& l, Module& m) {
  try {
    ReleaseKeeping(l, m);
    return;
  } catch (const std::bad_alloc&) {
  }
  if (m.dl) Unmap(m.dl, m.copy);
  m.dl = nullptr;
  l.lastUnload = plat::UnloadReport{};
}

void ReleaseKeeping(Loader& l, Module& m) {
  plat::UnloadReport report;
  report.file = m.key;
  if (m.image) report.changes = plat::loaded::ChangesSince(m.dl, m.map, *m.image);
  else report.changes.push_back("no image of the loaded state");
  // A kept object must not read its file any more: the file may be written over in place
  // before the next load, and the object's code still runs when it is unmapped.
  if (report.changes.empty() && !m.privateCopy && !plat::loaded::MakePrivate(m.map))
    report.changes.push_back("pages not copied");
  if (report.changes.empty()) {
    if (l.kept.size() >= kMaxKept) {
      Unmap(l.kept.front().dl, l.kept.front().copy);
      l.kept.pop_front();
    }
    l.kept.push_back(KeptObject{m.key, m.stamp, m.dl, m.map, m.dllMain, m.image, true, m.copy});
    m.copy = ObjectCopy{};
    report.kept = true;
  } else {
    Unmap(m.dl, m.copy);
  }
  m.dl = nullptr;
  l.lastUnload = std::move(report);
}

std::shared_ptr<const plat::ResourceTable> ParseScript(const std::string& host, DWORD& err,
                                                       const struct stat* scriptStat = nullptr) {
  // Parsed once while the script and its files are unchanged.
  std::string error;
  auto table = plat::ParsedResourceScript(host, error, scriptStat);
  if (!table) {
    t_diagnostic = error;
    err = ERROR_BAD_EXE_FORMAT;
    return nullptr;
  }
  return table;
}

void Unregister(Loader& l, const std::shared_ptr<Module>& m) {
  for (auto it = l.modules.begin(); it != l.modules.end(); ++it) {
    if (*it == m) {
      l.modules.erase(it);
      break;
    }
  }
  plat::RemoveHandle(m->handle);
}

BOOL CallDllMain(const Module& m, DWORD reason) {
  try {
    return m.dllMain(reinterpret_cast<HINSTANCE>(m.handle), reason, nullptr);
  } catch (...) {
    return FALSE;
  }
}

HMODULE LoadLocked(Loader& l, const std::u16string& name, DWORD flags) {
  Resolved r;
  DWORD err = Resolve(name, r);
  if (err != ERROR_SUCCESS) {
    t_diagnostic = "no file serves " + plat::ToUtf8(name);
    SetLastError(err);
    return nullptr;
  }
  const bool asData = (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                                LOAD_LIBRARY_AS_IMAGE_RESOURCE)) != 0;
  const std::string key = r.builtin ? "builtin:" + plat::ToUtf8(plat::UpperCase(r.builtinName))
                                    : r.real;
  // The same file loaded before: one more reference. A module loaded with its code also
  // serves a request for its resources only.
  for (int pass = 0; pass < (asData ? 2 : 1); ++pass) {
    for (const auto& m : l.modules) {
      if (m->key == key && m->dataFile == (pass == 1)) {
        ++m->refs;
        return m->handle;
      }
    }
  }
  auto m = std::make_shared<Module>();
  m->key = key;
  m->winPath = r.winPath;
  if (r.builtin) {
    m->type = ModType::Builtin;
    m->builtinName = r.builtinName;
  } else {
    if (!r.rc.empty()) {
      m->resources = ParseScript(r.rc, err, r.rcStat ? &*r.rcStat : nullptr);
      m->script = r.rc;
      if (!m->resources) {
        SetLastError(err);
        return nullptr;
      }
    }
    if (!r.so.empty() && !asData) {
      m->type = ModType::Shared;
      KeptObject kept;
      if (r.soStamp) m->stamp = *r.soStamp;
      bool stamped = r.soStamp || plat::loaded::StampOf(r.so, m->stamp);
      if (stamped && TakeKept(l, key, m->stamp, kept)) {
        m->dl = kept.dl;
        m->map = kept.map;
        m->dllMain = kept.dllMain;
        m->image = kept.image;
        m->privateCopy = kept.privateCopy;
        m->copy = kept.copy;
      } else {
        DropStaleKept(l);
        // An object the process has mapped already (linked in, or opened by its path by
        // another) is taken as it is, and unmapped at its last free here, as before.
        // Anything else is mapped from a sealed copy of the parts of its file that are mapped:
        // what it runs from cannot change under it, and a file caught half written fails here
        // with an error.
        m->dl = dlopen(r.so.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        const bool mappedBefore = m->dl != nullptr;
        if (!mappedBefore) {
          err = plat::loaded::CopyObject(r.so, m->copy);
          // A process that can hold no copy (a file-size limit the copy would pass: it is never
          // written past, so no SIGXFSZ) maps the file itself, checked whole before and unmoved
          // after, its pages moved into its own memory at once.
          const bool inPlace = err == ERROR_CANNOT_MAKE;
          if (inPlace) err = plat::loaded::CheckedInPlace(r.so, &m->stamp);
          if (err != ERROR_SUCCESS) {
            t_diagnostic = err == ERROR_SHARING_VIOLATION ? "the shared object changed while it was read"
                           : err == ERROR_BAD_EXE_FORMAT   ? "the shared object is not whole"
                                                           : "cannot read the shared object";
            SetLastError(err);
            return nullptr;
          }
          stamped = true;
          if (inPlace) {
            m->dl = dlopen(r.so.c_str(), RTLD_NOW | RTLD_LOCAL);
            link_map* map = nullptr;
            if (m->dl && dlinfo(m->dl, RTLD_DI_LINKMAP, &map) == 0 && map) m->privateCopy = plat::loaded::MakePrivate(map);
            if (m->dl && !plat::loaded::SameAsChecked(r.so, m->stamp)) {
              dlclose(m->dl);
              t_diagnostic = "the shared object changed while it was mapped";
              SetLastError(ERROR_SHARING_VIOLATION);
              return nullptr;
            }
          } else {
            m->stamp = m->copy.stamp;  // the file as it was read
            m->dl = dlopen(m->copy.path.c_str(), RTLD_NOW | RTLD_LOCAL);
            m->privateCopy = m->dl != nullptr;
          }
        }
        if (!m->dl) {
          const char* why = dlerror();
          t_diagnostic = why ? why : "cannot load the shared object";
          plat::loaded::ReleaseCopy(m->copy);
          SetLastError(ERROR_BAD_EXE_FORMAT);
          return nullptr;
        }
        if (dlinfo(m->dl, RTLD_DI_LINKMAP, &m->map) != 0) m->map = nullptr;
        m->dllMain = reinterpret_cast<DllMainProc>(OwnSymbol(*m, "DllMain"));
        if (stamped && m->map && !mappedBefore) m->image = plat::loaded::TakeImage(m->map);
      }
    } else {
      m->type = ModType::Resource;
      m->dataFile = asData;
    }
  }
  m->handle = static_cast<HMODULE>(plat::InsertHandle(m));
  l.modules.push_back(m);
  if (m->dllMain && !(flags & DONT_RESOLVE_DLL_REFERENCES)) {
    // The module is in the table while DllMain runs, so that it can use its own handle.
    if (!CallDllMain(*m, DLL_PROCESS_ATTACH)) {
      CallDllMain(*m, DLL_PROCESS_DETACH);  // Windows detaches a module that refused
      Unregister(l, m);
      Unmap(m->dl, m->copy);
      m->dl = nullptr;
      t_diagnostic = "DllMain refused the attach";
      SetLastError(ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
    m->attached = true;
  }
  return m->handle;
}

std::u16string WideArg(LPCSTR s) { return plat::AnsiToWide(s, 0); }

// Copies a path to a caller buffer with the GetModuleFileName truncation protocol.
template <class Ch>
DWORD CopyPathOut(const std::basic_string<Ch>& path, Ch* buffer, DWORD size) {
  if (size == 0 || !buffer) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() < size) {
    std::memcpy(buffer, path.data(), path.size() * sizeof(Ch));
    buffer[path.size()] = 0;
    return static_cast<DWORD>(path.size());
  }
  std::memcpy(buffer, path.data(), (size - 1) * sizeof(Ch));
  buffer[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

}  // namespace

namespace plat {

std::string LastLoadDiagnostic() { return t_diagnostic; }

UnloadReport LastUnload() {
  auto& l = loader();
  Guard g(l.lock);
  return l.lastUnload;
}

bool ReferenceIfUnchanged(HMODULE module, const std::u16string& name, std::string* servingFile) {
  if (servingFile) servingFile->clear();
  try {
    const plat::disk::CallScope oneLook;
    auto& l = loader();
    Guard g(l.lock);
    auto m = module ? ByHandleLocked(l, module) : nullptr;
    if (!m || m->type != ModType::Shared || m->dataFile || !m->dl) return false;
    Resolved r;
    if (Resolve(name, r) != ERROR_SUCCESS || r.builtin || r.so.empty() || r.real != m->key) return false;
    FileStamp now;
    if (r.soStamp) now = *r.soStamp;
    else if (!plat::loaded::StampOf(r.so, now)) return false;
    if (!(now == m->stamp)) return false;
    // A reference held for long must not read the file: it may be written over in place
    // meanwhile. The pages are moved only while no other reference can be running the module.
    if (!m->privateCopy) {
      if (m->refs != 1 || !plat::loaded::MakePrivate(m->map)) return false;
      m->privateCopy = true;
    }
    if (servingFile && name.size() > 3 && name[1] == u':' && name[2] == u'\\' &&
        name.find(u'/') == std::u16string::npos && !plat::FindBuiltinModule(CompleteFileName(FileNameOf(name)), nullptr))
      *servingFile = r.so;
    ++m->refs;
    return true;
  } catch (...) {
    if (servingFile) servingFile->clear();
    return false;
  }
}

bool ReferenceAgain(HMODULE module) {
  auto& l = loader();
  Guard g(l.lock);
  auto m = module ? ByHandleLocked(l, module) : nullptr;
  if (!m || m->type != ModType::Shared || m->dataFile || !m->dl || !m->privateCopy) return false;
  ++m->refs;
  return true;
}

std::shared_ptr<const ResourceTable> ModuleResources(HMODULE module, bool* knownModule, bool dataFiles) {
  auto& l = loader();
  Guard g(l.lock);
  auto m = ByHandleLocked(l, module);
  if (knownModule) *knownModule = m != nullptr;
  if (!m) return nullptr;
  if (dataFiles && !m->dataChecked && m->resources && !m->script.empty()) {
    m->dataChecked = true;
    if (!plat::ResourceDataUnchanged(m->script, m->resources)) {
      DWORD err = ERROR_SUCCESS;
      if (auto fresh = ParseScript(m->script, err)) {
        m->retired.push_back(m->resources);
        m->resources = std::move(fresh);
      }
    }
  }
  return m->resources;
}

bool ModuleOwnsResource(HMODULE module, const void* entry) {
  auto& l = loader();
  Guard g(l.lock);
  auto m = ByHandleLocked(l, module);
  if (!m || !entry) return false;
  if (m->resources && m->resources->Owns(entry)) return true;
  for (const auto& t : m->retired)
    if (t->Owns(entry)) return true;
  return false;
}

}  // namespace plat

extern "C" {

HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  if (!lpLibFileName || hFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    t_diagnostic.clear();
    const plat::disk::CallScope oneLook;  // the folders searched are looked at as of now
    auto& l = loader();
    Guard g(l.lock);
    return LoadLocked(l, std::u16string(plat::View(lpLibFileName)), dwFlags);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) { return LoadLibraryExW(lpLibFileName, nullptr, 0); }

HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  if (!lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::u16string name = WideArg(lpLibFileName);
  return LoadLibraryExW(name.c_str(), hFile, dwFlags);
}

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) { return LoadLibraryExA(lpLibFileName, nullptr, 0); }

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  auto& l = loader();
  Guard g(l.lock);
  auto m = ByHandleLocked(l, hModule);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  FARPROC proc = nullptr;
  const bool byOrdinal = (reinterpret_cast<std::uintptr_t>(lpProcName) >> 16) == 0;
  if (!byOrdinal) {  // no module here exports by ordinal
    if (m->type == ModType::Builtin) proc = plat::FindBuiltinExport(m->builtinName, lpProcName);
    else if (m->type == ModType::Shared) proc = reinterpret_cast<FARPROC>(OwnSymbol(*m, lpProcName));
  }
  if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
  return proc;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  auto& l = loader();
  Guard g(l.lock);
  auto m = hLibModule ? ByHandleLocked(l, hLibModule) : nullptr;
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (m->type == ModType::Host) return TRUE;
  if (--m->refs > 0) return TRUE;
  if (m->attached) {
    m->attached = false;
    CallDllMain(*m, DLL_PROCESS_DETACH);
  }
  if (m->refs > 0) return TRUE;  // DllMain loaded itself again while detaching
  Unregister(l, m);
  if (m->dl) Release(l, *m);
  return TRUE;
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  auto& l = loader();
  Guard g(l.lock);
  if (!lpModuleName) return HostLocked(l)->handle;
  try {
    std::u16string name(plat::View(lpModuleName));
    for (auto& c : name)
      if (c == u'/') c = u'\\';
    const bool hasFolder = name.find_first_of(u"\\:") != std::u16string::npos;
    std::u16string want;
    if (hasFolder) {
      std::u16string full;
      if (plat::FullWindowsPath(name.c_str(), full) == ERROR_SUCCESS)
        want = full.substr(0, full.size() - FileNameOf(full).size()) + CompleteFileName(FileNameOf(full));
    } else {
      want = CompleteFileName(name);
    }
    auto matches = [&](const Module& m) {
      const std::u16string path = PathOf(m);
      return hasFolder ? plat::EqualNoCase(path, want) : plat::EqualNoCase(FileNameOf(path), want);
    };
    if (!want.empty()) {
      for (const auto& m : l.modules)
        if (!m->dataFile && matches(*m)) return m->handle;
      auto host = HostLocked(l);
      if (matches(*host)) return host->handle;
    }
  } catch (...) {
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName) return GetModuleHandleW(nullptr);
  const std::u16string name = WideArg(lpModuleName);
  return GetModuleHandleW(name.c_str());
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  return plat::NoThrow<DWORD>(0, [&]() -> DWORD {
    std::u16string path;
    {
      auto& l = loader();
      Guard g(l.lock);
      auto m = ByHandleLocked(l, hModule);
      if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
      }
      path = PathOf(*m);
    }
    return CopyPathOut(path, lpFilename, nSize);
  });
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  return plat::NoThrow<DWORD>(0, [&]() -> DWORD {
    // The W form finds the module; its path is given in the ANSI code page.
    std::u16string path(32768, u'\0');
    const DWORD n = GetModuleFileNameW(hModule, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return 0;  // the W form's error stands
    path.resize(n);
    std::string bytes = plat::WideToAnsi(path, 0);
    if (lpFilename && nSize > 0 && bytes.size() >= nSize) {
      // Cut before a double-byte character that would not fit whole.
      const UINT cp = plat::ResolveCodePage(0);
      std::size_t i = 0;
      while (i < nSize - 1) {
        std::size_t step = plat::IsLeadByte(cp, static_cast<BYTE>(bytes[i])) ? 2 : 1;
        if (i + step > nSize - 1) break;
        i += step;
      }
      std::memcpy(lpFilename, bytes.data(), i);
      std::memset(lpFilename + i, 0, nSize - i);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return nSize;
    }
    return CopyPathOut(bytes, lpFilename, nSize);
  });
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
  auto& l = loader();
  Guard g(l.lock);
  if (!hLibModule || !ByHandleLocked(l, hLibModule)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
