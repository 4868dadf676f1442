#include "spooler_store.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "../core/store_changes.h"
#include "../core/written_files.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "printer_text.h"
#include "store_text.h"
#include "win/devmode.h"
#include "win/errors.h"

namespace fs = std::filesystem;

namespace plat::spooler {
namespace {

using text::Escape;
using text::Number;

// ---- file names ----

std::string PrintersDir() { return StoreFolder("spooler") + "/printers"; }
std::string DriversDir() { return StoreFolder("spooler") + "/drivers"; }
std::string FormsFile() { return StoreFolder("spooler") + "/forms.txt"; }

std::string EnsureDir(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

std::string PrinterFile(std::u16string_view name) { return PrintersDir() + "/" + text::FileKey(name) + ".txt"; }
std::string DriverFile(std::u16string_view name) { return DriversDir() + "/" + text::FileKey(name) + ".txt"; }

// ---- field readers ----

using text::KeyValue;
using text::Lines;

bool Text(std::string_view v, std::u16string& out, std::size_t limit = kMaxText) { return text::TextField(v, out, limit); }
bool Num(std::string_view v, DWORD& out) { return text::NumberField(v, out); }

// ---- driver records ----

std::string SerializeDriver(const DriverSetup& d) {
  std::string s = "# Kova spooler: driver record\n[driver]\n";
  auto text = [&](const char* k, const std::u16string& v) { s += std::string(k) + "=" + Escape(v) + "\n"; };
  text("name", d.name);
  s += "version=" + Number(d.version) + "\n";
  text("driverpath", d.driverPath);
  text("datafile", d.dataFile);
  text("configfile", d.configFile);
  text("helpfile", d.helpFile);
  for (const auto& f : d.dependentFiles) text("dependent", f);
  text("monitor", d.monitorName);
  text("defaultdatatype", d.defaultDataType);
  return s;
}

std::shared_ptr<DriverSetup> ParseDriver(std::string_view all) {
  auto d = std::make_shared<DriverSetup>();
  Lines lines(all);
  std::string_view line;
  bool inDriver = false;
  while (lines.Next(line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line == "[driver]") {
      inDriver = true;
      continue;
    }
    std::string_view k, v;
    if (!inDriver || !KeyValue(line, k, v)) return nullptr;
    bool ok = true;
    if (k == "name") ok = Text(v, d->name);
    else if (k == "version") ok = Num(v, d->version);
    else if (k == "driverpath") ok = Text(v, d->driverPath, MAX_PATH);
    else if (k == "datafile") ok = Text(v, d->dataFile, MAX_PATH);
    else if (k == "configfile") ok = Text(v, d->configFile, MAX_PATH);
    else if (k == "helpfile") ok = Text(v, d->helpFile, MAX_PATH);
    else if (k == "dependent") {
      std::u16string f;
      ok = Text(v, f, MAX_PATH) && !f.empty();
      if (ok) d->dependentFiles.push_back(std::move(f));
    } else if (k == "monitor") ok = Text(v, d->monitorName);
    else if (k == "defaultdatatype") ok = Text(v, d->defaultDataType);
    if (!ok) return nullptr;
  }
  if (d->name.empty()) return nullptr;
  return d;
}

// ---- forms ----

std::string SerializeForms(const std::vector<FormSetup>& forms) {
  std::string s = "# Kova spooler: forms (name|flags|cx|cy|left|top|right|bottom, thousandths of a mm)\n";
  auto sn = [](LONG v) { return std::to_string(v); };
  for (const auto& f : forms)
    s += Escape(f.name) + "|" + Number(f.flags) + "|" + sn(f.cx) + "|" + sn(f.cy) + "|" + sn(f.left) + "|" + sn(f.top) + "|" +
         sn(f.right) + "|" + sn(f.bottom) + "\n";
  return s;
}

bool ParseLong(std::string_view v, LONG& out) {
  bool neg = !v.empty() && v[0] == '-';
  if (neg) v.remove_prefix(1);
  if (v.empty() || v.size() > 10) return false;
  std::int64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (neg) n = -n;
  if (n < INT32_MIN || n > INT32_MAX) return false;
  out = static_cast<LONG>(n);
  return true;
}

std::optional<std::vector<FormSetup>> ParseForms(std::string_view all) {
  std::vector<FormSetup> forms;
  Lines lines(all);
  std::string_view line;
  while (lines.Next(line)) {
    if (line.empty() || line[0] == '#') continue;
    auto parts = text::Split(line, '|');
    if (parts.size() != 8) return std::nullopt;
    FormSetup f;
    if (!Text(parts[0], f.name, CCHFORMNAME - 1) || f.name.empty() || !Num(parts[1], f.flags) || !ParseLong(parts[2], f.cx) ||
        !ParseLong(parts[3], f.cy) || !ParseLong(parts[4], f.left) || !ParseLong(parts[5], f.top) ||
        !ParseLong(parts[6], f.right) || !ParseLong(parts[7], f.bottom))
      return std::nullopt;
    forms.push_back(std::move(f));
  }
  return forms;
}

// ---- the per-process view of the store ----
//
// Each process keeps the records it parsed, and the list of printer files, for as long
// as the spooler's change counter stays where it was when they were read: every writer of
// any process bumps it under the store lock after writing a file. A warm call therefore
// makes no system call; the first call after a change reads the files it needs again. A
// writer that finds the counter where its view left it changes what it keeps, writes
// through, and takes the counter it bumped as its view's own.

// A printer file as kept: its record (null: no such file, or no printer in it), its size
// and where its appended lines begin.
struct KeptPrinter {
  std::shared_ptr<PrinterRecord> record;
  std::size_t size = 0;
  std::size_t whole = 0;
  bool appending = false;
  bool torn = false;  // appended lines go after a line end only: the file is written whole
};

struct View {
  std::mutex lock;
  changes::Mark mark = changes::kNeverRead;
  std::map<std::string, KeptPrinter> printers;  // by path
  std::map<std::string, std::shared_ptr<const DriverSetup>> drivers;
  std::optional<std::vector<std::string>> printerFiles;
  std::optional<std::vector<FormSetup>> forms;
  // The store files of the names asked for lately, so that a warm lookup builds no path.
  std::map<std::u16string, std::string, std::less<>> printerPaths;
  std::map<std::u16string, std::string, std::less<>> driverPaths;
};

// The file of a name through the view's list of paths. Caller holds v.lock.
const std::string& PathOf(std::map<std::u16string, std::string, std::less<>>& paths, std::u16string_view name,
                          std::string (*file)(std::u16string_view)) {
  if (auto it = paths.find(name); it != paths.end()) return it->second;
  constexpr std::size_t kMaxPaths = 256;
  if (paths.size() >= kMaxPaths) paths.clear();
  return paths.emplace(std::u16string(name), file(name)).first->second;
}

View& view() {
  static View* v = new View;  // used until the process ends
  return *v;
}

// Brings the view up to the current counter. Caller holds v.lock.
void Follow(View& v) {
  const changes::Mark now = changes::Current(changes::Store::Spooler);
  if (now == v.mark) return;
  v.mark = now;  // taken before any read: a write meanwhile shows as a newer mark
  v.printers.clear();
  v.drivers.clear();
  v.printerFiles.reset();
  v.forms.reset();
  // The paths live in the root's store folder: a new root is a new mark as well.
  v.printerPaths.clear();
  v.driverPaths.clear();
}

template <class T, class Parse>
std::shared_ptr<const T> LoadCached(std::map<std::string, std::shared_ptr<const T>>& cache, const std::string& path,
                                    Parse parse) {
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  auto bytes = text::ReadWholeFile(path);  // a file is replaced by rename: this is one whole version
  std::shared_ptr<const T> value = bytes ? parse(*bytes) : nullptr;
  cache.emplace(path, value);
  return value;
}

KeptPrinter& LoadPrinterFile(View& v, const std::string& path) {
  auto it = v.printers.find(path);
  if (it != v.printers.end()) return it->second;
  KeptPrinter kept;
  if (auto bytes = text::ReadWholeFile(path)) {
    ParsedPrinter file = ParsePrinter(*bytes);
    kept = KeptPrinter{std::move(file.record), bytes->size(), file.whole, file.appending, file.torn};
  }
  return v.printers.emplace(path, std::move(kept)).first->second;
}

// After a write under the store lock: marks the store changed for every process.
void NoteWrite() {
  changes::Bump(changes::Store::Spooler);
}

// After a write under the store lock that the view took in: marks the store changed for
// every process and keeps the view, unless the counter moved by another hand meanwhile.
void NoteOwnWrite(View& v) {
  const changes::Mark before = v.mark;
  const changes::Mark now = changes::Bump(changes::Store::Spooler);
  if (changes::IsNextMark(before, now)) v.mark = now;
}

// The record of a name as kept, for a writer: caller holds the store lock and v.lock.
KeptPrinter* WritersPrinter(View& v, std::u16string_view name, std::string& path) {
  Follow(v);
  path = PathOf(v.printerPaths, name, PrinterFile);
  KeptPrinter& kept = LoadPrinterFile(v, path);
  if (!kept.record || !EqualNoCase(kept.record->setup.name, name)) return nullptr;
  return &kept;
}

// Replaces a printer's file by its whole record and keeps that record.
DWORD WriteWhole(View& v, const std::string& path, KeptPrinter& kept, std::shared_ptr<PrinterRecord> record) {
  std::string bytes;
  if (!SerializePrinter(*record, bytes)) return ERROR_INVALID_PARAMETER;
  const DWORD rc = text::ReplaceFile(path, bytes);
  if (rc != ERROR_SUCCESS) return rc;
  kept = KeptPrinter{std::move(record), bytes.size(), bytes.size(), false, false};
  NoteOwnWrite(v);
  return ERROR_SUCCESS;
}

// One printer-data change: `line` appended to the file, `apply` to the kept record.
// Appended lines that outgrow the record are folded into it: the file is written whole.
// `check` answers whether the change can be made to the current record.
DWORD ChangeValue(std::u16string_view name, const std::string& line, const std::function<DWORD(const PrinterRecord&)>& check,
                  const std::function<void(PrinterRecord&)>& apply) {
  if (name.empty() || name.size() > kMaxPrinterName) return ERROR_INVALID_PRINTER_NAME;
  text::StoreLock lock;
  if (!lock.Held()) return lock.Error();
  View& v = view();
  std::lock_guard<std::mutex> g(v.lock);
  std::string path;
  KeptPrinter* kept = WritersPrinter(v, name, path);
  if (!kept) return ERROR_INVALID_PRINTER_NAME;
  if (const DWORD rc = check(*kept->record); rc != ERROR_SUCCESS) return rc;
  constexpr std::size_t kAppendedSlack = 64 * 1024;
  const std::string chunk = kept->appending ? line : std::string(kAppendedHeader) + line;
  if (!kept->torn && kept->size + chunk.size() - kept->whole <= kept->whole + kAppendedSlack) {
    const DWORD rc = text::AppendToFile(path, kept->size, chunk);
    if (rc != ERROR_SUCCESS && rc != ERROR_INVALID_DATA) return rc;
    if (rc == ERROR_SUCCESS) {
      // No reader holds the kept record: it is changed where it is, else a copy is.
      if (kept->record.use_count() != 1) kept->record = std::make_shared<PrinterRecord>(*kept->record);
      std::atomic_thread_fence(std::memory_order_acquire);
      apply(*kept->record);
      kept->size += chunk.size();
      kept->appending = true;
      NoteOwnWrite(v);
      return ERROR_SUCCESS;
    }
  }
  auto record = std::make_shared<PrinterRecord>(*kept->record);
  apply(*record);
  return WriteWhole(v, path, *kept, std::move(record));
}

}  // namespace

namespace store {

std::shared_ptr<const PrinterRecord> LoadPrinter(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxPrinterName) return nullptr;
  View& v = view();
  std::lock_guard<std::mutex> g(v.lock);
  Follow(v);
  std::shared_ptr<const PrinterRecord> r = LoadPrinterFile(v, PathOf(v.printerPaths, name, PrinterFile)).record;
  if (r && !EqualNoCase(r->setup.name, name)) return nullptr;  // a different name with the same hash
  return r;
}

std::vector<std::shared_ptr<const PrinterRecord>> LoadAllPrinters() {
  std::vector<std::shared_ptr<const PrinterRecord>> all;
  View& v = view();
  std::lock_guard<std::mutex> g(v.lock);
  Follow(v);
  if (!v.printerFiles) {
    std::vector<std::string> files;
    // Read with the system's calls (memory that runs out meanwhile throws as anywhere else;
    // the standard library's folder iterator would end the process).
    const std::string folder = PrintersDir();
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    while (dir) {
      const dirent* e = ::readdir(dir.get());
      if (!e) break;
      const std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) files.push_back(folder + "/" + name);
    }
    v.printerFiles = std::move(files);
  }
  for (const std::string& path : *v.printerFiles) {
    std::shared_ptr<const PrinterRecord> r = LoadPrinterFile(v, path).record;
    if (r && PrinterFile(r->setup.name) == path) all.push_back(r);
  }
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return CompareNoCase(a->setup.name, b->setup.name) < 0; });
  return all;
}

DWORD UpdatePrinter(std::u16string_view name, const std::function<DWORD(PrinterRecord&)>& change) {
  if (name.empty() || name.size() > kMaxPrinterName) return ERROR_INVALID_PRINTER_NAME;
  text::StoreLock lock;
  if (!lock.Held()) return lock.Error();
  View& v = view();
  std::shared_ptr<PrinterRecord> record;
  {
    std::lock_guard<std::mutex> g(v.lock);
    std::string path;
    KeptPrinter* kept = WritersPrinter(v, name, path);
    if (!kept) return ERROR_INVALID_PRINTER_NAME;
    record = std::make_shared<PrinterRecord>(*kept->record);
  }
  // The change may read the store (a driver looked up): it runs without the view's lock.
  // No other writer comes in meanwhile: the store lock is held.
  const DWORD rc = change(*record);
  if (rc != ERROR_SUCCESS) return rc;
  std::lock_guard<std::mutex> g(v.lock);
  std::string path;
  KeptPrinter* kept = WritersPrinter(v, name, path);
  if (!kept) return ERROR_INVALID_PRINTER_NAME;
  return WriteWhole(v, path, *kept, std::move(record));
}

DWORD SetPrinterValue(std::u16string_view name, const DataValue& value) {
  return ChangeValue(
      name, SetValueLine(value), [](const PrinterRecord&) -> DWORD { return ERROR_SUCCESS; },
      [&](PrinterRecord& r) { r.PutData(value); });
}

DWORD DeletePrinterValue(std::u16string_view name, std::u16string_view key, std::u16string_view valueName) {
  return ChangeValue(
      name, RemoveValueLine(key, valueName),
      [&](const PrinterRecord& r) -> DWORD { return r.FindData(key, valueName) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; },
      [&](PrinterRecord& r) { r.EraseData(key, valueName); });
}

DWORD WritePrinter(const PrinterRecord& record) {
  std::string bytes;
  if (!SerializePrinter(record, bytes)) return ERROR_INVALID_PARAMETER;
  text::StoreLock lock;
  if (!lock.Held()) return lock.Error();
  EnsureDir(PrintersDir());
  const std::string path = PrinterFile(record.setup.name);
  DWORD rc = text::ReplaceFile(path, bytes);
  NoteWrite();
  return rc;
}

DWORD DeletePrinter(std::u16string_view name) {
  if (!LoadPrinter(name)) return ERROR_INVALID_PRINTER_NAME;
  text::StoreLock lock;
  if (!lock.Held()) return lock.Error();
  const std::string path = PrinterFile(name);
  std::error_code ec;
  bool removed = fs::remove(path, ec);
  if (removed) written::Note(path);
  NoteWrite();
  return removed ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
}

std::shared_ptr<const DriverSetup> LoadDriver(std::u16string_view name) {
  if (name.empty()) return nullptr;
  View& v = view();
  std::lock_guard<std::mutex> g(v.lock);
  Follow(v);
  auto d = LoadCached(v.drivers, PathOf(v.driverPaths, name, DriverFile),
                      [](const std::string& b) { return ParseDriver(b); });
  if (d && !EqualNoCase(d->name, name)) return nullptr;
  return d;
}

DWORD WriteDriver(const DriverSetup& driver) {
  text::StoreLock lock;
  if (!lock.Held()) return lock.Error();
  EnsureDir(DriversDir());
  const std::string path = DriverFile(driver.name);
  DWORD rc = text::ReplaceFile(path, SerializeDriver(driver));
  NoteWrite();
  return rc;
}

std::vector<FormSetup> LoadForms() {
  View& v = view();
  std::lock_guard<std::mutex> g(v.lock);
  Follow(v);
  if (!v.forms) {
    auto bytes = text::ReadWholeFile(FormsFile());
    std::optional<std::vector<FormSetup>> forms;
    if (bytes) forms = ParseForms(*bytes);
    v.forms = forms ? std::move(*forms) : DefaultForms();
  }
  return *v.forms;
}

DWORD WriteForms(const std::vector<FormSetup>& forms) {
  text::StoreLock lock;
  if (!lock.Held()) return lock.Error();
  DWORD rc = text::ReplaceFile(FormsFile(), SerializeForms(forms));
  NoteWrite();
  return rc;
}

}  // namespace store

// ---- helpers shared by the calls ----

const DataValue* FindValue(const std::vector<DataValue>& values, std::u16string_view key, std::u16string_view name) {
  for (const auto& v : values)
    if (EqualNoCase(v.key, key) && EqualNoCase(v.name, name)) return &v;
  return nullptr;
}

std::u16string ServerPartOf(const std::u16string& fullName) {
  if (fullName.size() < 3 || fullName[0] != u'\\' || fullName[1] != u'\\') return {};
  std::size_t p = fullName.find(u'\\', 2);
  if (p == std::u16string::npos) return {};
  return fullName.substr(0, p);
}

std::u16string PrinterPartOf(const std::u16string& fullName) {
  std::u16string server = ServerPartOf(fullName);
  return server.empty() ? fullName : fullName.substr(server.size() + 1);
}

namespace {

// The names of the built "DsSpooler" values, in the order the spooler lists them.
constexpr const char16_t* kDsSpoolerNames[] = {u"printerName", u"serverName",     u"shortServerName", u"uNCName",
                                               u"driverName",  u"description",    u"location",        u"printShareName",
                                               u"portName",    u"versionNumber"};

}  // namespace

bool BuildDsSpoolerValue(const PrinterRecord& record, std::u16string_view name, DataValue& out) {
  const PrinterSetup& p = record.setup;
  const auto server = [&] { return p.serverName.size() > 2 ? p.serverName.substr(2) : Machine().computerName; };
  const auto sz = [&](const char16_t* valueName, std::u16string_view value) {
    out = StringValue(valueName, value);
    out.key = u"DsSpooler";
    return true;
  };
  if (EqualNoCase(name, u"printerName")) return sz(u"printerName", PrinterPartOf(p.name));
  if (EqualNoCase(name, u"serverName")) return sz(u"serverName", server());
  if (EqualNoCase(name, u"shortServerName")) {
    const std::u16string full = server();
    return sz(u"shortServerName", full.substr(0, full.find(u'.')));
  }
  if (EqualNoCase(name, u"uNCName"))
    return sz(u"uNCName", u"\\\\" + server() + u"\\" + (p.shareName.empty() ? PrinterPartOf(p.name) : p.shareName));
  if (EqualNoCase(name, u"driverName")) return sz(u"driverName", p.driver.name);
  if (EqualNoCase(name, u"description")) return sz(u"description", p.comment);
  if (EqualNoCase(name, u"location")) return sz(u"location", p.location);
  if (EqualNoCase(name, u"printShareName")) return !p.shareName.empty() && sz(u"printShareName", p.shareName);
  if (EqualNoCase(name, u"portName")) {
    out = DataValue{};
    out.key = u"DsSpooler";
    out.name = u"portName";
    out.type = kRegMultiSz;
    out.bytes = StringBytes(p.portName);
    out.bytes.push_back(0);
    out.bytes.push_back(0);
    return true;
  }
  if (EqualNoCase(name, u"versionNumber")) {
    out = DwordValue(u"versionNumber", 4);
    out.key = u"DsSpooler";
    return true;
  }
  return false;
}

std::vector<DataValue> BuildDsSpoolerValues(const PrinterRecord& record) {
  std::vector<DataValue> v;
  for (const char16_t* name : kDsSpoolerNames) {
    DataValue d;
    if (BuildDsSpoolerValue(record, name, d)) v.push_back(std::move(d));
  }
  return v;
}

bool ValidDevmodeBytes(const std::vector<BYTE>& bytes) {
  if (bytes.size() < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return false;
  WORD size = static_cast<WORD>(bytes[68] | (bytes[69] << 8));
  WORD extra = static_cast<WORD>(bytes[70] | (bytes[71] << 8));
  return size >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD) && static_cast<std::size_t>(size) + extra == bytes.size();
}

bool CopyDevmode(const void* devmode, std::vector<BYTE>& out) {
  if (!devmode) return false;
  const auto* dm = static_cast<const DEVMODEW*>(devmode);
  std::size_t size = dm->dmSize, extra = dm->dmDriverExtra;
  if (size < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) || size > sizeof(DEVMODEW) + 0x1000) return false;
  const BYTE* b = static_cast<const BYTE*>(devmode);
  out.assign(b, b + size + extra);
  return true;
}

std::u16string DriverFolder3() { return PrinterDriverDirectory() + u"\\3"; }

}  // namespace plat::spooler
