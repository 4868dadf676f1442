// The slot through which the table of extension modules reaches the context.
#include "context/extension_modules.h"

namespace {

ModuleTableSource g_moduleTableSource = nullptr;

}  // namespace

void SetModuleTableSource(ModuleTableSource source) { g_moduleTableSource = source; }

const ExtensionModule* GetModuleTable(std::int32_t* count) {
  if (g_moduleTableSource) return g_moduleTableSource(count);
  if (count) *count = 0;
  return nullptr;
}
