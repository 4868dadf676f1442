#include "ui_strings.h"

#include <vector>

#include "context/display_text.h"
#include "host_files.h"
#include "host_text.h"
#include "plat/paths.h"
#include "win/errors.h"
#include "win/loader.h"
#include "win/resources.h"
#include "win/spool.h"

namespace drvhost {

HMODULE UiStrings(HANDLE printer) {
  DWORD needed = 0;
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
  const std::size_t open = at == std::string::npos ? at : text.find('"', at + key.size());
  const std::size_t close = open == std::string::npos ? open : text.find('"', open + 1);
  const std::size_t eol = at == std::string::npos ? at : text.find('\n', at);
  if (close == std::string::npos || close > eol || close - open - 1 > 64) return nullptr;
  const std::u16string name = U16(text.substr(open + 1, close - open - 1));
  if (name.empty() || name.find_first_of(u"\\/:") != std::u16string::npos || name.find(u"..") != std::u16string::npos)
    return nullptr;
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

}  // namespace drvhost
