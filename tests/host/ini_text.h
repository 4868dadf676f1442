// The value of a key in an INI file's text, as the tests read a list the driver wrote.
#pragma once

#include <string>

namespace kovatest {

// The value of the first line "KEY=..." of the text; empty when there is none.
inline std::string IniValue(const std::string& text, const std::string& key) {
  const std::string all = "\n" + text;
  const std::size_t at = all.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size() + 2;
  return all.substr(from, all.find_first_of("\r\n", from) - from);
}

}  // namespace kovatest
