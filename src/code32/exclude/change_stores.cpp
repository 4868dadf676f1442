#include "change_stores.h"
#include "base/dropped_answer.h"

#include "api_frame.h"
#include "base/driver_context.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "job_control_once.h"
#include "stored/device_settings.h"
#include "stored/paths_and_names.h"
#include "win/errors.h"
#include "win/files.h"

namespace {

// The items held by the change of this thread, and its context.
struct Held {
  DriverContext* context = nullptr;
  DWORD jobItems = 0;
};
thread_local Held t_held;

[[nodiscard]] bool StoreJobItemsNow(DriverContext* context, DWORD mask) {
  if (!mask || WriteJobControlItemForApi(context, mask)) return true;
  const DWORD why = GetLastError();
  SetApiError(context, API_INTERNAL);
  SetLastError(why);
  return false;
}

}  // namespace

ChangeStores::ChangeStores(DriverContext* context) : context_(context) { t_held = Held{context, 0}; }

ChangeStores::~ChangeStores() { t_held = Held{}; }

bool ChangeStores::KeepIni() {
  ini_ = GetUserIniPath(context_);
  if (!ini_ || !ini_[0]) return true;
  DWORD attributes = 0;
  const ReadAnswer look = LookAtFile(ini_, &attributes);
  if (look == ReadAnswer::kFailed) return false;
  absent_ = look == ReadAnswer::kNotThere;
  if (absent_) return true;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    ini_ = nullptr;  // nothing is written into a read-only file
    return true;
  }
  HANDLE file = CreateFileW(ini_, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  if (size == INVALID_FILE_SIZE || high != 0) {
    SetLastError(ERROR_FILE_TOO_LARGE);
  } else {
    try {
      kept_.resize(size);
      DWORD read = 0;
      ok = size == 0 || ReadFile(file, kept_.data(), size, &read, nullptr);
      if (ok && read != size) {
        ok = false;
        SetLastError(ERROR_READ_FAULT);
      }
    } catch (...) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
  }
  const DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return ok;
}

bool ChangeStores::StoreItems() {
  const Held held = t_held;
  t_held = Held{};
  return !held.context || StoreJobItemsNow(held.context, held.jobItems);
}

bool ChangeStores::PutBackIni() {
  if (!ini_ || !ini_[0]) return true;
  if (absent_) {
    const ReadAnswer look = LookAtFile(ini_, nullptr);
    if (look == ReadAnswer::kNotThere) return true;
    return look == ReadAnswer::kValue && DeleteFileW(ini_);
  }
  // The folder of the INI, for the new file beside it.
  WCHAR folder[MAX_PATH] = {};
  const WCHAR* name = FindFileName(ini_);
  const std::size_t chars = static_cast<std::size_t>(name - ini_);
  if (chars == 0 || chars >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  for (std::size_t i = 0; i < chars; ++i) folder[i] = ini_[i];
  WCHAR temp[MAX_PATH] = {};
  if (!GetTempFileNameW(folder, u"~kv", 0, temp)) return false;
  HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    DropAnswer(DeleteFileW(temp), "the temporary name of a put-back that failed with its own error is removed at best");
    SetLastError(error);
    return false;
  }
  DWORD written = 0;
  bool ok = kept_.empty() || (WriteFile(file, kept_.data(), static_cast<DWORD>(kept_.size()), &written, nullptr) &&
                              written == kept_.size());
  DWORD error = ok ? ERROR_SUCCESS : (GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT);
  if (!CloseHandle(file) && ok) {
    ok = false;
    error = GetLastError();
  }
  if (ok && MoveFileExW(temp, ini_, MOVEFILE_REPLACE_EXISTING)) return true;
  if (ok) error = GetLastError();
  DropAnswer(DeleteFileW(temp), "the staged copy of a put-back that failed with its own error is removed at best");
  SetLastError(error);
  return false;
}

bool StoreJobItemsOfChange(DriverContext* context, DWORD mask) {
  if (!context || t_held.context != context) return StoreJobItemsNow(context, mask);
  t_held.jobItems |= mask;
  return true;
}

bool StoreJobItemsAtOnce(DriverContext* context, DWORD mask) { return StoreJobItemsNow(context, mask); }

bool StoreFieldOfChange(DriverContext* context, WORD field) {
  // A field the model gives no key is kept in no store.
  SettingField* descriptor = FindFieldById(context, field);
  if (!descriptor || !descriptor->key || !descriptor->key[0]) return true;
  SetLastError(ERROR_SUCCESS);
  if (WriteFeatureToStore(context->hPrinter, context, descriptor, GetUserIniPath(context))) return true;
  const DWORD why = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
  SetApiError(context, API_INTERNAL);
  SetLastError(why);
  return false;
}
