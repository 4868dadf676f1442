// The spooler's records on disk: one text file per printer (record, printer data, jobs,
// the level-7 record), one per driver, and the form list, all in
// plat::StoreFolder("spooler"). Each process keeps the records it parsed for as long as no
// process wrote to the store; writers change what they keep and write through to the file
// under a lock shared by all processes. A printer-data write appends one line to the
// printer's file; the file is rewritten whole when its appended lines outgrow the record.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plat/spooler_setup.h"
#include "win/types.h"

namespace plat::spooler {

struct PrinterRecord {
  PrinterSetup setup;  // setup.driver holds only the driver's name
  std::vector<BYTE> userDevmode;
  // The printer data in the order the values were first set; changed through PutData and
  // EraseData only, which keep the index.
  std::vector<DataValue> data;
  Level7Record level7;
  std::vector<JobSetup> jobs;
  DWORD nextJobId = 1;

  // The value of a key and name (both matched without regard to case), or null.
  const DataValue* FindData(std::u16string_view key, std::u16string_view name) const;
  // Replaces the value of the same key and name where it stands, or appends it.
  void PutData(DataValue value);
  // Removes a value; false when there is none.
  bool EraseData(std::u16string_view key, std::u16string_view name);

 private:
  // A key and name as asked, found in the index without building its folded text.
  struct AskedKey {
    std::u16string_view key;
    std::u16string_view name;
  };
  struct FoldedHash {
    using is_transparent = void;
    std::size_t operator()(const std::u16string& folded) const;
    std::size_t operator()(const AskedKey& asked) const;
  };
  struct FoldedEqual {
    using is_transparent = void;
    bool operator()(const std::u16string& a, const std::u16string& b) const { return a == b; }
    bool operator()(const AskedKey& asked, const std::u16string& folded) const;
    bool operator()(const std::u16string& folded, const AskedKey& asked) const { return (*this)(asked, folded); }
  };
  // folded "key\0name" -> data
  std::unordered_map<std::u16string, std::size_t, FoldedHash, FoldedEqual> dataIndex_;
};

// Longest printer name (characters), key name and value name of printer data, and the
// largest value, device-mode and string the store accepts.
constexpr std::size_t kMaxPrinterName = 220;
constexpr std::size_t kMaxKeyName = 255;
constexpr std::size_t kMaxValueName = 16383;
constexpr std::size_t kMaxValueBytes = 1u << 20;
constexpr std::size_t kMaxDevmodeBytes = 0x10000 + 0x1000;
constexpr std::size_t kMaxText = 32767;
// Longest document name of a job the spooler keeps; a longer one is cut.
constexpr std::size_t kMaxDocumentName = MAX_PATH - 1;

namespace store {

// The record of a printer (name matched without regard to case), or null.
std::shared_ptr<const PrinterRecord> LoadPrinter(std::u16string_view name);
std::vector<std::shared_ptr<const PrinterRecord>> LoadAllPrinters();
// Lets change() edit a copy of the printer's current record under the store lock and, when
// change answers ERROR_SUCCESS, replaces the file. ERROR_INVALID_PRINTER_NAME when unknown,
// ERROR_INVALID_PARAMETER when the changed record holds what the store cannot read back.
DWORD UpdatePrinter(std::u16string_view name, const std::function<DWORD(PrinterRecord&)>& change);
// Sets or removes one printer-data value (the caller checked the value's limits): one line
// appended to the printer's file. DeletePrinterValue answers ERROR_FILE_NOT_FOUND when the
// value is missing; both ERROR_INVALID_PRINTER_NAME when the printer is unknown.
DWORD SetPrinterValue(std::u16string_view name, const DataValue& value);
DWORD DeletePrinterValue(std::u16string_view name, std::u16string_view key, std::u16string_view valueName);
// Writes a whole printer record (install), replacing any printer of the same name.
DWORD WritePrinter(const PrinterRecord& record);
DWORD DeletePrinter(std::u16string_view name);

std::shared_ptr<const DriverSetup> LoadDriver(std::u16string_view name);
DWORD WriteDriver(const DriverSetup& driver);

std::vector<FormSetup> LoadForms();
DWORD WriteForms(const std::vector<FormSetup>& forms);

}  // namespace store

// Helpers shared by the spooler calls.
// The value of a key and name in a list (matched without regard to case), or null.
const DataValue* FindValue(const std::vector<DataValue>& values, std::u16string_view key, std::u16string_view name);
// The "DsSpooler" values the spooler builds from a printer's record.
std::vector<DataValue> BuildDsSpoolerValues(const PrinterRecord& record);
// The printer part and the server part ("\\SERVER" or empty) of a full printer name.
std::u16string PrinterPartOf(const std::u16string& fullName);
std::u16string ServerPartOf(const std::u16string& fullName);
// A device-mode given by pointer: dmSize + dmDriverExtra bytes, after checking the sizes.
bool CopyDevmode(const void* devmode, std::vector<BYTE>& out);
// Checks a device-mode held as bytes (its sizes match its length).
bool ValidDevmodeBytes(const std::vector<BYTE>& bytes);
std::u16string DriverFolder3();  // PrinterDriverDirectory() + "\3"

}  // namespace plat::spooler
