// What a settings-API change stores, kept so that a change answered with failure leaves the
// printer's stores as they were. The change's steps store the fields they change into the
// per-printer INI as they go (the settings' merge after them reads the print method from
// it): the INI's bytes are kept before the first step and put back when the change fails.
// The job-control items a change's handler stores are held until the change has passed
// every other step, and stored last.
#pragma once

#include "base/kept_file.h"
#include "win/types.h"

struct DriverContext;

class ChangeStores {
 public:
  // The items of the context's changes on this thread are held from now on (one change at a
  // time on a thread).
  explicit ChangeStores(DriverContext* context);
  // Items held and not stored are forgotten.
  ~ChangeStores();
  ChangeStores(const ChangeStores&) = delete;
  ChangeStores& operator=(const ChangeStores&) = delete;

  // The per-printer INI's bytes kept (nothing to keep when it is not there, or read-only:
  // no write goes into it then). False with the look's or the read's error: the change must
  // then not start.
  [[nodiscard]] bool KeepIni();
  // The held items stored. False, with the API's internal error and the store's reason as
  // the last error, when they were not.
  [[nodiscard]] bool StoreItems();
  // The INI as it was kept, written to a new file beside it that is then renamed over it
  // (removed when it was not there). False with the failing call's error.
  [[nodiscard]] bool PutBackIni();

 private:
  DriverContext* context_;
  KeptFile ini_;
};

// The job-control items of the mask stored from their fields (held while a change of the
// context holds them); false, with the API's internal error and the store's reason as the
// last error, when they were not stored.
[[nodiscard]] bool StoreJobItemsOfChange(DriverContext* context, DWORD mask);
// The same stored at once even while a change holds its items: for a handler that puts back
// what it stored before the items when they are not stored.
[[nodiscard]] bool StoreJobItemsAtOnce(DriverContext* context, DWORD mask);
// A field stored where the printer keeps it; false, with the API's internal error and the
// store's reason as the last error, when the store failed.
[[nodiscard]] bool StoreFieldOfChange(DriverContext* context, WORD field);
