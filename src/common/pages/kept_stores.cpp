/*
 * Records what files and printer-data values hold before a step writes them, and restores them if
 * the step fails. KeepFile and KeepPrinterData fill two lists, LetStay empties them, and PutBack
 * writes every recorded state back in reverse order and then empties them. The destructor runs
 * PutBack for anything neither let stay nor put back.
 */
#include "pages/kept_stores.h"
#include "base/dropped_answer.h"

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

}  // namespace

KeptStores::~KeptStores() {
  try {
    // A destructor must not throw, so PutBack's result is dropped and any exception is swallowed.
    DropAnswer(PutBack(), "a holder not put back by its owner ends on a road that failed already with its own error");
  } catch (...) {
    // The put-back is the platform's writes of what was kept: nothing more to undo.
  }
}

bool KeptStores::KeepFile(const WCHAR* path) {
  if (!path || !path[0]) return true;
  // A path already kept is not read again, so the state from before the step's first write is the
  // one restored.
  for (const KeptFile& f : files_)
    if (f.Path() == path) return true;
  try {
    KeptFile kept;
    if (!kept.TakeUnlessReadOnly(path)) return false;
    if (kept.Taken()) files_.push_back(std::move(kept));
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
    // Reads into a buffer of the largest allowed size, then shrinks it to the bytes actually read.
    kept.bytes.resize(MostDataBytes());
    DWORD bytes = 0;
    const ReadAnswer answer = ReadPrinterDataChecked(printer, name, kept.bytes.data(),
                                                     static_cast<DWORD>(kept.bytes.size()), &kept.type, &bytes);
    if (answer == ReadAnswer::kFailed) return false;
    // A missing value is kept with no bytes, and PutBack deletes it.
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
  // Walks the values in reverse, so a value kept twice ends at its earliest state.
  for (auto d = data_.rbegin(); d != data_.rend(); ++d) {
    LPWSTR name = const_cast<LPWSTR>(d->name.c_str());
    const DWORD done =
        d->present ? SetPrinterDataW(d->printer, name, d->type, d->bytes.data(), static_cast<DWORD>(d->bytes.size()))
                   : DeletePrinterDataW(d->printer, name);
    // Deleting a value that is already absent counts as success.
    all = all && (done == ERROR_SUCCESS || (!d->present && done == ERROR_FILE_NOT_FOUND));
  }
  // The file's PutBack runs before the `&&`, so every file is tried even after a failure.
  for (auto f = files_.rbegin(); f != files_.rend(); ++f) all = f->PutBack() && all;
  // Emptying the lists stops the destructor from putting everything back a second time.
  LetStay();
  SetLastError(error);
  return all;
}
