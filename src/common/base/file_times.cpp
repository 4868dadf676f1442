/*
 * Compares two files' last-write times, opening each for no access and retrying sharing violations
 * through an open and a wait that can be replaced. CompareFileTimesChecked opens the first file,
 * then the second, reads both times, and keeps the failing step's last error across the handle
 * closes; CompareFileTimes folds that answer into TRUE or FALSE. Both functions sit in atomics,
 * and each try loads them anew, so a setter can swap one while a compare is running.
 */
#include "base/file_times.h"

#include <atomic>

#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/sync.h"

namespace {

constexpr DWORD kRetryWaitMs = 100;
constexpr int kRetryLimit = 1000;

void DefaultWait(DWORD ms) { Sleep(ms); }
std::atomic<RetryWaitFn> g_retryWait{&DefaultWait};

HANDLE DefaultTimesOpen(const WCHAR* path) {
  return CreateFileW(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}
std::atomic<TimesOpenFn> g_timesOpen{&DefaultTimesOpen};

// Opens a file for no access with read sharing, retrying while another handle blocks it.
HANDLE OpenForTimes(const WCHAR* path) {
  // tries counts only the retries: with a limit of 1000 there are up to 1001 opens and 1000 waits
  // of 100 ms, about 100 seconds in all.
  for (int tries = 0;; ++tries) {
    HANDLE h = g_timesOpen.load()(path);
    if (h != INVALID_HANDLE_VALUE) return h;
    if (GetLastError() != ERROR_SHARING_VIOLATION || tries >= kRetryLimit) return INVALID_HANDLE_VALUE;
    g_retryWait.load()(kRetryWaitMs);
  }
}

}  // namespace

ReadAnswer CompareFileTimesChecked(const WCHAR* first, const WCHAR* second, DWORD timeMode, bool* meets) {
  if (meets) *meets = false;
  if (!first || !second) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ReadAnswer::kFailed;
  }
  // An open that failed for a name that is not there is "not there"; any other failure
  // (a file held past the retries, a failed allocation) is the compare's own failure.
  const auto openFailed = []() {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ReadAnswer::kNotThere;
    // An open that failed without setting an error would leave ERROR_SUCCESS behind a kFailed
    // answer, so ERROR_NOT_ENOUGH_MEMORY stands in for it.
    if (error == ERROR_SUCCESS) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return ReadAnswer::kFailed;
  };
  HANDLE a = OpenForTimes(first);
  if (a == INVALID_HANDLE_VALUE) return openFailed();
  HANDLE b = OpenForTimes(second);
  if (b == INVALID_HANDLE_VALUE) {
    const ReadAnswer answer = openFailed();
    // The error is taken before CloseHandle(a), which may overwrite it, and is put back
    // afterwards.
    const DWORD error = GetLastError();
    CloseHandle(a);
    SetLastError(error);
    return answer;
  }
  ReadAnswer answer = ReadAnswer::kFailed;
  BY_HANDLE_FILE_INFORMATION infoA, infoB;
  if (GetFileInformationByHandle(a, &infoA) && GetFileInformationByHandle(b, &infoB)) {
    answer = ReadAnswer::kValue;
    const FILETIME& ta = infoA.ftLastWriteTime;
    const FILETIME& tb = infoB.ftLastWriteTime;
    bool met = false;
    // A time mode other than these two leaves met false, so the answer is kValue with *meets
    // false.
    if (timeMode == kTimesEqual) {
      met = ta.dwHighDateTime == tb.dwHighDateTime && ta.dwLowDateTime == tb.dwLowDateTime;
    } else if (timeMode == kFirstNotLater) {
      // The high parts are compared first: high 5, low 9 is earlier than high 6, low 0; equal high
      // parts fall through to the low parts.
      met = ta.dwHighDateTime < tb.dwHighDateTime ||
            (ta.dwHighDateTime == tb.dwHighDateTime && ta.dwLowDateTime <= tb.dwLowDateTime);
    }
    if (meets) *meets = met;
  } else if (GetLastError() == ERROR_SUCCESS) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  const DWORD error = GetLastError();
  CloseHandle(a);
  CloseHandle(b);
  SetLastError(error);
  return answer;
}

BOOL CompareFileTimes(const WCHAR* first, const WCHAR* second, DWORD timeMode) {
  bool meets = false;
  // kNotThere, kFailed and an unmet mode all give FALSE here.
  return CompareFileTimesChecked(first, second, timeMode, &meets) == ReadAnswer::kValue && meets ? TRUE : FALSE;
}

// A null argument stores the default, so a call through the stored pointer never meets null.
void SetFileRetryWait(RetryWaitFn wait) { g_retryWait.store(wait ? wait : &DefaultWait); }
void SetFileTimesOpen(TimesOpenFn open) { g_timesOpen.store(open ? open : &DefaultTimesOpen); }

bool SameFileStamp(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b) {
  const auto same = [](const FILETIME& x, const FILETIME& y) {
    return x.dwLowDateTime == y.dwLowDateTime && x.dwHighDateTime == y.dwHighDateTime;
  };
  return a.dwFileAttributes == b.dwFileAttributes && same(a.ftCreationTime, b.ftCreationTime) &&
         same(a.ftLastWriteTime, b.ftLastWriteTime) && a.nFileSizeHigh == b.nFileSizeHigh &&
         a.nFileSizeLow == b.nFileSizeLow;
}
