// Built-in system modules: modules the platform supplies itself (userenv.dll, shell32.dll,
// ole32.dll, and whatever other parts of the platform register), each a table of exported
// names. LoadLibraryW finds them by bare name without regard to case, or by a path in the
// system directory, before any file; GetProcAddress answers from the table.
#pragma once

// Exported by the platform library (built with hidden visibility otherwise).
#pragma GCC visibility push(default)

#include <string>
#include <utility>
#include <vector>

#include "win/types.h"

namespace plat {

struct BuiltinExport {
  std::string name;
  FARPROC proc;
};

// Casts any function to the FARPROC form of an export table (through void(*)(), the
// conversion that says the signature is restored by the caller).
template <class F>
FARPROC AsFarProc(F* f) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

// Registers (or replaces) a module under its file name, e.g. "userenv.dll". A replaced
// module's exports change for later GetProcAddress calls only.
void RegisterBuiltinModule(const std::u16string& name, std::vector<BuiltinExport> exports);
// Makes a registered module missing (false) or present again (true), so that tests can
// exercise the answer of a machine without it. A missing module fails new LoadLibraryW
// calls with ERROR_MOD_NOT_FOUND; handles already held stay valid. False for an unknown name.
bool SetBuiltinModuleAvailable(const std::u16string& name, bool available);
// Whether a name (file name with extension, any case) is a registered, available module.
bool IsBuiltinModuleAvailable(const std::u16string& name);
// The export of a built-in module, or null. The module's registered name, exactly as
// registered, goes in *canonical when given and found.
FARPROC FindBuiltinExport(const std::u16string& module, const std::string& exportName);
bool FindBuiltinModule(const std::u16string& name, std::u16string* canonical);

// The Windows path of the host executable's module (GetModuleHandleW(NULL),
// GetModuleFileNameW(NULL)), whose folder is searched first for bare names. Empty: unknown;
// the file name then answers C:\Windows\system32\<program>.exe and no folder is searched.
void SetHostExecutablePath(const std::u16string& winPath);
std::u16string HostExecutablePath();

// Why the last LoadLibrary* call of this thread failed, beyond its error code: the shared
// object loader's message or the resource script's "<file>(<line>): <what>". Empty after a
// successful load.
std::string LastLoadDiagnostic();

// The last shared object unloaded by its last FreeLibrary. FreeLibrary keeps an object mapped
// when its writable static storage (and the freeing thread's block of its thread-local
// storage) is byte for byte as it was right after the object was mapped, before its DllMain
// ran: a later load of the same unchanged file takes it back, attaching it again, instead of
// mapping the file again. `changes` names the places that differed (symbol+offset), at most 64.
struct UnloadReport {
  std::string file;  // the object's real host path
  bool kept = false;
  std::vector<std::string> changes;
};
UnloadReport LastUnload();

// One more reference to `module` when a load of `name` now would be served by it: the same
// shared object, from the same file unchanged since it was mapped (its device, inode, size and
// times; the folder's watch answers without a look while nothing changed there). False, and
// no reference, when the file was replaced, changed or removed, or another file serves the name.
// The module's pages are first made its own (see LastUnload), so that its file may be written
// over in place while the reference is held; that is done only while the caller's reference
// is the module's only one (false otherwise).
// With servingFile: the host path of the shared object that serves the name goes there on
// success, when the name is a full path with a drive whose file name no built-in module has
// (what serves it then hangs on that file and the folders on its way alone); empty otherwise.
bool ReferenceIfUnchanged(HMODULE module, const std::u16string& name, std::string* servingFile = nullptr);
// One more reference to a module that ReferenceIfUnchanged found unchanged before, for a
// caller that knows nothing changed since on the way to its file (see servingFile): false
// when the module is gone, is not such a module, or its pages were never made its own.
bool ReferenceAgain(HMODULE module);

namespace ui {

// Drops the reference the spooler keeps to the interface library it loaded for
// DocumentPropertiesW, if any (as taking a root and the exit do): the library's last
// FreeLibrary, which LastUnload reports, comes then unless another reference is held.
void ReleaseKeptInterfaceLibrary();

}  // namespace ui

}  // namespace plat

#pragma GCC visibility pop
