// The lines of a decoded stream (drvhost dump) that say what the printer is asked to do, for
// the host tests that compare what one setting changes in a job.
#pragma once

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace kovatest {

// The PJL text of the job and page blocks and the page-start records (the page's size and
// resolution), without the offsets that any longer text before them moves.
inline std::set<std::string> SaidLines(const std::string& dump) {
  std::set<std::string> said;
  std::istringstream lines(dump);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("    | ", 0) == 0) said.insert(line.substr(6));
    const std::size_t start = line.find("page start: ");
    if (start != std::string::npos) said.insert(line.substr(start));
  }
  return said;
}

// The lines of a that b does not hold.
inline std::set<std::string> LinesMinus(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
  return out;
}

}  // namespace kovatest
