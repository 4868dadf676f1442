// drvhost devmode: a device-mode in words. Its public fields by name and its private
// settings by the dictionary's field names with their value names, in the dictionary's
// order; --set changes settings by name and writes the changed copy.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command_arguments.h"
#include "commands.h"
#include "context/control_ids.h"
#include "context/display_text.h"
#include "fields/dictionary_lookup.h"
#include "fields/field_control_table.h"
#include "fields/field_table.h"
#include "field_ids.h"
#include "host_files.h"
#include "host_text.h"
#include "interface_library.h"
#include "model/job_merge_rule.h"
#include "named_settings.h"
#include "printer_ranges.h"
#include "ui_strings.h"
#include "plat/paths.h"
#include "win/errors.h"
#include "win/loader.h"
#include "win/resources.h"
#include "win/spool.h"

namespace drvhost {
namespace {

constexpr const char* kUsage =
    "usage: drvhost devmode <device-mode file> [--set NAME=VALUE ...] [--out FILE]\n"
    "       drvhost devmode <root folder> <printer name> [--set NAME=VALUE ...] [--out FILE]\n";

// One private setting of the dictionary as the device-mode holds it.
struct PrivateField {
  const SettingFieldDef* def;
  std::string name;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// The named fields of the device-mode's private part (area 1 beyond the public fields), in
// the dictionary's order.
std::vector<PrivateField> PrivateFields(std::size_t publicSize) {
  std::vector<PrivateField> out;
  const SettingFieldDef* defs = GetBuiltInFields();
  for (int i = 0; i < kBuiltInFieldCount; ++i) {
    const SettingFieldDef& d = defs[i];
    if (FieldAreaOf(d.type) != 1 || d.offset < publicSize || !d.name) continue;
    const std::string name = U8(d.name);
    if (name.empty() || name == "-") continue;
    out.push_back({&d, name});
  }
  return out;
}

// Where a field's bytes lie in the device-mode: area 1 starts where the device-mode says; 0
// when the field does not lie whole inside the device-mode's bytes.
std::size_t FieldAt(const std::vector<BYTE>& dm, const SettingFieldDef& d) {
  const std::size_t pos = kAreaOffsetPositions[0];
  const std::size_t start = dm.size() >= pos + 2 ? static_cast<std::size_t>(dm[pos] | (dm[pos + 1] << 8)) : 0;
  const std::size_t at = start + d.offset;
  return at + FieldSizeOf(d.type) <= dm.size() && FieldSizeOf(d.type) > 0 ? at : 0;
}

DWORD ReadWord(const BYTE* p, DWORD size) {
  DWORD v = 0;
  for (DWORD i = 0; i < size && i < 4; ++i) v |= static_cast<DWORD>(p[i]) << (8 * i);
  return v;
}

void WriteWord(BYTE* p, DWORD size, DWORD v) {
  for (DWORD i = 0; i < size && i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}


// What a printer's device-mode is shown and set with: its UI strings, and its presets by the
// names they are listed under (a file alone has neither).
struct PrinterWords {
  HMODULE strings = nullptr;
  bool presetsKnown = false;
  std::vector<std::string> presets;
};

// The words a choice shows for a value id: the UI's string, or for an item of the preset list
// (whose string is the preset's key) the name of the preset it stands for. Empty with
// missing set when the printer's list has no such preset.
std::string ChoiceWords(const PrinterWords& words, DWORD valueId, bool& missing) {
  missing = false;
  const std::string text = ValueWords(words.strings, valueId);
  const int entry = PresetEntryOfWords(text);
  if (entry < 0 || !words.presetsKnown) return text;
  if (static_cast<std::size_t>(entry) >= words.presets.size()) {
    missing = true;
    return {};
  }
  return words.presets[static_cast<std::size_t>(entry)];
}

// The map a stored value is read through: the pages per sheet and the binding side have a
// map of their own for a landscape page (the pairs behind the first map's terminator).
const ValueMapEntry* MapInForce(const SettingFieldDef& d, bool landscape) {
  if (!d.valueMap || !landscape || (d.id != fid::kdmNUPType && d.id != fid::kdmDuplexType)) return d.valueMap;
  const ValueMapEntry* m = d.valueMap;
  while (m->valueId != 0) ++m;
  return m + 1;
}

// The value name of a stored value: through the field's value map in force to its value id,
// then the dictionary's value-name table; for a field with a value map, the UI's string for
// the value id follows when the printer's UI strings have one (`KDMMEDIATYPE_1 "Plain paper"`).
std::string ValueName(const SettingFieldDef& d, long long stored, const PrinterWords& printerWords, bool landscape) {
  DWORD valueId = static_cast<DWORD>(stored);
  if (d.valueMap) {
    bool found = false;
    for (const ValueMapEntry* m = MapInForce(d, landscape); m->valueId != 0; ++m)
      if (m->stored == static_cast<DWORD>(stored)) {
        valueId = m->valueId;
        found = true;
        break;
      }
    if (!found) return "(no value of the map)";
    if (valueId == VALUE_NOT_OFFERED) return "(not offered)";
  }
  const ValueNameTable* t = GetValueNameTable();
  std::string symbol;
  for (DWORD i = 0; t && i < t->count; ++i)
    if (t->entries[i].fieldId == d.id && (t->entries[i].value & 0xFFFFu) == (valueId & 0xFFFFu)) {
      symbol = t->entries[i].symbol ? t->entries[i].symbol : "";
      break;
    }
  bool missing = false;
  const std::string words = d.valueMap ? ChoiceWords(printerWords, valueId, missing) : std::string();
  if (missing) return (symbol.empty() ? "" : symbol + " ") + "(no such preset)";
  if (words.empty()) return symbol;
  return (symbol.empty() ? "" : symbol + " ") + Quoted(U16(words));
}

std::string TextOf(const std::vector<BYTE>& dm, const SettingFieldDef& d) {
  const std::size_t at = FieldAt(dm, d);
  if (!at) return "(outside the device-mode)";
  const DWORD size = FieldSizeOf(d.type);
  if (FieldCodeOf(d.type) == FT_WIDE_TEXT) {
    std::u16string s;
    for (DWORD i = 0; i + 1 < size; i += 2) {
      const auto c = static_cast<char16_t>(dm[at + i] | (dm[at + i + 1] << 8));
      if (!c) break;
      s += c;
    }
    return Quoted(s);
  }
  std::u16string s;
  for (DWORD i = 0; i < size && dm[at + i]; ++i) s += static_cast<char16_t>(dm[at + i]);
  return Quoted(s);
}

void Show(const std::vector<BYTE>& bytes, const std::string& what, const PrinterWords& words) {
  DEVMODEW pub{};
  const auto* dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
  std::memcpy(&pub, bytes.data(), std::min<std::size_t>(dm->dmSize, sizeof pub));
  std::printf("device-mode %s: %zu bytes (dmSize %u, dmDriverExtra %u), dmSpecVersion %s, dmDriverVersion %s\n",
              what.c_str(), bytes.size(), dm->dmSize, dm->dmDriverExtra, Hex32(pub.dmSpecVersion).c_str(),
              Hex32(pub.dmDriverVersion).c_str());
  std::u16string device(pub.dmDeviceName, CCHDEVICENAME);
  device.resize(device.find(u'\0') == std::u16string::npos ? device.size() : device.find(u'\0'));
  std::printf("  device name: %s\n", Quoted(device).c_str());
  std::printf("public settings\n");
  for (const auto& [label, value] : DescribePublicSettings(pub))
    std::printf("  %-12s %s\n", label.c_str(), value.c_str());
  if (dm->dmDriverExtra == 0) {
    std::printf("private settings: none\n");
    return;
  }
  std::printf("private settings\n");
  for (const PrivateField& f : PrivateFields(dm->dmSize)) {
    std::string shown;
    long long v = 0;
    if (IsTextFieldCode(FieldCodeOf(f.def->type))) {
      shown = TextOf(bytes, *f.def);
    } else if (PrivateFieldNumber(bytes, *f.def, v)) {
      shown = std::to_string(v);
      const std::string name = ValueName(*f.def, v, words, pub.dmOrientation == 2);
      if (!name.empty()) shown += " " + name;
    } else {
      shown = "(outside the device-mode)";
    }
    std::printf("  %-32s %s\n", f.name.c_str(), shown.c_str());
  }
}

[[nodiscard]] bool ParseLong(const std::string& text, long long& out) {
  if (text.empty()) return false;
  try {
    std::size_t used = 0;
    out = std::stoll(text, &used, 0);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

// Sets a private field by its dictionary name to a number, a value name, the UI's words for
// a value (those a printer's device-mode is shown with; a file alone has none) or a text.
[[nodiscard]] bool SetPrivate(std::vector<BYTE>& bytes, const PrivateField& f, const std::string& value,
                const PrinterWords& printerWords, std::string& error) {
  const SettingFieldDef& d = *f.def;
  const std::size_t at = FieldAt(bytes, d);
  if (!at) {
    error = f.name + " lies outside this device-mode";
    return false;
  }
  const DWORD code = FieldCodeOf(d.type), size = FieldSizeOf(d.type);
  if (IsTextFieldCode(code)) {
    const std::u16string text = U16(value);
    const std::size_t unit = code == FT_WIDE_TEXT ? 2 : 1;
    if ((text.size() + 1) * unit > size) {
      error = f.name + " holds at most " + std::to_string(size / unit - 1) + " characters";
      return false;
    }
    std::memset(bytes.data() + at, 0, size);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (unit == 1 && text[i] > 0x7F) {
        error = f.name + " holds plain ASCII text";
        return false;
      }
      WriteWord(bytes.data() + at + i * unit, static_cast<DWORD>(unit), text[i]);
    }
    return true;
  }
  long long v = 0;
  if (!ParseLong(value, v)) {
    // A value name: its value id, then the stored value the map gives it.
    const ValueNameTable* t = GetValueNameTable();
    std::vector<std::string> names;
    bool found = false;
    for (DWORD i = 0; t && i < t->count; ++i) {
      const ValueNameEntry& e = t->entries[i];
      if (e.fieldId != d.id || !e.symbol) continue;
      // A preset the printer's list does not hold is no value to offer.
      bool missing = false;
      if (d.valueMap) ChoiceWords(printerWords, e.value & 0xFFFFu, missing);
      if (missing) continue;
      names.push_back(e.symbol);
      if (Lower(e.symbol) != Lower(value)) continue;
      v = e.value & 0xFFFFu;
      found = true;
      if (d.valueMap) {
        found = false;
        for (const ValueMapEntry* m = d.valueMap; m->valueId != 0; ++m)
          if (m->valueId == (e.value & 0xFFFFu)) {
            v = m->stored;
            found = true;
            break;
          }
      }
      break;
    }
    // The UI's words for a value of the map, as the device-mode is shown ("Plain paper").
    for (const ValueMapEntry* m = d.valueMap; !found && m && m->valueId != 0; ++m) {
      bool missing = false;
      const std::string words = ChoiceWords(printerWords, m->valueId, missing);
      if (words.empty()) continue;
      names.push_back(Quoted(U16(words)));
      if (Lower(words) != Lower(value)) continue;
      v = m->stored;
      found = true;
    }
    if (!found) {
      std::string list;
      for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
      error = "\"" + value + "\" is no value of " + f.name +
              (list.empty() ? std::string(" (a number)") : " (" + list + ", or a number)");
      return false;
    }
  }
  long long low = 0, high = 0;
  if (IsBitFieldCode(code)) high = 1;
  else if (code == FT_S8) low = -128, high = 127;
  else if (code == FT_S16) low = -32768, high = 32767;
  else if (code == FT_S32) low = -2147483648LL, high = 2147483647LL;
  else if (code == FT_U8) high = 0xFF;
  else if (code == FT_U16) high = 0xFFFF;
  else high = 0xFFFFFFFFLL;
  if (v < low || v > high) {
    error = f.name + " takes " + std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  if (IsBitFieldCode(code)) {
    const DWORD bit = 1u << (code - FT_FIRST_BIT);
    DWORD word = ReadWord(bytes.data() + at, size);
    word = v ? (word | bit) : (word & ~bit);
    WriteWord(bytes.data() + at, size, word);
  } else {
    WriteWord(bytes.data() + at, size, static_cast<DWORD>(v));
  }
  return true;
}

// The words a list shows for a stored value of the field (its value id where the printer's
// words give none), or "..." when the field's map does not know the value.
std::string ShownChoice(const SettingFieldDef& d, DWORD stored, const PrinterWords& words) {
  if (d.valueMap)
    for (const ValueMapEntry* m = d.valueMap; m->valueId != 0; ++m)
      if (m->stored == stored && m->valueId != VALUE_NOT_OFFERED) {
        bool missing = false;
        const std::string text = ChoiceWords(words, m->valueId, missing);
        return text.empty() ? std::to_string(m->valueId) : text;
      }
  return "...";
}

// The print type page, opened by the first page's print type button, with its list of print
// types (and the job-merge file name's edit).
constexpr int kPrintTypeButton = 2033;
constexpr int kPrintTypeList = 2244;

// A setting that a job never takes from its device-mode: the print type is the printer's own,
// kept in its settings file, and a job whose device-mode holds another one prints with the
// printer's (it is read again at the document's start); the job-merge file name is kept with
// it, so a job merges into the printer's file whatever its device-mode names. A copy with
// either changed would print as before, so it is refused with the sheet's choice that changes
// the printer's: the sheet's page and control the field is shown on, and the value in the
// words the list shows.
std::string PrintersOwnSetting(const std::vector<BYTE>& bytes, const PrivateField& f, const std::string& value,
                               const PrinterWords& words, const std::string& sheetPlace) {
  const WORD id = f.def->id;
  if (id != fid::kdmPrnMethod && id != fid::kdmMergeFileName) return {};
  std::string error = f.name + " is the printer's own setting: a job takes it from the printer's settings file";
  if (f.def->key) error += " (key \"" + U8(f.def->key) + "\")";
  error += ", never from a device-mode, so a copy with it changed would print as before";
  if (id == fid::kdmMergeFileName) {
    const SettingFieldDef* defs = GetBuiltInFields();
    const SettingFieldDef* method = nullptr;
    for (int i = 0; i < kBuiltInFieldCount && !method; ++i)
      if (defs[i].id == fid::kdmPrnMethod) method = &defs[i];
    const std::string merge = method ? ShownChoice(*method, kJobMergeMethod, words) : std::to_string(kJobMergeMethod);
    return error + "; type it on the document sheet's print type page with the print type " + merge +
           ", whose OK keeps both with the printer: drvhost sheet " + sheetPlace + " document --click " +
           std::to_string(kPrintTypeButton) + " --select \"" + std::to_string(kPrintTypeList) + "=" + merge +
           "\" --type \"" + std::to_string(kPrintTypeMergeEdit) + "=" + value + "\" --ok --ok";
  }
  const FieldControlRow* row = FindFieldPageControlEntry(id);
  if (!row) return error;
  // The value in the words the list shows, when the value and the printer's words give them.
  std::string shown = "...";
  std::vector<BYTE> scratch = bytes;
  std::string unused;
  long long stored = 0;
  if (SetPrivate(scratch, f, value, words, unused) && PrivateFieldNumber(scratch, *f.def, stored))
    shown = ShownChoice(*f.def, static_cast<DWORD>(stored), words);
  error += "; choose it on the document sheet, whose OK keeps it with the printer: drvhost sheet " + sheetPlace +
           " document --page " + std::to_string(row->pageId) + " --select \"" + std::to_string(row->controlId) + "=" +
           shown + "\" --ok";
  return error;
}

[[nodiscard]] bool ApplySet(std::vector<BYTE>& bytes, const std::string& pair, const PrinterWords& words,
              const std::string& sheetPlace, std::string& error) {
  const std::size_t eq = pair.find('=');
  if (eq == std::string::npos || eq == 0) {
    error = "--set takes NAME=VALUE, not \"" + pair + "\"";
    return false;
  }
  const std::string name = pair.substr(0, eq), value = pair.substr(eq + 1);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
  if (IsPublicSettingName(name)) {
    // A public part shorter than this system's (a Windows 9x device-mode's 148 bytes) holds
    // the fields before its end: the setting is made on a whole copy and taken back when
    // every byte it changed lies inside.
    const std::size_t publicSize = std::min<std::size_t>(dm->dmSize, sizeof(DEVMODEW));
    DEVMODEW pub{};
    std::memcpy(&pub, bytes.data(), publicSize);
    const DEVMODEW was = pub;
    if (!ApplyPublicSetting(pub, name, value, error)) return false;
    const auto* changed = reinterpret_cast<const BYTE*>(&pub);
    const auto* before = reinterpret_cast<const BYTE*>(&was);
    for (std::size_t i = publicSize; i < sizeof pub; ++i)
      if (changed[i] != before[i]) {
        error = "the device-mode's public part (" + std::to_string(dm->dmSize) + " bytes) ends before the field of " +
                name + " (at byte " + std::to_string(i) + ")";
        return false;
      }
    std::memcpy(bytes.data(), &pub, publicSize);
    return true;
  }
  const std::vector<PrivateField> fields = PrivateFields(dm->dmSize);
  for (const PrivateField& f : fields) {
    if (Lower(f.name) != Lower(name)) continue;
    if (std::string own = PrintersOwnSetting(bytes, f, value, words, sheetPlace); !own.empty()) {
      error = std::move(own);
      return false;
    }
    return SetPrivate(bytes, f, value, words, error);
  }
  std::vector<std::string> known = PublicSettingNames();
  for (const PrivateField& f : fields) known.push_back(f.name);
  const std::vector<std::string> near = NearNames(name, known);
  error = "unknown setting \"" + name + "\"";
  if (!near.empty()) {
    error += "; near: ";
    for (std::size_t i = 0; i < near.size(); ++i) error += (i ? ", " : "") + near[i];
  }
  return false;
}

// A --set of the quality (or resolution) by a word rather than dots per inch.
[[nodiscard]] bool QualityInWords(const std::string& pair) {
  const std::size_t eq = pair.find('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 >= pair.size()) return false;
  DEVMODEW dm{};
  std::string unused;
  return ApplyPublicSetting(dm, pair.substr(0, eq), pair.substr(eq + 1), unused) &&
         (dm.dmFields & DM_PRINTQUALITY) && dm.dmPrintQuality < 0;
}

}  // namespace

bool PrivateFieldNumber(const std::vector<BYTE>& dm, const SettingFieldDef& d, long long& value) {
  const std::size_t at = FieldAt(dm, d);
  if (!at) return false;
  const DWORD code = FieldCodeOf(d.type), size = FieldSizeOf(d.type);
  const DWORD raw = ReadWord(dm.data() + at, size);
  if (IsBitFieldCode(code)) value = (raw >> (code - FT_FIRST_BIT)) & 1u;
  else if (code == FT_S8) value = static_cast<signed char>(raw);
  else if (code == FT_S16) value = static_cast<short>(raw);
  else if (code == FT_S32) value = static_cast<int>(raw);
  else if (IsNumberFieldCode(code)) value = raw;
  else return false;
  return true;
}

int RunDevmode(const std::vector<std::string>& args) {
  std::vector<std::string> places, sets;
  std::string outFile;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--set" || a == "--out") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "drvhost: %s needs a value\n%s", a.c_str(), kUsage);
        return kExitUsage;
      }
      (a == "--set" ? sets.push_back(args[i + 1]) : void(outFile = args[i + 1]));
      ++i;
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "drvhost: unknown devmode argument \"%s\"\n%s", a.c_str(), kUsage);
      return kExitUsage;
    } else {
      places.push_back(a);
    }
  }
  if (places.empty() || places.size() > 2 || (!sets.empty() && outFile.empty())) {
    const std::string wrong =
        places.empty()     ? "the device-mode file, or the root folder and the printer name, are missing"
        : places.size() > 2 ? PositionalArgumentsError(places, {"root folder", "printer name"}, false)
                            : "--set writes its copy with --out FILE";
    std::fprintf(stderr, "drvhost: %s\n%s", wrong.c_str(), kUsage);
    return kExitUsage;
  }
  std::vector<BYTE> bytes;
  std::string error, what;
  PrinterWords words;  // none for a file
  struct Freed {
    HMODULE& module;
    ~Freed() {
      if (module) FreeLibrary(module);
    }
  } freed{words.strings};
  if (places.size() == 1) {
    if (!ReadDevmodeFile(places[0], bytes, error)) {
      std::fprintf(stderr, "drvhost: %s\n", error.c_str());
      return kExitFailed;
    }
    what = places[0];
  } else {
    if (!OpenExistingRoot(places[0], error)) {
      std::fprintf(stderr, "drvhost: %s\n", error.c_str());
      return kExitFailed;
    }
    std::u16string name = U16(places[1]);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) {
      std::fprintf(stderr, "drvhost: %s\n", PrinterOpenError(places[1], places[0], GetLastError()).c_str());
      return kExitFailed;
    }
    bytes = StoredDevmode(printer);
    words.strings = UiStrings(printer);
    words.presetsKnown = PresetNames(printer, places[1], words.presets);
    // A quality in words chooses among the printer's resolutions, as print's does.
    if (std::any_of(sets.begin(), sets.end(), [](const std::string& s) { return QualityInWords(s); })) {
      InterfaceLibrary library(printer);
      const PrinterRanges ranges = QueryPrinterRanges(library, printer);
      for (std::string& s : sets)
        if (QualityInWords(s)) {
          ResetField field{s.substr(0, s.find('=')), s.substr(s.find('=') + 1)};
          ChooseListedQuality(ranges, field);
          s = field.name + "=" + field.value;
        }
    }
    ClosePrinter(printer);
    if (bytes.empty()) {
      std::fprintf(stderr, "drvhost: the printer \"%s\" has no stored device-mode\n", places[1].c_str());
      return kExitFailed;
    }
    what = "of the printer \"" + places[1] + "\"";
  }
  // Where a sheet that changes the printer's own settings is opened.
  const std::string sheetPlace = places.size() == 2 ? places[0] + " \"" + places[1] + "\"" : "<root> \"<printer>\"";
  for (const std::string& s : sets)
    if (!ApplySet(bytes, s, words, sheetPlace, error)) {
      std::fprintf(stderr, "drvhost: %s\n", error.c_str());
      return kExitUsage;
    }
  if (!outFile.empty()) {
    if (!WriteWholeFile(outFile, bytes.data(), bytes.size(), error)) {
      std::fprintf(stderr, "drvhost: %s; nothing was written\n", error.c_str());
      return kExitFailed;
    }
    std::printf("device-mode written to %s (%zu bytes)\n", outFile.c_str(), bytes.size());
    what = outFile;
  }
  Show(bytes, what, words);
  return kExitOk;
}

}  // namespace drvhost
