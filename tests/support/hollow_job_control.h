// Job-control libraries that claim a version whose operations they lack: the job-control
// double steered through its environment variable, as an older library that over-claims its
// version would be. The driver takes each for job control absent.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "../doubles/jobcontrol/job_control_double.h"

namespace kovatest {

struct HollowJobControl {
  const char* what;
  WORD version;     // the highest version the library answers
  DWORD nullSlots;  // bit n: slot n of its main table is null
};

inline constexpr HollowJobControl kHollowJobControls[] = {
    {"0x105 without the per-user read, the handle mode and the extended read", 0x105, 0x1C00},
    {"0x105 without the handle mode and the extended read", 0x105, 0x1800},
    {"0x105 with nothing past the open and the close", 0x105, 0x1FF0},
    {"0x104 without the per-user read", 0x104, 0x0400},
    {"0x103 without the per-user read", 0x103, 0x0400},
    {"0x102 without the value write", 0x102, 0x0040},
    {"0x102 without the attributes and the value read", 0x102, 0x0030},
    {"0x101 without the printer's preparation", 0x101, 0x0001},
    {"0x101 without the open and the close", 0x101, 0x000C},
    {"0x101 without the discard and the language command", 0x101, 0x0180},
};

// The double answers as the case's library while the scope lives.
class HollowJobControlScope {
 public:
  explicit HollowJobControlScope(WORD version, DWORD nullSlots) {
    char text[32];
    std::snprintf(text, sizeof text, "%X:%X", static_cast<unsigned>(version), static_cast<unsigned>(nullSlots));
    setenv(kJobControlDoubleSlotsVariable, text, 1);
  }
  explicit HollowJobControlScope(const HollowJobControl& c) : HollowJobControlScope(c.version, c.nullSlots) {}
  ~HollowJobControlScope() { unsetenv(kJobControlDoubleSlotsVariable); }
  HollowJobControlScope(const HollowJobControlScope&) = delete;
  HollowJobControlScope& operator=(const HollowJobControlScope&) = delete;
};

// True when the double's log holds only binding calls (versions asked, tables disposed of):
// no operation of a table was called.
inline bool OnlyBindingCalls(const std::string& log) {
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("GetInterface ", 0) != 0 && line.rfind("Dispose ", 0) != 0) return false;
  }
  return true;
}

}  // namespace kovatest
