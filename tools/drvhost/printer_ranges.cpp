/*
 * Reads the papers, sources, resolutions and the most copies that a printer lists through its
 * interface library's DeviceCapabilities, and checks settings against them. QueryPrinterRanges
 * fills a PrinterRanges; a list the printer does not give stays empty, and then that setting is
 * not checked. ChooseListedQuality turns a quality word into one of the listed resolutions, so it
 * has to run before OutOfRange, which checks only dots per inch. OutOfRange answers empty when a
 * setting fits or cannot be read.
 */
#include "printer_ranges.h"

#include <algorithm>

#include "host_text.h"
#include "named_settings.h"
#include "win/printer_interface.h"

namespace drvhost {
namespace {

// Far beyond any printer's list: a count above it is an answer not to trust.
constexpr DWORD kMostEntries = 4096;

// A list capability: the size query, then the list in entries of `unit` 32-bit words.
std::vector<std::uint32_t> List(DeviceCapabilitiesFn caps, HANDLE printer, WORD code, std::size_t unit,
                                DWORD& count) {
  count = caps(printer, nullptr, code, nullptr, nullptr);
  // The size query answers -1 on failure; that, 0 and any count above kMostEntries all give an
  // empty list.
  if (count == static_cast<DWORD>(-1) || count == 0 || count > kMostEntries) {
    count = 0;
    return {};
  }
  // One zeroed entry more than the count: unit 2 and count 3 make 8 words.
  std::vector<std::uint32_t> buffer(unit * (count + 1), 0);
  const DWORD written = caps(printer, nullptr, code, buffer.data(), nullptr);
  // A second answer that fails or exceeds the first count makes the list empty, though the buffer
  // is still returned.
  count = written == static_cast<DWORD>(-1) || written > count ? 0 : written;
  return buffer;
}

// The names of a names capability, `width` characters each.
std::vector<std::string> Names(DeviceCapabilitiesFn caps, HANDLE printer, WORD code, std::size_t width) {
  DWORD count = 0;
  // Each name is `width` 16-bit characters, so an entry is width / 2 words: 64 characters take 32
  // words.
  const std::vector<std::uint32_t> buffer = List(caps, printer, code, width / 2, count);
  std::vector<std::string> names;
  const auto* chars = reinterpret_cast<const WCHAR*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    std::u16string name(chars + width * i, width);
    // A name shorter than its field ends at its first null.
    name.resize(std::char_traits<char16_t>::length(name.c_str()));
    names.push_back(U8(name));
  }
  return names;
}

std::vector<std::pair<short, std::string>> Numbered(DeviceCapabilitiesFn caps, HANDLE printer, WORD codes,
                                                    WORD names, std::size_t width) {
  DWORD count = 0;
  // The codes are read as 16-bit values, so one 32-bit word per entry leaves room to spare.
  const std::vector<std::uint32_t> buffer = List(caps, printer, codes, 1, count);
  const std::vector<std::string> words = Names(caps, printer, names, width);
  std::vector<std::pair<short, std::string>> out;
  const auto* values = reinterpret_cast<const WORD*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    out.emplace_back(static_cast<short>(values[i]), i < words.size() ? words[i] : std::string());
  return out;
}

// Joins the entries as "name code", or the bare code for an unnamed one: "A4 9, 1".
std::string Listed(const std::vector<std::pair<short, std::string>>& values) {
  std::string list;
  for (const auto& [code, name] : values)
    list += (list.empty() ? "" : ", ") + (name.empty() ? std::to_string(code) : name + " " + std::to_string(code));
  return list;
}

}  // namespace

PrinterRanges QueryPrinterRanges(const InterfaceLibrary& library, HANDLE printer) {
  PrinterRanges ranges;
  const DeviceCapabilitiesFn caps = library.deviceCapabilities();
  if (!caps) return ranges;
  // Paper names are 64 characters wide and source names 24.
  ranges.papers = Numbered(caps, printer, DC_PAPERS, DC_PAPERNAMES, 64);
  ranges.sources = Numbered(caps, printer, DC_BINS, DC_BINNAMES, 24);
  DWORD count = 0;
  // Each resolution is a pair of values, across and down; only the first is kept.
  const std::vector<std::uint32_t> buffer = List(caps, printer, DC_ENUMRESOLUTIONS, 2, count);
  for (DWORD i = 0; i < count; ++i) ranges.resolutions.push_back(static_cast<std::int32_t>(buffer[2 * i]));
  const DWORD copies = caps(printer, nullptr, DC_COPIES, nullptr, nullptr);
  // A count of copies is kept only from 1 to 0x7FFF; otherwise it stays 0 and copies go unchecked.
  if (copies != static_cast<DWORD>(-1) && copies > 0 && copies <= 0x7FFF) ranges.mostCopies = copies;
  return ranges;
}

std::string OutOfRange(const PrinterRanges& ranges, const ResetField& setting) {
  DEVMODEW dm{};
  std::string unused;
  // A setting this call cannot read is reported elsewhere, so no answer comes from here.
  if (!ApplyPublicSetting(dm, setting.name, setting.value, unused)) return {};
  auto refused = [&](const std::string& what, const std::string& allowed) {
    return "\"" + setting.value + "\" is no " + what + " of this printer (" + allowed + ")";
  };
  auto listed = [](const std::vector<std::pair<short, std::string>>& values, short v) {
    return std::any_of(values.begin(), values.end(), [v](const auto& p) { return p.first == v; });
  };
  // Each check applies only when the setting sets that field and the printer gave a list for it.
  if ((dm.dmFields & DM_PAPERSIZE) && !ranges.papers.empty() && !listed(ranges.papers, dm.dmPaperSize))
    return refused("paper", "the papers: " + Listed(ranges.papers));
  if ((dm.dmFields & DM_DEFAULTSOURCE) && !ranges.sources.empty() && !listed(ranges.sources, dm.dmDefaultSource))
    return refused("source", "the sources: " + Listed(ranges.sources));
  // A quality above 0 is dots per inch (print turns the words into the printer's own first).
  if ((dm.dmFields & DM_PRINTQUALITY) && dm.dmPrintQuality > 0 && !ranges.resolutions.empty() &&
      std::find(ranges.resolutions.begin(), ranges.resolutions.end(), dm.dmPrintQuality) == ranges.resolutions.end()) {
    std::string list;
    for (long dpi : ranges.resolutions) list += (list.empty() ? "" : ", ") + std::to_string(dpi);
    return refused("resolution", list + " dots per inch, or draft, low, medium, high");
  }
  if ((dm.dmFields & DM_COPIES) && ranges.mostCopies > 0 && dm.dmCopies > ranges.mostCopies)
    return refused("count of copies", "a count from 1 to " + std::to_string(ranges.mostCopies));
  return {};
}

// Only a quality word (a negative value) is changed: draft and low take the lowest resolution,
// medium the middle one, and any other word the highest. With 300, 600 and 1200, medium picks
// index (3 - 1) / 2 = 1, so 600; with four entries it picks index 1, the lower of the two middle
// ones.
void ChooseListedQuality(const PrinterRanges& ranges, ResetField& setting) {
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  std::string unused;
  if (ranges.resolutions.empty() || !ApplyPublicSetting(dm, setting.name, setting.value, unused)) return;
  if (!(dm.dmFields & DM_PRINTQUALITY) || dm.dmPrintQuality >= 0) return;
  std::vector<long> dpi = ranges.resolutions;
  std::sort(dpi.begin(), dpi.end());
  long chosen = dpi.back();
  if (dm.dmPrintQuality == DMRES_DRAFT || dm.dmPrintQuality == DMRES_LOW) chosen = dpi.front();
  else if (dm.dmPrintQuality == DMRES_MEDIUM) chosen = dpi[(dpi.size() - 1) / 2];
  setting.value = std::to_string(chosen);
}

}  // namespace drvhost
