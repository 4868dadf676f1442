// The job-control library double: two exports and two operation tables that keep items in
// memory and log every call.
#include "job_control_double.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "outside/job_control_library.h"

namespace {

// With forUser set, the item answers only a non-null user equal to user, even when user is empty.
struct Item {
  std::u16string text;
  std::u16string user;  // empty: any user
  bool forUser = false;
};

std::mutex g_lock;
// The same values JobControlDoubleReset restores.
JobControlDoubleConfig g_config{0x105, TRUE, FALSE, 0};
std::map<DWORD, Item> g_items;
std::string g_log;
constexpr DWORD kHandle = 0x77;

// Characters from 0x80 up become '?'; a null text gives an empty string.
std::string Narrow(const WCHAR* s) {
  std::string out;
  for (; s && *s; ++s) out += *s < 0x80 ? static_cast<char>(*s) : '?';
  return out;
}

// Takes g_lock, which is not recursive: callers must log only while not holding it, which is why
// Get and GetUser log after their locked block and Attributes logs before locking.
void Log(const std::string& line) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_log += line + "\n";
}

std::string Hex(DWORD v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", v);
  return b;
}

// The size counts the NUL: "ab" needs 6 bytes. The needed size is set even when the buffer is
// missing or short, and both of those cases answer JC_MORE_DATA.
DWORD Answer(const Item& item, void* buffer, DWORD size, DWORD* needed) {
  const DWORD bytes = static_cast<DWORD>((item.text.size() + 1) * sizeof(WCHAR));
  if (needed) *needed = bytes;
  if (!buffer) return JC_MORE_DATA;
  if (size < bytes) return JC_MORE_DATA;
  std::memcpy(buffer, item.text.c_str(), bytes);
  return JC_OK;
}

DWORD WINAPI Prepare(const WCHAR* name) {
  Log("Prepare " + Narrow(name));
  return 0;
}

DWORD WINAPI Open(const WCHAR* name, DWORD* handle) {
  // A refused open answers 5 and sets the handle to 0.
  const DWORD result = g_config.refuseOpen ? 5 : 0;
  Log("Open " + Narrow(name) + " -> " + std::to_string(result));
  if (handle) *handle = result == 0 ? kHandle : 0;
  return result;
}

DWORD WINAPI Close(DWORD) {
  Log("Close");
  return 0;
}

DWORD WINAPI Attributes(DWORD, DWORD item, DWORD* flags) {
  Log("Attributes " + std::to_string(item));
  std::lock_guard<std::mutex> hold(g_lock);
  // Reports only whether the item exists, whatever its user.
  if (flags) *flags = g_items.count(item) ? JC_ATTR_PRESENT : 0;
  return 0;
}

DWORD WINAPI Get(DWORD, DWORD item, DWORD, void* buffer, DWORD size, DWORD* needed) {
  DWORD result = JC_NO_ITEM;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_items.find(item);
    if (it != g_items.end()) result = Answer(it->second, buffer, size, needed);
    else if (needed) *needed = 0;
  }
  Log("Get " + std::to_string(item) + " " + std::to_string(size) + " -> " + Hex(result));
  return result;
}

DWORD WINAPI GetUser(DWORD, DWORD item, DWORD, const WCHAR* user, void* buffer, DWORD size, DWORD* needed) {
  DWORD result = JC_NO_ITEM;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_items.find(item);
    // An item for one user is missing for every other user and for a null user: JC_NO_ITEM with a
    // needed size of 0.
    if (it != g_items.end() && (!it->second.forUser || (user && it->second.user == user)))
      result = Answer(it->second, buffer, size, needed);
    else if (needed)
      *needed = 0;
  }
  Log("GetUser " + std::to_string(item) + " " + Narrow(user) + " " + std::to_string(size) + " -> " + Hex(result));
  return result;
}

// Stores nothing: items change only through JobControlDoubleSetItem.
DWORD WINAPI Set(DWORD, DWORD item, DWORD, const void*, DWORD) {
  Log("Set " + std::to_string(item));
  return 0;
}
DWORD WINAPI Discard(DWORD, DWORD item) {
  Log("Discard " + std::to_string(item));
  return 0;
}
DWORD WINAPI Language(DWORD, DWORD, const void*) { return 0; }

DWORD WINAPI Mode(DWORD, DWORD set, DWORD clear) {
  Log("Mode " + std::to_string(set) + " " + std::to_string(clear));
  return 0;
}

// Answers the configured capability, 4 bytes, for any item.
DWORD WINAPI Ex(DWORD, DWORD item, DWORD, DWORD, void* buffer, DWORD size, DWORD* needed) {
  Log("Ex " + std::to_string(item));
  if (needed) *needed = 4;
  if (!buffer || size < 4) return JC_MORE_DATA;
  std::memcpy(buffer, &g_config.capability, 4);
  return 0;
}

DWORD WINAPI Create(DWORD mode, DWORD* handle) {
  Log("Create " + std::to_string(mode));
  // The handle encodes the mode; Convert subtracts 0x1000 to recover it.
  if (handle) *handle = 0x1000 + mode;
  return 0;
}
DWORD WINAPI Destroy(DWORD) { return 0; }
DWORD WINAPI Param(DWORD, DWORD parameter, const void* value, DWORD size) {
  // Anything but a credentials pair of exactly that size answers 87.
  if (parameter != JC_PARAM_CREDENTIALS || size != sizeof(JobControlTextPair) || !value) return 87;
  const auto* pair = static_cast<const JobControlTextPair*>(value);
  Log("Param " + Narrow(pair->first) + "/" + Narrow(pair->second));
  return 0;
}
DWORD WINAPI Convert(DWORD handle, const BYTE* input, DWORD length, BYTE* output, DWORD size, DWORD* outLength) {
  const std::string in(reinterpret_cast<const char*>(input), length);
  // Example: mode 2 and input "ab" give "[2]ab", length 5.
  const std::string out = "[" + std::to_string(handle - 0x1000) + "]" + in;
  if (outLength) *outLength = static_cast<DWORD>(out.size());
  // Only the size query is logged; the call that fills the output is not.
  if (!output) {
    Log("Convert " + in);
    return 0;
  }
  if (size < out.size()) return JC_MORE_DATA;
  std::memcpy(output, out.data(), out.size());
  return 0;
}

// Slots in table order, 0 to 12; slot 9 is null. The mask 1C00 sets bits 10 to 12, which clears
// GetUser, Mode and Ex.
JobControlInterface g_main{Prepare, Prepare, Open, Close, Attributes, Get, Set, Discard, Language, nullptr,
                           GetUser, Mode, Ex};
JobControlConversion g_conversion{Create, Destroy, Param, Convert};

// The main table with the steered slots null (kJobControlDoubleSlotsVariable), handed out
// instead of the whole one.
JobControlInterface g_hollow{};
// Counts pointer-sized slots, so the table must hold nothing else; the assert pins 13.
constexpr std::size_t kMainSlots = sizeof(JobControlInterface) / sizeof(void*);
static_assert(kMainSlots == 13);

// The steering of the environment: the highest version offered and the slots to leave
// null; false when it is not set.
bool Steered(WORD* highest, DWORD* nullSlots) {
  // "105:1C00" gives highest 0x105 and mask 0x1C00; "105" alone gives mask 0.
  const char* text = std::getenv(kJobControlDoubleSlotsVariable);
  if (!text || !*text) return false;
  char* end = nullptr;
  *highest = static_cast<WORD>(std::strtoul(text, &end, 16));
  *nullSlots = end && *end == ':' ? static_cast<DWORD>(std::strtoul(end + 1, nullptr, 16)) : 0;
  return true;
}

const JobControlInterface* MainTable() {
  WORD highest = 0;
  DWORD nullSlots = 0;
  if (!Steered(&highest, &nullSlots)) return &g_main;
  // g_hollow is rebuilt on each steered call and is shared by every caller that got it.
  void* slots[kMainSlots];
  std::memcpy(slots, &g_main, sizeof slots);
  for (std::size_t i = 0; i < kMainSlots; ++i)
    if (nullSlots & (1u << i)) slots[i] = nullptr;
  std::memcpy(&g_hollow, slots, sizeof slots);
  return &g_hollow;
}

WORD HighestVersion() {
  WORD highest = 0;
  DWORD nullSlots = 0;
  // The steering's version replaces the configured one even when it is lower.
  return Steered(&highest, &nullSlots) ? highest : g_config.highestVersion;
}

}  // namespace

// Version 0x181 gives the conversion table when offered. Versions from 0x101 up to the highest
// offered, and below 0x180, give the main table. Any other version answers 1 with a null table.
KOVA_EXPORT DWORD WINAPI JCGetInterface(WORD version, void** table) {
  DWORD result = 1;
  if (table) *table = nullptr;
  if (version == JC_VERSION_CONVERSION && g_config.offerConversion) {
    if (table) *table = &g_conversion;
    result = 0;
  } else if (version >= JC_VERSION_101 && version <= HighestVersion() && version < 0x180) {
    if (table) *table = const_cast<JobControlInterface*>(MainTable());
    result = 0;
  }
  Log("GetInterface " + Hex(version) + " -> " + std::to_string(result));
  return result;
}

KOVA_EXPORT DWORD WINAPI JCDisposeInterface(void* table) {
  // The table is told apart by its address alone.
  Log(table == &g_conversion ? "Dispose conversion" : table == &g_hollow ? "Dispose hollow" : "Dispose main");
  return 0;
}

KOVA_EXPORT void JobControlDoubleReset() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_config = JobControlDoubleConfig{0x105, TRUE, FALSE, 0};
  g_items.clear();
  g_log.clear();
}

KOVA_EXPORT void JobControlDoubleConfigure(const JobControlDoubleConfig* config) {
  std::lock_guard<std::mutex> hold(g_lock);
  // A null configuration changes nothing.
  if (config) g_config = *config;
}

KOVA_EXPORT void JobControlDoubleSetItem(DWORD item, const WCHAR* text, const WCHAR* user) {
  std::lock_guard<std::mutex> hold(g_lock);
  // A null text removes the item.
  if (!text) {
    g_items.erase(item);
    return;
  }
  Item value;
  value.text = text;
  value.forUser = user != nullptr;
  if (user) value.user = user;
  g_items[item] = value;
}

KOVA_EXPORT DWORD JobControlDoubleLog(char* buffer, DWORD size) {
  std::lock_guard<std::mutex> hold(g_lock);
  // The size counts the NUL. When the buffer is null or short nothing is copied, so a caller asks
  // once for the size and then again with a buffer that large.
  const DWORD needed = static_cast<DWORD>(g_log.size() + 1);
  if (buffer && size >= needed) std::memcpy(buffer, g_log.c_str(), needed);
  return needed;
}
