// The slot through which the table of extension modules reaches the context.
#include "context/extension_modules.h"

namespace {

ModuleTableSource g_moduleTableSource = nullptr;
ModuleEventTakers g_moduleEventTakers = nullptr;

}  // namespace

void SetModuleTableSource(ModuleTableSource source, ModuleEventTakers takers) {
  g_moduleTableSource = source;
  g_moduleEventTakers = takers;
}

ModuleEventTakers GetModuleEventTakers() { return g_moduleEventTakers; }

const ExtensionModule* GetModuleTable(std::int32_t* count) {
  if (g_moduleTableSource) return g_moduleTableSource(count);
  if (count) *count = 0;
  return nullptr;
}
