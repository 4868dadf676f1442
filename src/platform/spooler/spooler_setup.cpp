// The set-up side of the spooler: installing and removing printers, jobs and forms.
#include "plat/spooler_setup.h"

#include <unordered_set>

#include "job_owner.h"
#include "plat/wstr.h"
#include "spooler_store.h"
#include "win/errors.h"
#include "win/spool.h"

namespace plat::spooler {
namespace {

// Rejects a comma, '!', a backslash and any control character below 0x20; it checks both the
// server part after its two leading backslashes and the printer part.
bool BadPrinterChar(WCHAR c) { return c == u',' || c == u'!' || c == u'\\' || c < 0x20; }

// Splits and checks a printer name and its server: "\\SERVER\Printer", or a bare name
// with an optional "\\SERVER" beside it.
DWORD NormaliseNames(const PrinterSetup& in, std::u16string& fullName, std::u16string& server) {
  // The server starts as the one given beside the name. A name that carries its own server must
  // agree with it, ignoring case: name "\\HOST\Laser" with server "\\host" passes, and the server
  // becomes "\\HOST".
  server = in.serverName;
  std::u16string name = in.name;
  if (name.rfind(u"\\\\", 0) == 0) {
    std::u16string fromName = ServerPartOf(name);
    if (fromName.empty()) return ERROR_INVALID_PRINTER_NAME;
    if (!server.empty() && !EqualNoCase(server, fromName)) return ERROR_INVALID_PRINTER_NAME;
    server = fromName;
    fullName = name;
  } else if (!server.empty()) {
    // A bare name is joined to the server: "\\HOST" and "Laser" give "\\HOST\Laser". The server's
    // own shape is checked below.
    fullName = server + u"\\" + name;
  } else {
    fullName = name;
  }
  if (!server.empty()) {
    // A server needs two leading backslashes and at least one more character, so "\\" alone is
    // refused.
    if (server.size() < 3 || server.rfind(u"\\\\", 0) != 0) return ERROR_INVALID_PRINTER_NAME;
    for (std::size_t i = 2; i < server.size(); ++i)
      if (BadPrinterChar(server[i])) return ERROR_INVALID_PRINTER_NAME;
  }
  std::u16string printer = PrinterPartOf(fullName);
  // The length limit counts the whole name, server included, not only the printer part.
  if (printer.empty() || fullName.size() > kMaxPrinterName) return ERROR_INVALID_PRINTER_NAME;
  for (WCHAR c : printer)
    if (BadPrinterChar(c)) return ERROR_INVALID_PRINTER_NAME;
  return ERROR_SUCCESS;
}

std::u16string InDriverFolder(const std::u16string& path) {
  if (path.empty() || path.find(u'\\') != std::u16string::npos || path.find(u':') != std::u16string::npos) return path;
  return DriverFolder3() + u"\\" + path;
}

// Key and name must be non-empty and within their limits. The bytes may be empty but no longer
// than kMaxValueBytes.
bool ValidValue(const DataValue& v) {
  return !v.key.empty() && v.key.size() <= kMaxKeyName && !v.name.empty() && v.name.size() <= kMaxValueName &&
         v.bytes.size() <= kMaxValueBytes;
}

}  // namespace

// UTF-16 little-endian whatever the host order, ended by two zero bytes: "A" gives 41 00 00 00.
std::vector<BYTE> StringBytes(std::u16string_view text) {
  std::vector<BYTE> b;
  b.reserve(2 * (text.size() + 1));
  for (WCHAR c : text) {
    b.push_back(static_cast<BYTE>(c & 0xFF));
    b.push_back(static_cast<BYTE>(c >> 8));
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

// Little-endian: 0x01020304 gives 04 03 02 01.
std::vector<BYTE> DwordBytes(DWORD value) {
  return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
          static_cast<BYTE>(value >> 24)};
}

// The key is left empty; callers that need one set it afterwards.
DataValue StringValue(std::u16string name, std::u16string_view text) {
  DataValue v;
  v.name = std::move(name);
  v.type = kRegSz;
  v.bytes = StringBytes(text);
  return v;
}

DataValue DwordValue(std::u16string name, DWORD value) {
  DataValue v;
  v.name = std::move(name);
  v.type = kRegDword;
  v.bytes = DwordBytes(value);
  return v;
}

DataValue BinaryValue(std::u16string name, std::vector<BYTE> bytes) {
  DataValue v;
  v.name = std::move(name);
  v.type = kRegBinary;
  v.bytes = std::move(bytes);
  return v;
}

DWORD InstallPrinter(const PrinterSetup& setup) {
  PrinterRecord record;
  record.setup = setup;
  // Writes the normalised name and server over the copies just taken from setup, so the record
  // holds the full "\\SERVER\Printer" form.
  DWORD rc = NormaliseNames(setup, record.setup.name, record.setup.serverName);
  if (rc != ERROR_SUCCESS) return rc;
  const bool connection = !record.setup.serverName.empty();
  // Zero attributes get a default. A printer with a server always carries the network bit, even
  // when the caller gave other attributes.
  if (record.setup.attributes == 0) record.setup.attributes = connection ? PRINTER_ATTRIBUTE_NETWORK : PRINTER_ATTRIBUTE_LOCAL;
  if (connection) record.setup.attributes |= PRINTER_ATTRIBUTE_NETWORK;
  if (!setup.devmode.empty() && !ValidDevmodeBytes(setup.devmode)) return ERROR_INVALID_PARAMETER;
  if (setup.driver.name.empty()) return ERROR_UNKNOWN_PRINTER_DRIVER;
  // Values are validated one by one and stored through PutData. Any bad value ends the install
  // before anything is written.
  record.setup.data.clear();
  for (const auto& v : setup.data) {
    if (!ValidValue(v)) return ERROR_INVALID_PARAMETER;
    record.PutData(v);
  }

  DriverSetup driver = setup.driver;
  driver.driverPath = InDriverFolder(driver.driverPath);
  driver.dataFile = InDriverFolder(driver.dataFile);
  driver.configFile = InDriverFolder(driver.configFile);
  driver.helpFile = InDriverFolder(driver.helpFile);
  for (auto& f : driver.dependentFiles) f = InDriverFolder(f);
  // The limits are checked after the folder prefix is added, so a short bare name can still
  // overflow here. Empty main paths pass, but empty dependent files do not.
  for (const auto* p : {&driver.driverPath, &driver.dataFile, &driver.configFile, &driver.helpFile})
    if (p->size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  for (const auto& f : driver.dependentFiles)
    if (f.empty() || f.size() >= MAX_PATH) return ERROR_INVALID_PARAMETER;

  // The printer record keeps only the driver's name; ReadPrinter joins the full driver back from
  // its own file.
  record.setup.driver = DriverSetup{};
  record.setup.driver.name = setup.driver.name;
  // The driver is written first. If the printer write below then fails, the driver file stays
  // written.
  rc = store::WriteDriver(driver);
  if (rc != ERROR_SUCCESS) return rc;
  // A printer installed again under another spelling of its name replaces the old one: a
  // name's file is keyed without regard to case, so the new record takes the old one's file in
  // one rename, and an install that cannot write it leaves the old printer as it was.
  return store::WritePrinter(record);
}

DWORD RemovePrinter(std::u16string_view name) { return store::DeletePrinter(name); }

std::optional<SavedPrinter> SavePrinter(std::u16string_view name) {
  auto record = store::LoadPrinter(name);
  if (!record) return std::nullopt;
  // The driver may be null when its file is missing; PutBackPrinter then restores the printer
  // alone.
  return SavedPrinter{record, store::LoadDriver(record->setup.driver.name)};
}

DWORD PutBackPrinter(const SavedPrinter& kept) {
  if (!kept.printer) return ERROR_INVALID_PARAMETER;
  if (kept.driver) {
    const DWORD rc = store::WriteDriver(*kept.driver);
    if (rc != ERROR_SUCCESS) return rc;
  }
  // One file per name without regard to case: the record replaces whatever spelling stands.
  return store::WritePrinter(*kept.printer);
}

std::vector<std::u16string> ListPrinters() {
  std::vector<std::u16string> names;
  // The order is that of LoadAllPrinters: sorted by name, ignoring case.
  for (const auto& r : store::LoadAllPrinters()) names.push_back(r->setup.name);
  return names;
}

std::optional<PrinterSnapshot> ReadPrinter(std::u16string_view name) {
  auto r = store::LoadPrinter(name);
  if (!r) return std::nullopt;
  PrinterSnapshot s;
  s.printer = r->setup;
  // With no driver file, the snapshot keeps just the driver name from the record, and driverFound
  // stays false.
  if (auto d = store::LoadDriver(r->setup.driver.name)) {
    s.printer.driver = *d;
    s.driverFound = true;
  }
  s.printer.data = r->data;
  s.data = r->data;
  s.userDevmode = r->userDevmode;
  s.dsSpoolerValues = BuildDsSpoolerValues(*r);
  return s;
}

std::optional<Level7Record> ReadLevel7(std::u16string_view printerName) {
  auto r = store::LoadPrinter(printerName);
  if (!r) return std::nullopt;
  return r->level7;
}

DWORD AddJob(std::u16string_view printerName, const JobSetup& job) {
  // Answers the new id, or 0 on failure. A bad devmode answers 0 before the store is read.
  if (!job.devmode.empty() && !ValidDevmodeBytes(job.devmode)) return 0;
  DWORD id = 0;
  JobSetup added = job;
  OwnJob(added);
  // The lambda runs inside UpdatePrinter on a copy of the record. It sets id by reference, and the
  // copy is written back only when it answers success.
  DWORD rc = store::UpdatePrinter(printerName, [&](PrinterRecord& r) -> DWORD {
    // The jobs of processes that have ended go, and their ids with them.
    std::erase_if(r.jobs, [](const JobSetup& j) { return !JobLive(j); });
    std::unordered_set<DWORD> used;
    for (const auto& j : r.jobs) used.insert(j.id);
    // Ids count up from the record's next id and wrap from the highest to 1 (0 is no id),
    // skipping the ids of jobs that are there.
    const auto following = [](DWORD at) -> DWORD { return at == 0xFFFFFFFFu ? 1 : at + 1; };
    id = job.id;
    if (id == 0) {
      id = r.nextJobId == 0 ? 1 : r.nextJobId;
      // Each step skips an id in use. With next id 5 and ids {5, 6} in use, the loop tries 5 and
      // 6, then settles on 7. The bound stops the loop once it has tried more ids than are in use.
      for (std::size_t tried = 0; used.count(id); ++tried) {
        if (tried > used.size()) return ERROR_INVALID_PARAMETER;
        id = following(id);
      }
    }
    // A caller-chosen id that is already in use is refused rather than skipped.
    if (id == 0 || used.count(id)) return ERROR_INVALID_PARAMETER;
    added.id = id;
    // The spooler keeps a document name of up to its limit; a longer one is cut.
    if (added.document.size() > kMaxDocumentName) added.document.resize(kMaxDocumentName);
    r.jobs.push_back(added);
    // A caller-chosen id below the counter leaves it alone: with next id 10, id 3 keeps 10, while
    // id 12 moves it to 13. An id of 0xFFFFFFFF wraps the counter to 1.
    if (job.id == 0 || id >= r.nextJobId) r.nextJobId = following(id);
    return ERROR_SUCCESS;
  });
  // The store's error reaches the caller only through the last error, since the answer is then 0.
  if (rc != ERROR_SUCCESS) SetLastError(rc);
  return rc == ERROR_SUCCESS ? id : 0;
}

bool RemoveJob(std::u16string_view printerName, DWORD jobId) {
  // Removes the first job with that id. When no job has it, the change fails and UpdatePrinter
  // writes nothing.
  DWORD rc = store::UpdatePrinter(printerName, [&](PrinterRecord& r) -> DWORD {
    for (auto it = r.jobs.begin(); it != r.jobs.end(); ++it) {
      if (it->id == jobId) {
        r.jobs.erase(it);
        return ERROR_SUCCESS;
      }
    }
    return ERROR_INVALID_PARAMETER;
  });
  return rc == ERROR_SUCCESS;
}

const std::vector<FormSetup>& DefaultForms() {
  // The spooler's built-in forms, in the order of the paper sizes (DMPAPER_LETTER = 1 ...),
  // with their sizes in thousandths of a millimetre; the imageable area is the whole sheet.
  static const std::vector<FormSetup> forms = [] {
    struct Row {
      const char16_t* name;
      LONG cx, cy;
    };
    static const Row rows[] = {
        {u"Letter", 215900, 279400},
        {u"Letter Small", 215900, 279400},
        {u"Tabloid", 279400, 431800},
        {u"Ledger", 431800, 279400},
        {u"Legal", 215900, 355600},
        {u"Statement", 139700, 215900},
        {u"Executive", 184150, 266700},
        {u"A3", 297000, 420000},
        {u"A4", 210000, 297000},
        {u"A4 Small", 210000, 297000},
        {u"A5", 148000, 210000},
        {u"B4 (JIS)", 257000, 364000},
        {u"B5 (JIS)", 182000, 257000},
        {u"Folio", 215900, 330200},
        {u"Quarto", 215000, 275000},
        {u"10x14", 254000, 355600},
        {u"11x17", 279400, 431800},
        {u"Note", 215900, 279400},
        {u"Envelope #9", 98425, 225425},
        {u"Envelope #10", 104775, 241300},
        {u"Envelope #11", 114300, 263525},
        {u"Envelope #12", 120650, 279400},
        {u"Envelope #14", 127000, 292100},
        {u"C size sheet", 431800, 558800},
        {u"D size sheet", 558800, 863600},
        {u"E size sheet", 863600, 1117600},
        {u"Envelope DL", 110000, 220000},
        {u"Envelope C5", 162000, 229000},
        {u"Envelope C3", 324000, 458000},
        {u"Envelope C4", 229000, 324000},
        {u"Envelope C6", 114000, 162000},
        {u"Envelope C65", 114000, 229000},
        {u"Envelope B4", 250000, 353000},
        {u"Envelope B5", 176000, 250000},
        {u"Envelope B6", 176000, 125000},
        {u"Envelope", 110000, 230000},
        {u"Envelope Monarch", 98425, 190500},
        {u"6 3/4 Envelope", 92075, 165100},
        {u"US Std Fanfold", 377825, 279400},
        {u"German Std Fanfold", 215900, 304800},
        {u"German Legal Fanfold", 215900, 330200},
    };
    std::vector<FormSetup> v;
    for (const auto& r : rows) {
      FormSetup f;
      f.name = r.name;
      f.flags = FORM_BUILTIN;
      f.cx = r.cx;
      f.cy = r.cy;
      // The imageable area's right and bottom are set to the sheet's size.
      f.right = r.cx;
      f.bottom = r.cy;
      v.push_back(std::move(f));
    }
    return v;
  }();
  return forms;
}

// The store answers the built-in forms while its forms file is missing or cannot be parsed.
std::vector<FormSetup> ListForms() { return store::LoadForms(); }

DWORD SetForms(const std::vector<FormSetup>& forms) {
  // Every name is checked before anything is written. The limit leaves room for the ending NUL
  // within CCHFORMNAME, matching what ParseForms reads back.
  for (const auto& f : forms)
    if (f.name.empty() || f.name.size() >= CCHFORMNAME) return ERROR_INVALID_FORM_NAME;
  return store::WriteForms(forms);
}

}  // namespace plat::spooler
