/*
 * Converts a printer record to and from its line-based text file, and keeps the record's index of
 * printer-data values. SerializePrinter first asks Storable whether every text, name, value and
 * job fits what the parsers accept. It then writes a [printer] section, a [data] section and one
 * [job N] section per job. ParsePrinter reads those sections back, plus a trailing [data+] section
 * of appended set and remove lines, applied in order through PutData and EraseData. DataKey,
 * FoldedHash and FoldedEqual share one folded key layout, so a lookup by an unfolded key and name
 * finds the entry stored under its folded form.
 */
#include "printer_text.h"

#include <charconv>
#include <unordered_set>

#include "plat/wstr.h"
#include "store_text.h"

namespace plat::spooler {
namespace {

using text::BytesField;
using text::Escape;
using text::Hex;
using text::Number;
using text::NumberField;
using text::TextField;

// Builds the index key: the case-folded key, a zero character, then the case-folded name. The
// separator keeps pairs apart that would otherwise join to the same text: key "ab" with name "c"
// gives "ab\0c", while key "a" with name "bc" gives "a\0bc".
std::u16string DataKey(std::u16string_view key, std::u16string_view name) {
  std::u16string k;
  k.reserve(key.size() + 1 + name.size());
  for (const char16_t c : key) k.push_back(FoldCase(c));
  k.push_back(u'\0');  // never in a name
  for (const char16_t c : name) k.push_back(FoldCase(c));
  return k;
}

// Reads a text field with a length limit, which is kMaxText unless a caller passes a narrower one
// such as kMaxPrinterName.
bool Text(std::string_view v, std::u16string& out, std::size_t limit = kMaxText) { return TextField(v, out, limit); }

// Reads hex bytes into a devmode. An empty value is taken as no devmode, without the validity
// check. A value over kMaxDevmodeBytes, or one failing ValidDevmodeBytes, returns false and leaves
// `out` as it was, because the bytes are parsed into a local first.
bool DevmodeField(std::string_view v, std::vector<BYTE>& out) {
  std::vector<BYTE> bytes;
  if (!BytesField(v, bytes, kMaxDevmodeBytes) || (!bytes.empty() && !ValidDevmodeBytes(bytes))) return false;
  out = std::move(bytes);
  return true;
}

// Writes the eight SYSTEMTIME members in a fixed order joined by '|', the order ParseSystemTime
// reads them back in. Members holding 1 through 8 would give "1|2|3|4|5|6|7|8".
std::string SystemTimeText(const SYSTEMTIME& t) {
  const WORD v[8] = {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
  std::string s;
  for (int i = 0; i < 8; ++i) s += (i ? "|" : "") + Number(v[i]);
  return s;
}

// Requires exactly eight parts, each a number no larger than 0xFFFF so that it fits a WORD. `out`
// is written only after all eight have parsed, so one bad part leaves it unchanged.
bool ParseSystemTime(std::string_view v, SYSTEMTIME& out) {
  auto parts = text::Split(v, '|');
  if (parts.size() != 8) return false;
  SYSTEMTIME t{};
  WORD* dst[8] = {&t.wYear, &t.wMonth, &t.wDayOfWeek, &t.wDay, &t.wHour, &t.wMinute, &t.wSecond, &t.wMilliseconds};
  for (int i = 0; i < 8; ++i) {
    DWORD n = 0;
    if (!NumberField(parts[i], n) || n > 0xFFFF) return false;
    *dst[i] = static_cast<WORD>(n);
  }
  out = t;
  return true;
}

// Sets one [printer] field by its key. A known key whose value does not read returns false.
// ParsePrinter ignores that result, so the field keeps what it had. The printer name uses the
// printer-name limit; the other texts use kMaxText.
bool ParsePrinterField(PrinterRecord& r, std::string_view k, std::string_view v) {
  PrinterSetup& p = r.setup;
  if (k == "name") return Text(v, p.name, kMaxPrinterName);
  if (k == "server") return Text(v, p.serverName);
  if (k == "share") return Text(v, p.shareName);
  if (k == "port") return Text(v, p.portName);
  if (k == "driver") return Text(v, p.driver.name);
  if (k == "comment") return Text(v, p.comment);
  if (k == "location") return Text(v, p.location);
  if (k == "sepfile") return Text(v, p.sepFile);
  if (k == "printprocessor") return Text(v, p.printProcessor);
  if (k == "datatype") return Text(v, p.datatype);
  if (k == "parameters") return Text(v, p.parameters);
  if (k == "attributes") return NumberField(v, p.attributes);
  if (k == "priority") return NumberField(v, p.priority);
  if (k == "defaultpriority") return NumberField(v, p.defaultPriority);
  if (k == "starttime") return NumberField(v, p.startTime);
  if (k == "untiltime") return NumberField(v, p.untilTime);
  if (k == "status") return NumberField(v, p.status);
  if (k == "nextjob") return NumberField(v, r.nextJobId);
  if (k == "devmode") return DevmodeField(v, p.devmode);
  if (k == "userdevmode") return DevmodeField(v, r.userDevmode);
  if (k == "level7") {
    // The level7 value is calls|action|flag|guid: exactly four parts, with the flag "0" or "1". It
    // is built in a local and moved in only when every part reads, so a bad part leaves r.level7
    // as it was.
    auto parts = text::Split(v, '|');
    Level7Record l;
    if (parts.size() != 4 || (parts[2] != "0" && parts[2] != "1")) return false;
    l.hasGuid = parts[2] == "1";
    if (!NumberField(parts[0], l.calls) || !NumberField(parts[1], l.action) || !Text(parts[3], l.guid)) return false;
    r.level7 = std::move(l);
    return true;
  }
  return true;  // fields of later formats are ignored
}

// Sets one field of a [job N] section, read the same way as the printer fields. An unknown key is
// accepted and ignored.
bool ParseJobField(JobSetup& j, std::string_view k, std::string_view v) {
  if (k == "machine") return Text(v, j.machineName);
  if (k == "user") return Text(v, j.userName);
  if (k == "document") return Text(v, j.document);
  if (k == "notify") return Text(v, j.notifyName);
  if (k == "datatype") return Text(v, j.datatype);
  if (k == "printprocessor") return Text(v, j.printProcessor);
  if (k == "parameters") return Text(v, j.parameters);
  if (k == "statustext") return Text(v, j.statusText);
  if (k == "devmode") return DevmodeField(v, j.devmode);
  if (k == "status") return NumberField(v, j.status);
  if (k == "priority") return NumberField(v, j.priority);
  if (k == "position") return NumberField(v, j.position);
  if (k == "starttime") return NumberField(v, j.startTime);
  if (k == "untiltime") return NumberField(v, j.untilTime);
  if (k == "totalpages") return NumberField(v, j.totalPages);
  if (k == "size") return NumberField(v, j.size);
  if (k == "time") return NumberField(v, j.time);
  if (k == "pagesprinted") return NumberField(v, j.pagesPrinted);
  if (k == "submitted") return ParseSystemTime(v, j.submitted);
  if (k == "owner") {
    auto parts = text::Split(v, '|');
    ULONGLONG started = 0;
    // The owner value is process|start. The start is a 64-bit number that must fill its whole
    // part, so it is read with from_chars rather than NumberField. ownerStarted is set only once
    // both parts have read.
    if (parts.size() != 2 || parts[1].empty() ||
        std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), started).ptr !=
            parts[1].data() + parts[1].size())
      return false;
    if (!NumberField(parts[0], j.ownerProcess)) return false;
    j.ownerStarted = started;
    return true;
  }
  return true;
}

// Reads a key or value name: it must be within the limit and not empty, which is what the index
// and Storable expect.
bool ParseName(std::string_view v, std::u16string& out, std::size_t limit) {
  return Text(v, out, limit) && !out.empty();
}

// "key|name|type|hex".
bool ParseDataLine(std::string_view line, DataValue& d) {
  auto parts = text::Split(line, '|');
  // All four parts must read, or the whole line is rejected. In the appended section the caller
  // then tries the line as a removal.
  if (parts.size() != 4) return false;
  return ParseName(parts[0], d.key, kMaxKeyName) && ParseName(parts[1], d.name, kMaxValueName) &&
         NumberField(parts[2], d.type) && BytesField(parts[3], d.bytes, kMaxValueBytes);
}

// Length check that mirrors the reader's limits; Storable uses it for every text.
bool Fits(const std::u16string& s, std::size_t limit = kMaxText) { return s.size() <= limit; }

// Follows the same rule as DevmodeField: an empty devmode passes, and anything else must be within
// kMaxDevmodeBytes and valid.
bool FitsDevmode(const std::vector<BYTE>& d) {
  return d.empty() || (d.size() <= kMaxDevmodeBytes && ValidDevmodeBytes(d));
}

// Whether the reader takes the record back as it is.
bool Storable(const PrinterRecord& r) {
  const PrinterSetup& p = r.setup;
  // Name and driver must be non-empty, because ParsePrinter returns no record without them.
  if (p.name.empty() || !Fits(p.name, kMaxPrinterName) || p.driver.name.empty() || !Fits(p.driver.name)) return false;
  for (const auto* t : {&p.serverName, &p.shareName, &p.portName, &p.comment, &p.location, &p.sepFile,
                        &p.printProcessor, &p.datatype, &p.parameters, &r.level7.guid})
    if (!Fits(*t)) return false;
  if (!FitsDevmode(p.devmode) || !FitsDevmode(r.userDevmode)) return false;
  for (const auto& d : r.data)
    if (d.key.empty() || !Fits(d.key, kMaxKeyName) || d.name.empty() || !Fits(d.name, kMaxValueName) ||
        d.bytes.size() > kMaxValueBytes)
      return false;
  // Job ids must be non-zero and distinct, because ParsePrinter skips a [job 0] header and any
  // repeated id, which would drop that job's fields.
  std::unordered_set<DWORD> ids;
  for (const auto& j : r.jobs) {
    if (j.id == 0 || !ids.insert(j.id).second || !FitsDevmode(j.devmode)) return false;
    for (const auto* t : {&j.machineName, &j.userName, &j.document, &j.notifyName, &j.datatype, &j.printProcessor,
                          &j.parameters, &j.statusText})
      if (!Fits(*t)) return false;
  }
  return true;
}

// FNV-1a over the folded characters, the separator included.
constexpr std::size_t kHashBasis = 14695981039346656037ull;
constexpr std::size_t kHashPrime = 1099511628211ull;
// One hash step: xor the character in, then multiply by the prime, wrapping modulo the width of
// std::size_t.
std::size_t HashStep(std::size_t h, char16_t c) { return (h ^ static_cast<std::size_t>(c)) * kHashPrime; }
}  // namespace

// Hashes an index key that is already in DataKey's folded form.
std::size_t PrinterRecord::FoldedHash::operator()(const std::u16string& folded) const {
  std::size_t h = kHashBasis;
  for (const char16_t c : folded) h = HashStep(h, c);
  return h;
}

// Hashes an asked key and name as if DataKey had built them: each character is folded, and the
// zero separator is fed in between. The result equals the hash of the stored folded string, so a
// lookup needs no temporary key.
std::size_t PrinterRecord::FoldedHash::operator()(const AskedKey& asked) const {
  std::size_t h = kHashBasis;
  for (const char16_t c : asked.key) h = HashStep(h, FoldCase(c));
  h = HashStep(h, u'\0');
  for (const char16_t c : asked.name) h = HashStep(h, FoldCase(c));
  return h;
}

// Compares an asked pair with a stored folded key without building one. The sizes must agree (key
// size plus one plus name size) and the separator must sit right after the key; then each
// character is folded and compared. For key "Ab" and name "C", only a 4-character key with a zero
// at position 2, such as "ab\0c", can match.
bool PrinterRecord::FoldedEqual::operator()(const AskedKey& asked, const std::u16string& folded) const {
  const std::size_t k = asked.key.size();
  if (folded.size() != k + 1 + asked.name.size() || folded[k] != u'\0') return false;
  for (std::size_t i = 0; i < k; ++i)
    if (folded[i] != FoldCase(asked.key[i])) return false;
  for (std::size_t i = 0; i < asked.name.size(); ++i)
    if (folded[k + 1 + i] != FoldCase(asked.name[i])) return false;
  return true;
}

// The returned pointer points into `data` and holds only until the next PutData or EraseData moves
// or removes elements.
const DataValue* PrinterRecord::FindData(std::u16string_view key, std::u16string_view name) const {
  auto it = dataIndex_.find(AskedKey{key, name});
  return it == dataIndex_.end() ? nullptr : &data[it->second];
}

// Appends a new value at the end. If its folded key and name are already indexed, only the stored
// value's type and bytes are replaced, in place.
void PrinterRecord::PutData(DataValue value) {
  auto [it, added] = dataIndex_.try_emplace(DataKey(value.key, value.name), data.size());
  if (added) {
    data.push_back(std::move(value));
    return;
  }
  // The value keeps the place and the spelling it was first set with.
  DataValue& old = data[it->second];
  old.type = value.type;
  old.bytes = std::move(value.bytes);
}

// Removes the value and closes the gap: every stored index above the removed position drops by
// one. Removing position 1 of three turns the stored index 2 into 1. Returns false when the pair
// is not present.
bool PrinterRecord::EraseData(std::u16string_view key, std::u16string_view name) {
  auto it = dataIndex_.find(AskedKey{key, name});
  if (it == dataIndex_.end()) return false;
  const std::size_t at = it->second;
  dataIndex_.erase(it);
  data.erase(data.begin() + static_cast<std::ptrdiff_t>(at));
  for (auto& [k, i] : dataIndex_)
    if (i > at) --i;
  return true;
}

// Builds the text in a local string and moves it into `out` only at the end, so a record that
// Storable rejects leaves `out` untouched.
bool SerializePrinter(const PrinterRecord& r, std::string& out) {
  if (!Storable(r)) return false;
  const PrinterSetup& p = r.setup;
  std::string s = "# Kova spooler: printer record\n[printer]\n";
  // Each text is written escaped as key=value. Both lambdas append to s and are reused inside the
  // job sections.
  auto text = [&](const char* k, const std::u16string& v) { s += std::string(k) + "=" + Escape(v) + "\n"; };
  auto num = [&](const char* k, DWORD v) { s += std::string(k) + "=" + Number(v) + "\n"; };
  text("name", p.name);
  text("server", p.serverName);
  text("share", p.shareName);
  text("port", p.portName);
  text("driver", p.driver.name);
  text("comment", p.comment);
  text("location", p.location);
  text("sepfile", p.sepFile);
  text("printprocessor", p.printProcessor);
  text("datatype", p.datatype);
  text("parameters", p.parameters);
  num("attributes", p.attributes);
  num("priority", p.priority);
  num("defaultpriority", p.defaultPriority);
  num("starttime", p.startTime);
  num("untiltime", p.untilTime);
  num("status", p.status);
  num("nextjob", r.nextJobId);
  // An empty devmode is written as an empty hex value, which DevmodeField reads back as no
  // devmode.
  s += "devmode=" + Hex(p.devmode) + "\n";
  s += "userdevmode=" + Hex(r.userDevmode) + "\n";
  s += "level7=" + Number(r.level7.calls) + "|" + Number(r.level7.action) + "|" + (r.level7.hasGuid ? "1" : "0") + "|" +
       Escape(r.level7.guid) + "\n";
  // All data values, including those that came from appended lines, are written as plain [data]
  // lines, so a whole write leaves no [data+] section.
  s += "[data]\n";
  for (const auto& d : r.data) s += SetValueLine(d);
  for (const auto& j : r.jobs) {
    // Jobs are written in vector order under their ids, which Storable has already checked are
    // unique and non-zero.
    s += "[job " + Number(j.id) + "]\n";
    text("machine", j.machineName);
    text("user", j.userName);
    text("document", j.document);
    text("notify", j.notifyName);
    text("datatype", j.datatype);
    text("printprocessor", j.printProcessor);
    text("parameters", j.parameters);
    text("statustext", j.statusText);
    s += "devmode=" + Hex(j.devmode) + "\n";
    num("status", j.status);
    num("priority", j.priority);
    num("position", j.position);
    num("starttime", j.startTime);
    num("untiltime", j.untilTime);
    num("totalpages", j.totalPages);
    num("size", j.size);
    num("time", j.time);
    num("pagesprinted", j.pagesPrinted);
    s += "submitted=" + SystemTimeText(j.submitted) + "\n";
    // ownerStarted is written with std::to_string, which ParseJobField reads back with from_chars.
    s += "owner=" + Number(j.ownerProcess) + "|" + std::to_string(j.ownerStarted) + "\n";
  }
  out = std::move(s);
  return true;
}

ParsedPrinter ParsePrinter(std::string_view all) {
  ParsedPrinter file;
  auto r = std::make_shared<PrinterRecord>();
  // These fields are emptied so that a file omitting them leaves them zero or empty, rather than
  // at whatever defaults PrinterSetup gives them.
  r->setup.attributes = 0;
  r->setup.portName.clear();
  r->setup.printProcessor.clear();
  r->setup.datatype.clear();
  // Lines before any header, and lines of an unknown section, fall under None and are skipped.
  enum class Section { None, Printer, Data, Job, Appended } section = Section::None;
  std::unordered_set<DWORD> jobIds;
  text::Lines lines(all);
  std::string_view line;
  // whole starts as the whole file's size and is moved back only by a trailing [data+] section.
  file.whole = all.size();
  for (std::size_t at = lines.Offset(); lines.Next(line); at = lines.Offset()) {
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[') {
      section = Section::None;  // a section this reader does not know is passed over
      if (line == "[printer]") {
        section = Section::Printer;
      } else if (line == "[data]") {
        section = Section::Data;
      } else if (line == "[data+]") {
        // Only the first [data+] of a run sets whole. Any later header of another section clears
        // appending, so whole ends at the start of the last [data+] run, the one that reaches the
        // end of the file.
        if (!file.appending) file.whole = at;
        file.appending = true;
        section = Section::Appended;
        continue;
      } else if (line.size() > 6 && line.substr(0, 5) == "[job " && line.back() == ']') {
        DWORD id = 0;
        if (NumberField(line.substr(5, line.size() - 6), id) && id != 0 && jobIds.insert(id).second) {
          JobSetup job;
          job.id = id;
          r->jobs.push_back(job);
          section = Section::Job;
        }
      }
      // Any header other than [data+] ends appending.
      file.appending = false;
      continue;
    }
    if (section == Section::Data || section == Section::Appended) {
      // A line a write in progress has not ended yet is not taken.
      if (section == Section::Appended && !lines.complete) continue;
      DataValue d;
      if (ParseDataLine(line, d)) {
        r->PutData(std::move(d));
      } else if (section == Section::Appended) {
        auto parts = text::Split(line, '|');
        if (parts.size() == 2 && ParseName(parts[0], d.key, kMaxKeyName) && ParseName(parts[1], d.name, kMaxValueName))
          r->EraseData(d.key, d.name);
      }
      continue;
    }
    std::string_view k, v;
    // Lines without a key=value form are skipped. The field parsers' results are ignored, so a bad
    // field keeps its prior value.
    if (!text::KeyValue(line, k, v)) continue;
    if (section == Section::Printer)
      ParsePrinterField(*r, k, v);
    else if (section == Section::Job)
      ParseJobField(r->jobs.back(), k, v);
  }
  // With no trailing [data+] run, whole is the file's size.
  if (!file.appending) file.whole = all.size();
  // A last byte other than '\n' marks the final line as unended.
  file.torn = !all.empty() && all.back() != '\n';
  // Without a name or driver, the result keeps its offsets and flags but carries no record.
  if (r->setup.name.empty() || r->setup.driver.name.empty()) return file;
  file.record = std::move(r);
  return file;
}

// The formats match what ParsePrinter reads: four parts for a set, and two parts for a removal in
// the [data+] section.
std::string SetValueLine(const DataValue& d) {
  return Escape(d.key) + "|" + Escape(d.name) + "|" + Number(d.type) + "|" + Hex(d.bytes) + "\n";
}

std::string RemoveValueLine(std::u16string_view key, std::u16string_view name) {
  return Escape(key) + "|" + Escape(name) + "\n";
}

}  // namespace plat::spooler
