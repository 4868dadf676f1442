#include "settings_sections.h"

#include <set>
#include <vector>

#include "host_text.h"

namespace drvhost {
namespace {

// One section of an INI text: its name and its bytes, from its header line up to the next
// header line (or the end).
struct Section {
  std::string name;
  std::string_view bytes;
};

bool IsUtf16(std::string_view text) {
  return text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'));
}

// The name of a section header line ("[name]", blanks around the name and before the '['
// allowed), or nothing for any other line.
std::optional<std::string> HeaderName(std::string_view line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string_view::npos || line[at] != '[') return std::nullopt;
  const std::size_t close = line.find(']', at + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view name = line.substr(at + 1, close - at - 1);
  const std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::string();
  name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
  return std::string(name);
}

// The sections of a text in file order (what lies before the first header belongs to none).
std::vector<Section> Sections(std::string_view text) {
  std::vector<Section> sections;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    if (const auto name = HeaderName(text.substr(at, end - at))) sections.push_back({*name, text.substr(at)});
    at = end;
  }
  // Each section ends where the next begins.
  for (std::size_t i = 0; i + 1 < sections.size(); ++i) {
    const std::size_t length = sections[i].bytes.size() - sections[i + 1].bytes.size();
    sections[i].bytes = sections[i].bytes.substr(0, length);
  }
  return sections;
}

}  // namespace

std::optional<std::string> MergeSettingsSections(std::string_view shipped, std::string_view stored) {
  if (IsUtf16(shipped) || IsUtf16(stored)) return std::nullopt;
  std::set<std::string> shippedNames;
  for (const Section& section : Sections(shipped)) shippedNames.insert(LowerAscii(section.name));
  std::string merged(shipped);
  const char* lineEnd = shipped.find("\r\n") != std::string_view::npos || shipped.find('\n') == std::string_view::npos
                            ? "\r\n"
                            : "\n";
  for (const Section& section : Sections(stored)) {
    if (shippedNames.count(LowerAscii(section.name))) continue;
    if (!merged.empty() && merged.back() != '\n') merged += lineEnd;
    merged.append(section.bytes);
  }
  return merged;
}

}  // namespace drvhost
