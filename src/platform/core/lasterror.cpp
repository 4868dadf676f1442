#include "win/errors.h"

namespace {
// Reached directly (the library is loaded with the program, never opened later).
__attribute__((tls_model("initial-exec"))) thread_local DWORD t_lastError = 0;
}

extern "C" {
DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }
}
