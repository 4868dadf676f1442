/*
 * Implements the watch with one manual-reset event that RegNotifyChangeKeyValue signals on a key
 * name or value change anywhere under HKEY_LOCAL_MACHINE. Quiet polls the event with a zero wait,
 * and Arm resets it before registering again, leaving the watch unarmed when that fails.
 */
#include "stored/machine_hive_watch.h"

#include "win/kernel.h"
#include "win/notify.h"
#include "win/registry.h"
#include "win/sync.h"

namespace {

constexpr DWORD kKeyChanges = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_THREAD_AGNOSTIC;

}  // namespace

bool MachineHiveWatch::Quiet() const { return armed_ && WaitForSingleObject(event_, 0) == WAIT_TIMEOUT; }

bool MachineHiveWatch::Arm() {
  armed_ = false;
  if (!event_) event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!event_) return false;
  ResetEvent(event_);
  armed_ = RegNotifyChangeKeyValue(HKEY_LOCAL_MACHINE, TRUE, kKeyChanges, event_, TRUE) == ERROR_SUCCESS;
  return armed_;
}

void MachineHiveWatch::Close() {
  if (event_) CloseHandle(event_);
  event_ = nullptr;
  armed_ = false;
}
