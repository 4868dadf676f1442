/*
 * Holds, per thread, the job-control items asked for during an open change so they are written
 * together by StoreItems, and writes single fields to the user INI. On any failure the API error
 * is set to internal and the store's reason is left as the last error.
 */
#include "change_stores.h"

#include "api_frame.h"
#include "base/driver_context.h"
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
  // An empty mask writes nothing and succeeds.
  if (!mask || WriteJobControlItemForApi(context, mask)) return true;
  // The reason is saved before SetApiError and set again after it, so the caller sees the store's
  // own reason.
  const DWORD why = GetLastError();
  SetApiError(context, API_INTERNAL);
  SetLastError(why);
  return false;
}

}  // namespace

ChangeStores::ChangeStores(DriverContext* context) : context_(context) { t_held = Held{context, 0}; }

ChangeStores::~ChangeStores() { t_held = Held{}; }

bool ChangeStores::KeepIni() { return ini_.TakeUnlessReadOnly(GetUserIniPath(context_)); }

bool ChangeStores::StoreItems() {
  const Held held = t_held;
  // Cleared before storing, so items asked for after this call are stored at once instead of being
  // held again.
  t_held = Held{};
  return !held.context || StoreJobItemsNow(held.context, held.jobItems);
}

bool ChangeStores::PutBackIni() { return ini_.PutBack(); }

bool StoreJobItemsOfChange(DriverContext* context, DWORD mask) {
  // Only the context of the open change is held; any other context, or no open change, stores at
  // once. Example: masks 0x1 then 0x4 are held as 0x5.
  if (!context || t_held.context != context) return StoreJobItemsNow(context, mask);
  t_held.jobItems |= mask;
  return true;
}

bool StoreJobItemsAtOnce(DriverContext* context, DWORD mask) { return StoreJobItemsNow(context, mask); }

bool StoreFieldOfChange(DriverContext* context, WORD field) {
  // A field the model gives no key is kept in no store.
  SettingField* descriptor = FindFieldById(context, field);
  if (!descriptor || !descriptor->key || !descriptor->key[0]) return true;
  // Cleared so that a failed write that sets no error of its own is reported as ERROR_WRITE_FAULT.
  SetLastError(ERROR_SUCCESS);
  if (WriteFeatureToStore(context->hPrinter, context, descriptor, GetUserIniPath(context))) return true;
  const DWORD why = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
  SetApiError(context, API_INTERNAL);
  SetLastError(why);
  return false;
}
