// drvhost api: plays an outside program that drives a printer through the settings API
// library (Constrix.dll in the printer's driver folder): one call per script line, each
// answer printed with the handle's last error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api_caps.h"
#include "api_command_base.h"
#include "base/settings_field.h"
#include "command_arguments.h"
#include "commands.h"
#include "fields/field_table.h"
#include "host_files.h"
#include "host_text.h"
#include "interface_library.h"
#include "named_settings.h"
#include "ui_strings.h"
#include "win/devmode.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/lowmem.h"
#include "win/spool.h"

// The library's handle and init record types, opaque to the caller: the exports are called
// through their own function types.
struct DriverContext;
struct ApiInitInfo;

namespace drvhost {
namespace {

// Stands in for the opaque ApiInitInfo that "init" passes: a zeroed first word, then the version,
// which is the script's second argument (16 when it is left out).
struct InitRecord {
  DWORD reserved;
  std::int32_t version;
};

using CheckFn = std::int32_t (*)(const char*);
using EnableFn = DriverContext* (*)(const char*);
using HandleFn = std::int32_t (*)(DriverContext*);
using InitFn = std::int32_t (*)(std::int32_t, const ApiInitInfo*);
using DevmodeFn = std::int32_t (*)(DriverContext*, std::int32_t, DEVMODEW*);
using DevmodeExFn = std::int32_t (*)(DriverContext*, std::int32_t, DEVMODEW*, const DEVMODEW*, void*);
using StatusFn = std::int32_t (*)(DriverContext*, DWORD, void*, std::int32_t);
using SetStatusFn = std::int32_t (*)(DriverContext*, DWORD, void*, BYTE*, std::int32_t);
using DriverDevmodeFn = std::int32_t (*)(const char*, std::int32_t, std::int32_t, BYTE*, std::int32_t*);

// Holds the loaded settings library and one function pointer per export it calls. Load fills them
// all, and the destructor frees the module even when Load returned false.
struct Api {
  HMODULE module = nullptr;
  CheckFn check = nullptr;
  EnableFn enable = nullptr;
  InitFn init = nullptr;
  HandleFn disable = nullptr, lastError = nullptr, save = nullptr, restore = nullptr;
  DevmodeFn getDevmode = nullptr;
  DevmodeExFn getDevmodeEx = nullptr;
  CapsFn caps = nullptr;
  StatusFn getStatus = nullptr;
  SetStatusFn setStatus = nullptr;
  DriverDevmodeFn driverDevmode = nullptr;

  // A name the library does not export leaves the pointer null. ProcCast turns the address into
  // the pointer type F.
  template <typename F>
  void Get(F& f, const char* name) {
    f = ProcCast<F>(GetProcAddress(module, name));
  }
  // Returns false when the library does not load (GetLastError then says why, and the caller
  // prints it) or when any one of the thirteen exports is missing.
  [[nodiscard]] bool Load(const std::u16string& path) {
    module = LoadLibraryW(path.c_str());
    if (!module) return false;
    Get(check, "KOVADrvCheckAPIVer");
    Get(enable, "KOVADrvEnable");
    Get(init, "KOVADrvInit");
    Get(disable, "KOVADrvDisable");
    Get(lastError, "KOVADrvGetLastError");
    Get(save, "KOVADrvSaveQualityData");
    Get(restore, "KOVADrvRestoreQualityData");
    Get(getDevmode, "KOVADrvGetDevmode");
    Get(getDevmodeEx, "KOVADrvGetDevmodeEx");
    Get(caps, "KOVADrvGetCaps");
    Get(getStatus, "KOVADrvGetStatus");
    Get(setStatus, "KOVADrvSetStatus");
    Get(driverDevmode, "ExcGetDriverDevmode");
    return check && enable && init && disable && lastError && save && restore && getDevmode && getDevmodeEx &&
           caps && getStatus && setStatus && driverDevmode;
  }
  ~Api() {
    if (module) FreeLibrary(module);
  }
};

// Base 0 reads "0x1F" as hex, "017" as octal and "15" as decimal. Trailing text ("12ab") fails
// because `used` stops short of the end. An empty, non-numeric or out-of-range word makes stoll
// throw, which gives false.
[[nodiscard]] bool Number(const std::string& text, std::int64_t& value) {
  try {
    std::size_t used = 0;
    value = std::stoll(text, &used, 0);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

// The buffer must reach the end of dmCollate (a short); shorter buffers get a message and nothing
// is read.
std::string DevmodeSummary(const std::vector<BYTE>& devmode) {
  // Only the public members the driver returned are read.
  if (devmode.size() < offsetof(DEVMODEW, dmCollate) + sizeof(short)) return "a device-mode too short to show";
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
  char text[260];
  std::snprintf(text, sizeof text,
                "dmSize %u, dmDriverExtra %u, paper %d, orientation %d, copies %d, quality %d, color %d, duplex %d, "
                "collate %d",
                dm->dmSize, dm->dmDriverExtra, dm->dmPaperSize, dm->dmOrientation, dm->dmCopies, dm->dmPrintQuality,
                dm->dmColor, dm->dmDuplex, dm->dmCollate);
  std::string summary = text;
  // dmPaperLength and dmPaperWidth come before dmCollate.
  if (dm->dmFields & DM_PAPERWIDTH) summary += ", paper width " + std::to_string(dm->dmPaperWidth);
  if (dm->dmFields & DM_PAPERLENGTH) summary += ", paper length " + std::to_string(dm->dmPaperLength);
  return summary;
}

// A setting of the device-mode's private part by its field name ("kdmFuncSelectDuplex"): its
// stored number, or why there is none.
std::string PrivateSetting(const std::vector<BYTE>& devmode, const std::string& name) {
  // The built-in field table is searched by UTF-8 name, and the first match decides. A match whose
  // area is not 1, or whose number PrivateFieldNumber cannot read, is reported as no number.
  const SettingFieldDef* defs = GetBuiltInFields();
  for (int i = 0; i < kBuiltInFieldCount; ++i) {
    const SettingFieldDef& d = defs[i];
    if (!d.name || U8(d.name) != name) continue;
    long long value = 0;
    if (FieldAreaOf(d.type) != 1 || !PrivateFieldNumber(devmode, d, value))
      return name + " (not a number of the device-mode)";
    return name + " " + std::to_string(value);
  }
  return name + " (no such setting)";
}

// Both the "set" records and the "status" buffers have this size. DescribeStatusRecord shows
// nothing for a size above it.
constexpr std::size_t kStatusRecordBytes = 1024;

// "set" arguments: <id> <kind> [mode] then <offset>=<number> or <offset>="<text>" (the text
// written with its NUL). False with a message when they do not parse or an offset lies
// outside the record.
[[nodiscard]] bool ParseSetArguments(const std::string& rest, DWORD& id, std::int32_t& mode, std::vector<BYTE>& record,
                       std::string& message) {
  // The record is zeroed first, so every offset the script leaves out is sent as 0.
  record.assign(kStatusRecordBytes, 0);
  std::size_t at = 0;
  // Skips blanks, then reads to the next blank outside double quotes. The quotes stay in the word,
  // so `12="a b"` is one word.
  auto nextWord = [&](std::string& word) {
    while (at < rest.size() && (rest[at] == ' ' || rest[at] == '\t')) ++at;
    if (at >= rest.size()) return false;
    const std::size_t start = at;
    bool quoted = false;
    while (at < rest.size() && (quoted || (rest[at] != ' ' && rest[at] != '\t'))) {
      if (rest[at] == '"') quoted = !quoted;
      ++at;
    }
    word = rest.substr(start, at - start);
    return true;
  };
  std::string word;
  std::int64_t value = 0;
  // The comma expression sets the message and returns false.
  if (!nextWord(word) || !Number(word, value)) return message = "set needs an item id", false;
  id = static_cast<DWORD>(value);
  if (!nextWord(word) || !Number(word, value)) return message = "set needs a record kind", false;
  const auto kind = static_cast<DWORD>(value);
  // The record kind fills the record's first four bytes.
  std::memcpy(record.data(), &kind, 4);
  mode = 0;
  // Only the first word after the kind may be a bare number, and it becomes the mode. In "set 7 2
  // 1 8=5", the mode is 1 and offset 8 holds 5; a bare number after "8=5" is rejected.
  bool first = true;
  while (nextWord(word)) {
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) {
      if (!first || !Number(word, value)) return message = "bad argument \"" + word + "\"", false;
      mode = static_cast<std::int32_t>(value);
      first = false;
      continue;
    }
    first = false;
    std::int64_t offset = 0;
    if (!Number(word.substr(0, equals), offset) || offset < 0) return message = "bad offset in \"" + word + "\"", false;
    const std::string right = word.substr(equals + 1);
    // A value counts as text only when quoted at both ends. `""` writes just a NUL.
    if (right.size() >= 2 && right.front() == '"' && right.back() == '"') {
      const std::string text = right.substr(1, right.size() - 2);
      // The text and its NUL must fit. At offset 1020, "abc" needs 1020+3+1 = 1024 and fits;
      // "abcd" needs 1025 and fails.
      if (static_cast<std::size_t>(offset) + text.size() + 1 > record.size())
        return message = "text beyond the record at " + std::to_string(offset), false;
      std::memcpy(record.data() + offset, text.c_str(), text.size() + 1);
    } else {
      if (!Number(right, value)) return message = "bad value in \"" + word + "\"", false;
      // A number takes four bytes, so 1020 is the last offset that fits.
      if (static_cast<std::size_t>(offset) + 4 > record.size())
        return message = "value beyond the record at " + std::to_string(offset), false;
      // Only the low 32 bits are stored: -1 becomes 0xFFFFFFFF.
      const auto word32 = static_cast<DWORD>(value);
      std::memcpy(record.data() + offset, &word32, 4);
    }
  }
  return true;
}

// The ids marked in a changed-items bitmap of bytes bytes.
std::string ChangedIds(const BYTE* changed, std::size_t bytes) {
  // Bits are read most significant first, with id = byte*8 + bit + 1. Byte 0 = 0x80 gives id 1,
  // and byte 1 = 0x01 gives 1*8+7+1 = 16. The 64-byte map of "set" covers ids 1 to 512.
  std::string ids;
  for (std::size_t i = 0; i < bytes; ++i)
    for (int bit = 0; bit < 8; ++bit)
      if (changed[i] & (0x80u >> bit)) ids += (ids.empty() ? "" : " ") + std::to_string(i * 8 + bit + 1);
  return ids.empty() ? "none" : ids;
}

// A status record: its non-zero 32-bit words by offset, and the texts in it (three or more
// printable characters ended by NUL) by offset.
std::string DescribeStatusRecord(const BYTE* record, std::int32_t size) {
  // A negative or zero answer means there is nothing to show, and a size above the buffer is not
  // read.
  if (size <= 0 || static_cast<std::size_t>(size) > kStatusRecordBytes) return {};
  std::string text;
  // Only whole words at multiples of 4 are shown. The last 1 to 3 bytes of a size that is not a
  // multiple of 4 appear only in the text scan.
  for (std::int32_t offset = 0; offset + 4 <= size; offset += 4) {
    DWORD value = 0;
    std::memcpy(&value, record + offset, 4);
    if (value) text += " @" + std::to_string(offset) + "=" + std::to_string(value);
  }
  // A run of bytes 0x20–0x7E is shown only when a NUL inside `size` ends it and it has at least 3
  // characters. The scan resumes past the run's end either way. So "abc\0" at 8 shows @8="abc",
  // while "ab\0" shows nothing.
  for (std::int32_t start = 0; start < size;) {
    std::int32_t end = start;
    while (end < size && record[end] >= 0x20 && record[end] < 0x7F) ++end;
    if (end < size && record[end] == 0 && end - start >= 3)
      text += " @" + std::to_string(start) + "=\"" + std::string(reinterpret_cast<const char*>(record + start), end - start) + "\"";
    start = end + 1;
  }
  return text;
}

// Item 50 command 248 reads option names into a block of the caller's whose address the
// record's 32-bit slot at 28 holds: value 0 asks the size, value 1 fills the block. For value
// 1 without an address of the script's own, the host passes a low-memory block of the size
// answered before (asked first when the script has not) and shows the names in it ("|"
// between them).
constexpr DWORD kServiceItem = 50, kOptionNamesCommand = 248;

// Reads the 32-bit word at `offset` in host byte order. The records passed here are 1024 bytes, so
// offsets 4, 24 and 28 lie inside.
DWORD RecordWord(const std::vector<BYTE>& record, std::size_t offset) {
  DWORD value = 0;
  std::memcpy(&value, record.data() + offset, 4);
  return value;
}

// Word 4 holds the command, word 24 the value (0 = size, 1 = fill) and word 28 the block slot. The
// size learned is kept in `lastNamesSize` across script lines, and `names` gets the names read, if
// any.
std::int32_t ReadStatusWithRecord(StatusFn getStatus, DriverContext* handle, DWORD id, DWORD kind,
                                  std::vector<BYTE>& record, DWORD& lastNamesSize, std::string& names) {
  const bool optionNames = id == kServiceItem && RecordWord(record, 4) == kOptionNamesCommand;
  void* block = nullptr;
  DWORD blockSize = 0;
  // The host supplies a block only for a fill whose slot the script left at 0. A nonzero slot is
  // passed on as the script wrote it.
  if (optionNames && RecordWord(record, 24) == 1 && RecordWord(record, 28) == 0) {
    // The block has the size the driver answers: asked first when the script has not.
    if (lastNamesSize == 0) {
      // The size is asked with a copy, so the script's own record and its value 1 stay as written.
      std::vector<BYTE> ask = record;
      const DWORD sizeQuery = 0;
      std::memcpy(ask.data() + 24, &sizeQuery, 4);
      // A positive answer leaves the size in the copy's slot at 28.
      if (getStatus(handle, id, ask.data(), static_cast<std::int32_t>(kind)) > 0) lastNamesSize = RecordWord(ask, 28);
    }
    // The block is capped at 1 MiB, and a size that stays 0 gives a 1-byte block. An answer of 300
    // gives 300 bytes; one of 5,000,000 gives 1,048,576.
    constexpr DWORD kLargestBlock = 1u << 20;
    blockSize = lastNamesSize == 0 ? 1 : lastNamesSize < kLargestBlock ? lastNamesSize : kLargestBlock;
    block = LowMemoryAlloc(blockSize);
    // The record gets the block's 32-bit slot value. A failed allocation leaves 0 there, and the
    // driver is still called.
    const DWORD slot = block ? LowMemoryToSlot(block) : 0;
    std::memcpy(record.data() + 28, &slot, 4);
  }
  const std::int32_t size = getStatus(handle, id, record.data(), static_cast<std::int32_t>(kind));
  // A size query the script makes itself also sets the size later fills use.
  if (optionNames && RecordWord(record, 24) == 0 && size > 0) lastNamesSize = RecordWord(record, 28);
  if (block) {
    if (size > 0) {
      const auto* text = static_cast<const char*>(block);
      names = " (";
      // Reads at most blockSize-1 bytes and stops at a leading NUL or at a NUL after a NUL,
      // writing each NUL as "|". "ab\0cd\0\0" gives " (ab|cd|)".
      for (DWORD i = 0; i + 1 < blockSize && !(text[i] == 0 && (i == 0 || text[i - 1] == 0)); ++i)
        names += text[i] ? text[i] : '|';
      names += ")";
    }
    // Drops the "|" the last name's NUL left before ")", so the example shows " (ab|cd)". An empty
    // `names` is left alone.
    if (names.size() > 3 && names[names.size() - 2] == '|') names.erase(names.size() - 2, 1);
    LowMemoryFree(block);
    const DWORD none = 0;
    std::memcpy(record.data() + 28, &none, 4);  // the block's address is the host's, not shown
  }
  return size;
}

}  // namespace

// Steps run in order: check the arguments, read the script, open the root, find the library
// through the printer, load the library and its command-base calls, then run the script line by
// line. The first failing line ends the run with its exit code. Every other line prints its
// answer.
int RunApi(const std::vector<std::string>& args) {
  if (const std::string wrong = PositionalArgumentsError(args, {"root folder", "printer name", "script file"}, false);
      !wrong.empty()) {
    std::fprintf(stderr, "drvhost: %s\nusage: drvhost api <root folder> <printer name> <script file>\n", wrong.c_str());
    return kExitUsage;
  }
  std::string scriptText, error;
  if (!ReadInputFile(args[2], "script", kMaxTextFile, scriptText, error)) {
    std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  if (!OpenExistingRoot(args[0], error)) {
    std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  std::u16string printerName = U16(args[1]);
  HANDLE printer = nullptr;
  // The printer handle is only needed to find the library's path, and it is closed before the
  // load.
  if (!OpenPrinterW(printerName.data(), &printer, nullptr)) {
    std::fprintf(stderr, "drvhost: %s\n", PrinterOpenError(args[1], args[0], GetLastError()).c_str());
    return kExitFailed;
  }
  const std::u16string path = SettingsLibraryPath(printer);
  ClosePrinter(printer);
  Api api;
  if (!api.Load(path)) {
    std::fprintf(stderr, "drvhost: cannot load the settings API library %s (%s)\n", U8(path).c_str(),
        ErrorText(GetLastError()).c_str());
    return kExitFailed;
  }
  CommandBaseCalls commandBase;
  if (!commandBase.Load(api.module)) {
    std::fprintf(stderr, "drvhost: the settings API library %s lacks the command-base calls\n", U8(path).c_str());
    return kExitFailed;
  }
  // Relative file names in the script are taken from the script's folder, or "." when the path has
  // no slash.
  const std::size_t slash = args[2].rfind('/');
  const std::string scriptDir = slash == std::string::npos ? "." : args[2].substr(0, slash);
  std::printf("settings API library: %s\n", U8(path).c_str());
  const char* name = args[1].c_str();
  // Stays null until "enable". Calls before then pass null to the library, and the printed last
  // error is -1.
  DriverContext* handle = nullptr;
  // The last device-mode from devmode, devmodeex or readdevmode. devmodeex passes it in, and
  // writedevmode writes it out.
  std::vector<BYTE> devmode;
  const std::string& scriptName = args[2];
  std::int32_t capsRecord = 0;  // the capability record of the last "record" call
  DWORD lastNamesSize = 0;      // the size the last option-name read (item 50, command 248) answered
  int rc = kExitOk;
  std::string line;
  int number = 0;
  TextStream script(std::move(scriptText), "read script");
  while (std::getline(script, line)) {
    ++number;
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    TextStream in(std::string(trimmed), "read script line");
    std::string call;
    in >> call;
    std::string rest;
    std::getline(in, rest);
    rest = std::string(Trim(rest));
    std::string baseAnswer, baseError;
    int failCode = kExitOk;
    // Run returns true for a call it knows. An error it reports stops the script with the code Run
    // chose.
    if (commandBase.Run(call, rest, name, scriptDir, baseAnswer, baseError, failCode)) {
      if (!baseError.empty()) {
        std::fprintf(stderr, "drvhost: %s: line %d: %s\n", scriptName.c_str(), number, baseError.c_str());
        rc = failCode;
        break;
      }
      std::printf("%s: %s\n", std::string(trimmed).c_str(), baseAnswer.c_str());
      continue;
    }
    if (call == "set") {
      DWORD id = 0;
      std::int32_t mode = 0;
      std::vector<BYTE> record;
      std::string message;
      if (!ParseSetArguments(rest, id, mode, record, message)) {
        std::fprintf(stderr, "drvhost: %s: line %d: %s\n", scriptName.c_str(), number, message.c_str());
        rc = kExitUsage;
        break;
      }
      // 64 bytes, so ids 1 to 512 can be marked changed.
      BYTE changed[64] = {};
      const std::int32_t result = api.setStatus(handle, id, record.data(), changed, mode);
      std::printf("%s: %d; last error %d; changed %s\n", std::string(trimmed).c_str(), result,
                  handle ? api.lastError(handle) : -1, ChangedIds(changed, sizeof changed).c_str());
      continue;
    }
    if (call == "writedevmode" || call == "readdevmode") {
      // The device-mode of the last devmode or devmodeex call to a file, or a file's as the
      // one devmodeex 8 merges (a relative name is in the script's folder).
      if (rest.empty()) {
        std::fprintf(stderr, "drvhost: %s: line %d: %s needs a file name\n", scriptName.c_str(), number,
                     call.c_str());
        rc = kExitUsage;
        break;
      }
      // An absolute path is used as given; any other path is joined to the script's folder.
      const std::string path = rest[0] == '/' ? rest : scriptDir + "/" + rest;
      std::string error;
      if (call == "readdevmode") {
        std::vector<BYTE> read;
        if (!ReadDevmodeFile(path, read, error)) {
          std::fprintf(stderr, "drvhost: %s: line %d: %s\n", scriptName.c_str(), number, error.c_str());
          rc = kExitFailed;
          break;
        }
        devmode = std::move(read);
        std::printf("%s: %zu bytes (%s)\n", std::string(trimmed).c_str(), devmode.size(), DevmodeSummary(devmode).c_str());
      } else if (devmode.empty()) {
        std::fprintf(stderr, "drvhost: %s: line %d: no devmode call gave a device-mode to write\n", scriptName.c_str(),
                     number);
        rc = kExitFailed;
        break;
      } else if (!WriteWholeFile(path, devmode.data(), devmode.size(), error)) {
        std::fprintf(stderr, "drvhost: %s: line %d: %s; nothing was written\n", scriptName.c_str(), number,
                     error.c_str());
        rc = kExitFailed;
        break;
      } else {
        std::printf("%s: %zu bytes\n", std::string(trimmed).c_str(), devmode.size());
      }
      continue;
    }
    if (call == "status" && rest.find('=') != std::string::npos) {
      // A record with values of the caller's: "status <id> <kind> <offset>=<value>...".
      DWORD id = 0;
      std::int32_t mode = 0;
      std::vector<BYTE> record;
      std::string message;
      // Uses the "set" syntax, but a mode word is refused. The message is empty only when parsing
      // succeeded and the mode was nonzero, hence the fallback text.
      if (!ParseSetArguments(rest, id, mode, record, message) || mode != 0) {
        std::fprintf(stderr, "drvhost: %s: line %d: %s\n", scriptName.c_str(), number,
                     message.empty() ? "status takes no mode" : message.c_str());
        rc = kExitUsage;
        break;
      }
      DWORD kind = 0;
      // The kind comes back out of bytes 0–3, where ParseSetArguments put it.
      std::memcpy(&kind, record.data(), 4);
      std::string names;
      const std::int32_t size = ReadStatusWithRecord(api.getStatus, handle, id, kind, record, lastNamesSize, names);
      std::printf("%s: %s%s; last error %d\n", std::string(trimmed).c_str(),
                  (std::to_string(size) + DescribeStatusRecord(record.data(), size)).c_str(), names.c_str(),
                  handle ? api.lastError(handle) : -1);
      continue;
    }
    TextStream words(rest, "read script line");
    std::vector<std::int64_t> values;
    std::string word;
    bool bad = false;
    std::vector<std::string> names;  // the private settings a "devmode" call shows
    // For devmode and devmodeex, non-numeric words after the first number name private settings to
    // show. "caps all" is accepted with a 0 in `values`. Any other non-number, including a name
    // before any number, marks the line bad.
    while (words >> word) {
      std::int64_t v = 0;
      if (!Number(word, v)) {
        if ((call == "devmode" || call == "devmodeex") && !values.empty()) {
          names.push_back(word);
          continue;
        }
        if (!(call == "caps" && word == "all")) bad = true;
      }
      values.push_back(v);
    }
    // Defaults apply to left-out arguments: bare "devmode" uses mode 4, "status" uses id 1 and
    // kind 1, and "init" uses 1 and version 16.
    auto arg = [&](std::size_t i, std::int64_t otherwise) { return i < values.size() ? values[i] : otherwise; };
    std::string answer;
    if (bad) {
      std::fprintf(stderr, "drvhost: %s: line %d: the arguments of %s must be numbers\n", scriptName.c_str(),
                   number, Excerpt(call).c_str());
      rc = kExitUsage;
      break;
    } else if (call == "check") {
      answer = std::to_string(api.check(name));
    } else if (call == "enable") {
      // A second enable first disables the old handle. The last error is cleared so that a null
      // handle with no error set shows a plain "null".
      if (handle) api.disable(handle);
      SetLastError(ERROR_SUCCESS);
      handle = api.enable(name);
      // A handle that could not be had says why: the system error the enable failed with.
      const DWORD error = handle ? ERROR_SUCCESS : GetLastError();
      answer = handle ? "a handle" : error != ERROR_SUCCESS ? "null (" + ErrorText(error) + ")" : "null";
    } else if (call == "init") {
      const InitRecord record{0, static_cast<std::int32_t>(arg(1, 16))};
      const auto* info = reinterpret_cast<const ApiInitInfo*>(&record);
      answer = std::to_string(api.init(static_cast<std::int32_t>(arg(0, 1)), info));
    } else if (call == "devmode" || call == "devmodeex") {
      const auto mode = static_cast<std::int32_t>(arg(0, 4));
      // An answer above these 4096 bytes is printed but not kept, and `devmode` stays as it was.
      std::vector<BYTE> out(4096);
      auto* outDm = reinterpret_cast<DEVMODEW*>(out.data());
      const auto* inDm = devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data());
      const std::int32_t size = call == "devmode" ? api.getDevmode(handle, mode, outDm)
                                                  : api.getDevmodeEx(handle, mode, outDm, inDm, nullptr);
      answer = std::to_string(size);
      if (size > 0 && size <= static_cast<std::int32_t>(out.size())) {
        devmode.assign(out.begin(), out.begin() + size);
        answer += " (" + DevmodeSummary(devmode) + ")";
        for (const std::string& n : names) answer += "; " + PrivateSetting(devmode, n);
      }
    } else if (call == "driverdevmode") {
      // Called with the printer name, not the handle. Only the result and the needed size are
      // shown, and the bytes are not kept.
      std::int32_t needed = 0;
      std::vector<BYTE> out(4096);
      const std::int32_t result =
          api.driverDevmode(name, static_cast<std::int32_t>(arg(0, 1)), static_cast<std::int32_t>(out.size()),
                            out.data(), &needed);
      answer = std::to_string(result) + ", needed " + std::to_string(needed);
    } else if (call == "save") {
      answer = std::to_string(api.save(handle));
    } else if (call == "restore") {
      answer = std::to_string(api.restore(handle));
    } else if (call == "caps") {
      // "caps all" walks every id; "caps <id>" asks one.
      const bool all = rest == "all";
      answer = all ? AskEveryCapability(api.caps, handle) : AskCapability(api.caps, handle, static_cast<DWORD>(arg(0, 0)));
    } else if (call == "record") {
      // "record" and "freerecord" share `capsRecord`, the capability record the last "record" call
      // left.
      answer = DescribeRecord(api.caps, handle, capsRecord);
    } else if (call == "freerecord") {
      answer = FreeRecord(api.caps, handle, capsRecord);
    } else if (call == "status") {
      BYTE record[kStatusRecordBytes] = {};
      const std::int32_t size =
          api.getStatus(handle, static_cast<DWORD>(arg(0, 1)), record, static_cast<std::int32_t>(arg(1, 1)));
      answer = std::to_string(size) + DescribeStatusRecord(record, size);
    } else if (call == "lasterror") {
      answer = std::to_string(api.lastError(handle));
    } else if (call == "disable") {
      answer = std::to_string(api.disable(handle));
      // Cleared so later calls pass null and the end of the run does not disable the handle again.
      handle = nullptr;
    } else {
      std::fprintf(stderr,
                   "drvhost: %s: line %d: unknown call %s (the calls: check, enable, init, devmode, devmodeex, "
                   "driverdevmode, writedevmode, readdevmode, save, restore, caps, status, lasterror, disable, "
                   "exclusive, free, ininame, "
                   "setbase, update, base, change, values, options, value, watermarks)\n",
                   scriptName.c_str(), number, Excerpt(call).c_str());
      rc = kExitUsage;
      break;
    }
    // Every call handled in this chain prints its answer here, with the handle's last error (-1
    // without a handle).
    std::printf("%s: %s; last error %d\n", std::string(trimmed).c_str(), answer.c_str(),
                handle ? api.lastError(handle) : -1);
  }
  // A handle still open, whether the script ended or a line broke off, is disabled before
  // returning.
  if (handle) api.disable(handle);
  return rc;
}

}  // namespace drvhost
