// What the job-control double logged, read through its export from a test that loaded it.
#pragma once

#include <string>

#include "../doubles/jobcontrol/job_control_double.h"
#include "win/loader.h"

namespace kovatest {

// The double's log as text (without its terminator); empty when the double is not loaded.
inline std::string JobControlDoubleLogText(HMODULE jobControlDouble) {
  if (!jobControlDouble) return {};
  auto log = ProcCast<JobControlDoubleLogProc>(GetProcAddress(jobControlDouble, "JobControlDoubleLog"));
  if (!log) return {};
  std::string text(log(nullptr, 0), '\0');
  log(text.data(), static_cast<DWORD>(text.size()));
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace kovatest
