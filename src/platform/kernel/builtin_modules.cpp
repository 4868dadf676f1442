// The registry of built-in system modules.
#include "plat/builtin_modules.h"

#include <atomic>
#include <mutex>

#include "kernel/builtin_modules.h"

#include "plat/wstr.h"
#include "win/loader.h"

namespace plat {
namespace {

struct Module {
  std::u16string name;
  std::vector<BuiltinExport> exports;
  bool available = true;
};

struct Registry {
  std::mutex lock;
  std::vector<Module> modules;
  std::u16string hostExecutable;
};

void RegisterLocked(Registry& r, const std::u16string& name, std::vector<BuiltinExport> exports) {
  for (auto& m : r.modules) {
    if (EqualNoCase(m.name, name)) {
      m.exports = std::move(exports);
      return;
    }
  }
  r.modules.push_back(Module{name, std::move(exports), true});
}

// The modules the platform's parts offered while it loaded, newest first; taken in by the
// registry at its next use.
std::atomic<OfferedModule*> g_offered{nullptr};

// Takes in the modules offered since the last use, in the order they were offered. Caller
// holds r.lock. Those taken leave the list only once all of them are in (no memory on the way
// leaves them for the next use).
void TakeOffered(Registry& r) {
  OfferedModule* newest = g_offered.load(std::memory_order_acquire);
  if (!newest) return;
  std::vector<OfferedModule*> offered;
  for (OfferedModule* m = newest; m; m = m->next) offered.push_back(m);
  for (auto it = offered.rbegin(); it != offered.rend(); ++it) {
    std::vector<BuiltinExport> exports;
    for (std::size_t i = 0; i < (*it)->count; ++i) exports.push_back({(*it)->exports[i].name, (*it)->exports[i].proc});
    RegisterLocked(r, (*it)->name, std::move(exports));
  }
  if (g_offered.compare_exchange_strong(newest, nullptr, std::memory_order_acq_rel)) return;
  // Offered meanwhile: those stay for the next use.
  for (OfferedModule* m = g_offered.load(std::memory_order_acquire); m; m = m->next)
    if (m->next == offered.front()) {
      m->next = nullptr;
      return;
    }
}

Registry& registry() {
  static Registry* r = [] {
    auto* reg = new Registry;  // never destroyed: used during exit
    RegisterLocked(*reg, u"userenv.dll", {{"GetUserProfileDirectoryW", AsFarProc(&GetUserProfileDirectoryW)}});
    RegisterLocked(*reg, u"shell32.dll", {{"SHGetKnownFolderPath", AsFarProc(&SHGetKnownFolderPath)}});
    RegisterLocked(*reg, u"ole32.dll",
                   {{"CoTaskMemAlloc", AsFarProc(&CoTaskMemAlloc)},
                    {"CoTaskMemRealloc", AsFarProc(&CoTaskMemRealloc)},
                    {"CoTaskMemFree", AsFarProc(&CoTaskMemFree)}});
    return reg;
  }();
  return *r;
}

Module* FindLocked(Registry& r, std::u16string_view name) {
  for (auto& m : r.modules)
    if (EqualNoCase(m.name, name)) return &m;
  return nullptr;
}

}  // namespace

void OfferBuiltinModule(OfferedModule& module) noexcept {
  OfferedModule* head = g_offered.load(std::memory_order_relaxed);
  do {
    module.next = head;
  } while (!g_offered.compare_exchange_weak(head, &module, std::memory_order_release, std::memory_order_relaxed));
}

void RegisterBuiltinModule(const std::u16string& name, std::vector<BuiltinExport> exports) {
  auto& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  TakeOffered(r);
  RegisterLocked(r, name, std::move(exports));
}

bool SetBuiltinModuleAvailable(const std::u16string& name, bool available) {
  auto& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  TakeOffered(r);
  Module* m = FindLocked(r, name);
  if (!m) return false;
  m->available = available;
  return true;
}

bool IsBuiltinModuleAvailable(const std::u16string& name) {
  auto& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  TakeOffered(r);
  Module* m = FindLocked(r, name);
  return m && m->available;
}

bool FindBuiltinModule(const std::u16string& name, std::u16string* canonical) {
  auto& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  TakeOffered(r);
  Module* m = FindLocked(r, name);
  if (!m) return false;
  if (canonical) *canonical = m->name;
  return true;
}

FARPROC FindBuiltinExport(const std::u16string& module, const std::string& exportName) {
  auto& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  TakeOffered(r);
  Module* m = FindLocked(r, module);
  if (!m) return nullptr;
  for (const auto& e : m->exports)
    if (e.name == exportName) return e.proc;  // export names are case-sensitive
  return nullptr;
}

void SetHostExecutablePath(const std::u16string& winPath) {
  auto& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  TakeOffered(r);
  r.hostExecutable = winPath;
}

std::u16string HostExecutablePath() {
  auto& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  TakeOffered(r);
  return r.hostExecutable;
}

}  // namespace plat
