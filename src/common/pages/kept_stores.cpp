#include "pages/kept_stores.h"
#include "base/dropped_answer.h"

#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/printer_data_read.h"
#include "base/read_answer.h"
#include "fields/product_record.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/spool.h"

namespace {

// The most bytes a kept value of the printer's data may have: the locked defaults are a whole
// settings buffer.
DWORD MostDataBytes() { return GetSettingsBufferSize() * 2 + 64; }

[[nodiscard]] bool ReadWholeFile(const WCHAR* path, std::string& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  if (size == INVALID_FILE_SIZE || high != 0) {
    SetLastError(ERROR_FILE_TOO_LARGE);
  } else {
    bytes.resize(size);
    DWORD read = 0;
    ok = size == 0 || ReadFile(file, bytes.data(), size, &read, nullptr);
    if (ok && read != size) {
      ok = false;
      SetLastError(ERROR_READ_FAULT);
    }
  }
  const DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return ok;
}

// The bytes written to a new file beside the path, then renamed over it.
[[nodiscard]] bool WriteWholeFile(const WCHAR* path, const std::string& bytes) {
  const WCHAR* name = FindFileName(path);
  const std::size_t chars = static_cast<std::size_t>(name - path);
  if (chars == 0 || chars >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  WCHAR folder[MAX_PATH] = {};
  for (std::size_t i = 0; i < chars; ++i) folder[i] = path[i];
  WCHAR temp[MAX_PATH] = {};
  if (!GetTempFileNameW(folder, u"~kv", 0, temp)) return false;
  HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD error = ERROR_SUCCESS;
  bool ok = file != INVALID_HANDLE_VALUE;
  if (ok) {
    DWORD written = 0;
    ok = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                           written == bytes.size());
    if (!ok) error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
    if (!CloseHandle(file) && ok) {
      ok = false;
      error = GetLastError();
    }
  } else {
    error = GetLastError();
  }
  if (ok && MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING)) return true;
  if (ok) error = GetLastError();
  DropAnswer(DeleteFileW(temp), "the staged copy of a write that failed with its own error is removed at best");
  SetLastError(error);
  return false;
}

}  // namespace

KeptStores::~KeptStores() {
  try {
    DropAnswer(PutBack(), "a holder not put back by its owner ends on a road that failed already with its own error");
  } catch (...) {
    // The put-back is the platform's writes of what was kept: nothing more to undo.
  }
}

bool KeptStores::KeepFile(const WCHAR* path) {
  if (!path || !path[0]) return true;
  for (const File& f : files_)
    if (f.path == path) return true;
  DWORD attributes = 0;
  const ReadAnswer look = LookAtFile(path, &attributes);
  if (look == ReadAnswer::kFailed) return false;
  if (look == ReadAnswer::kValue && (attributes & FILE_ATTRIBUTE_READONLY)) return true;
  try {
    File kept;
    kept.path = path;
    kept.present = look == ReadAnswer::kValue;
    if (kept.present && !ReadWholeFile(path, kept.bytes)) return false;
    files_.push_back(std::move(kept));
    return true;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

bool KeptStores::KeepPrinterData(HANDLE printer, const WCHAR* name) {
  try {
    Data kept;
    kept.printer = printer;
    kept.name = name;
    kept.bytes.resize(MostDataBytes());
    DWORD bytes = 0;
    const ReadAnswer answer = ReadPrinterDataChecked(printer, name, kept.bytes.data(),
                                                     static_cast<DWORD>(kept.bytes.size()), &kept.type, &bytes);
    if (answer == ReadAnswer::kFailed) return false;
    kept.present = answer == ReadAnswer::kValue;
    kept.bytes.resize(kept.present ? bytes : 0);
    kept.bytes.shrink_to_fit();
    data_.push_back(std::move(kept));
    return true;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

void KeptStores::LetStay() {
  files_.clear();
  data_.clear();
}

bool KeptStores::PutBack() {
  const DWORD error = GetLastError();
  bool all = true;
  for (auto d = data_.rbegin(); d != data_.rend(); ++d) {
    LPWSTR name = const_cast<LPWSTR>(d->name.c_str());
    const DWORD done =
        d->present ? SetPrinterDataW(d->printer, name, d->type, d->bytes.data(), static_cast<DWORD>(d->bytes.size()))
                   : DeletePrinterDataW(d->printer, name);
    all = all && (done == ERROR_SUCCESS || (!d->present && done == ERROR_FILE_NOT_FOUND));
  }
  for (auto f = files_.rbegin(); f != files_.rend(); ++f) {
    if (f->present) {
      // A file the step did not change is left as it is.
      std::string now;
      if (ReadWholeFile(f->path.c_str(), now) && now == f->bytes) continue;
      all = WriteWholeFile(f->path.c_str(), f->bytes) && all;
    } else {
      const ReadAnswer look = LookAtFile(f->path.c_str(), nullptr);
      all = (look == ReadAnswer::kNotThere || (look == ReadAnswer::kValue && DeleteFileW(f->path.c_str()))) && all;
    }
  }
  LetStay();
  SetLastError(error);
  return all;
}
