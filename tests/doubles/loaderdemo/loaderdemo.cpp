// A module with code, loaded by name in the loader tests.
#include <string>

#include "plat/wstr.h"
#include "win/compstui.h"
#include "win/env.h"
#include "win/loader.h"

namespace {

// Attaches of this mapping not yet detached: back to 0 at the detach, so that an object
// nobody changed otherwise stays as it was mapped.
int g_attachCount = 0;
int g_sheetCalls = 0;  // DrvDocumentPropertySheets calls since the attach
int g_state = 0;
thread_local int t_state = 0;

void Log(const std::u16string& entry) {
  WCHAR buf[2048];
  DWORD n = GetEnvironmentVariableW(u"LOADERDEMO_LOG", buf, 2048);
  std::u16string log = n > 0 && n < 2048 ? std::u16string(buf, n) : std::u16string();
  log += entry + u";";
  SetEnvironmentVariableW(u"LOADERDEMO_LOG", log.c_str());
}

// Counts the mappings of the object in LOADERDEMO_MAPS: its constructors run once for each.
struct MapCount {
  MapCount() {
    WCHAR buf[16];
    const DWORD n = GetEnvironmentVariableW(u"LOADERDEMO_MAPS", buf, 16);
    int count = 0;
    for (DWORD i = 0; i < n && n < 16; ++i) count = count * 10 + (buf[i] - u'0');
    const std::string text = std::to_string(count + 1);
    SetEnvironmentVariableW(u"LOADERDEMO_MAPS", std::u16string(text.begin(), text.end()).c_str());
  }
};
const MapCount g_mapCount;

}  // namespace

KOVA_EXPORT BOOL DllMain(HINSTANCE hinst, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    ++g_attachCount;
    // The module's own handle works during the attach.
    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(hinst, path, MAX_PATH);
    std::u16string name(path, n);
    name = name.substr(name.rfind(u'\\') + 1);
    Log(u"attach:" + name);
    WCHAR flag[8];
    if (GetEnvironmentVariableW(u"LOADERDEMO_REFUSE", flag, 8) > 0) return FALSE;
  } else if (reason == DLL_PROCESS_DETACH) {
    --g_attachCount;
    g_sheetCalls = 0;
    Log(u"detach");
  }
  return TRUE;
}

KOVA_EXPORT int DemoAdd(int a, int b) { return a + b; }

KOVA_EXPORT int DemoAttachCount() { return g_attachCount; }

// State the detach leaves as it is: in the object's static storage, and in the calling
// thread's thread-local storage.
KOVA_EXPORT void DemoSetState(int value) { g_state = value; }
KOVA_EXPORT int DemoState() { return g_state; }
KOVA_EXPORT void DemoSetThreadState(int value) { t_state = value; }
KOVA_EXPORT int DemoThreadState() { return t_state; }

// A printer's interface library as the spooler calls it for a device-mode: the size it
// answers is the number of its calls since this mapping attached (this one included), so
// that a caller sees whether one library stayed loaded between calls.
KOVA_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
  if (info || !header) return -1;
  header->cbOut = static_cast<DWORD>(++g_sheetCalls);
  return 1;
}

// Not exported: GetProcAddress must not find it.
int DemoHidden() { return 7; }
