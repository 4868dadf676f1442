// The text form of a printer's file: the record written whole, then any printer-data lines
// appended since (the "[data+]" section: "key|name|type|hex" sets a value, "key|name"
// removes one, later lines over earlier ones).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "spooler_store.h"

namespace plat::spooler {

// The whole record. Only a record the reader takes back unchanged is written: false (and
// nothing in `out`) when a text, name or value is over what the reader accepts.
bool SerializePrinter(const PrinterRecord& record, std::string& out);

// A parsed printer file: the record, and where its appended lines begin (the file's size
// when there are none).
struct ParsedPrinter {
  std::shared_ptr<PrinterRecord> record;
  std::size_t whole = 0;     // bytes of the record written whole
  bool appending = false;    // the file ends in the "[data+]" section
  bool torn = false;         // its last line has no line end (a write cut short)
};
// Null record when the file names no printer or no driver. A field or line that cannot be
// read is passed over (the field keeps its default): one bad field never loses the printer.
ParsedPrinter ParsePrinter(std::string_view all);

// The lines appended for a set and a removal (each ended by its line end).
std::string SetValueLine(const DataValue& value);
std::string RemoveValueLine(std::u16string_view key, std::u16string_view name);
// What starts the appended lines.
constexpr std::string_view kAppendedHeader = "[data+]\n";

}  // namespace plat::spooler
