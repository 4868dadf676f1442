/*
 * Locates a printer's UI resource module and its settings library from the driver record the
 * spooler keeps, then reads UI strings and preset names through them. UiStrings and
 * SettingsLibraryPath each take a file name and resolve it against a driver folder. ValueWords
 * reads from the module UiStrings returns. PresetNames loads the settings library only long enough
 * to ask it for the settings file's name, then reads the preset list from that file.
 * PresetEntryOfWords maps words like "PresetList12" back to an entry number.
 */
#include "ui_strings.h"

#include <cstdint>
#include <vector>

#include "context/display_text.h"
#include "host_files.h"
#include "host_text.h"
#include "plat/paths.h"
#include "win/errors.h"
#include "win/loader.h"
#include "win/profile.h"
#include "win/resources.h"
#include "win/spool.h"

namespace drvhost {

HMODULE UiStrings(HANDLE printer) {
  DWORD needed = 0;
  // The first call only learns the size; a size below the fixed record means the driver has no
  // level-2 record.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return nullptr;
  std::vector<BYTE> buf(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buf.data(), needed, &needed)) return nullptr;
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
  const std::u16string dataFile = info->pDataFile ? info->pDataFile : u"";
  std::string host, text, error;
  if (dataFile.empty() || plat::MapPath(dataFile.c_str(), host) != ERROR_SUCCESS ||
      !ReadInputFile(host, "model description", kMaxTextFile, text, error))
    return nullptr;
  const std::string key = "*UIResDLLName:";
  const std::size_t at = text.find(key);
  // npos carries forward: with no key, open and close stay npos and the check below rejects. For
  // `*UIResDLLName: "ui.dll"`, open and close are the two quotes, and close must fall before the
  // line's end.
  const std::size_t open = at == std::string::npos ? at : text.find('"', at + key.size());
  const std::size_t close = open == std::string::npos ? open : text.find('"', open + 1);
  const std::size_t eol = at == std::string::npos ? at : text.find('\n', at);
  if (close == std::string::npos || close > eol || close - open - 1 > 64) return nullptr;
  const std::u16string name = U16(text.substr(open + 1, close - open - 1));
  // Separators, a drive colon and ".." are refused, so the name can only pick a file in the data
  // file's own folder.
  if (name.empty() || name.find_first_of(u"\\/:") != std::u16string::npos || name.find(u"..") != std::u16string::npos)
    return nullptr;
  // With no backslash in dataFile, rfind gives npos and npos + 1 wraps to 0, so the path is the
  // bare name.
  const std::u16string path = dataFile.substr(0, dataFile.rfind(u'\\') + 1) + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// The UI's string for a value id, as a choice shows it: the control label's string or the
// value id's own; empty when the strings have none.
std::string ValueWords(HMODULE strings, DWORD valueId) {
  if (!strings || !valueId) return {};
  WCHAR text[256] = {};
  const int n = LoadStringW(strings, static_cast<UINT>(SubstituteDisplayStringId(valueId)), text, 256);
  return n > 0 ? U8(std::u16string_view(text, static_cast<std::size_t>(n))) : std::string();
}

std::u16string SettingsLibraryPath(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_3W)) return {};
  std::vector<BYTE> bytes(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, bytes.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(bytes.data());
  if (!info->pDriverPath) return {};
  std::u16string path = info->pDriverPath;
  const std::size_t slash = path.rfind(u'\\');
  // With no backslash, the result is the bare "Constrix.dll".
  return (slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1)) + u"Constrix.dll";
}

bool PresetNames(HANDLE printer, const std::string& printerName, std::vector<std::string>& names) {
  names.clear();
  const std::u16string library = SettingsLibraryPath(printer);
  if (library.empty()) return false;
  HMODULE module = LoadLibraryW(library.c_str());
  if (!module) return false;
  using IniNameFn = std::int32_t (*)(const char*, std::int32_t, char*, std::int32_t*);
  const auto iniName = ProcCast<IniNameFn>(GetProcAddress(module, "ExcGetIniFileName"));
  char path[261] = {};
  std::int32_t needed = 0;
  // The name counts only when the export answers 0 and reports a non-empty path whose length fits
  // the 261-byte buffer.
  const bool named = iniName && iniName(printerName.c_str(), static_cast<std::int32_t>(sizeof path), path, &needed) == 0 &&
                     path[0] && needed > 0 && needed <= static_cast<std::int32_t>(sizeof path);
  FreeLibrary(module);
  if (!named) return false;
  // Forces a terminator in case the export filled the buffer to the end.
  path[sizeof path - 1] = 0;
  const std::u16string file = U16(path), section = U16(printerName);
  // Presets 0-15, as the list holds them.
  const UINT count = GetPrivateProfileIntW(section.c_str(), u"Count", 0, file.c_str());
  for (UINT n = 0; n < count && n < 16; ++n) {
    const std::u16string key = u"PresetList" + U16(std::to_string(n)) + u"Name";
    WCHAR name[256] = {};
    const DWORD length = GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", name, 256, file.c_str());
    // A listed entry with no name still adds an empty string, so each name's index stays its entry
    // number.
    names.push_back(U8(std::u16string_view(name, length)));
  }
  return true;
}

int PresetEntryOfWords(const std::string& words) {
  static const std::string kPrefix = "PresetList";
  // One to three digits must follow the prefix: "PresetList015" gives 15, while "PresetList" and
  // "PresetList1234" give -1.
  if (words.size() <= kPrefix.size() || words.size() > kPrefix.size() + 3 || words.compare(0, kPrefix.size(), kPrefix))
    return -1;
  int n = 0;
  for (std::size_t i = kPrefix.size(); i < words.size(); ++i) {
    if (words[i] < '0' || words[i] > '9') return -1;
    n = n * 10 + (words[i] - '0');
  }
  return n;
}

}  // namespace drvhost
