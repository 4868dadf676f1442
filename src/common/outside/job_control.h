// Job control: the events and items exchanged with the job-control library, the user code,
// card authentication and the items kept in printer data.
#pragma once

#include "base/dropped_answer.h"
#include "stored/job_control_events.h"
#include "win/errors.h"

// The dispatcher; the wrappers below call it only while the job-control switch is on.
[[nodiscard]] DWORD SendJobControlEvent(DriverContext* context, DWORD event, DWORD mask);
[[nodiscard]] DWORD JobControlRead(DriverContext* context, DWORD mask);
// The items of the mask handed to the open handle: 0, or the answer to the first item the
// library did not take (the others are handed all the same). Such a failure leaves the last
// close storing none of the items written through the handle, and answering it.
[[nodiscard]] DWORD JobControlWrite(DriverContext* context, DWORD mask);
[[nodiscard]] DWORD JobControlResetItems(DriverContext* context, DWORD mask);
[[nodiscard]] DWORD JobControlOpen(DriverContext* context);
// The last close stores the items written through the handle: the library's answer then
// (JCERR_STORE: not stored, the system's reason the last error), else 0; or, storing
// nothing, the answer of an item written that the library did not take (JobControlWrite).
[[nodiscard]] DWORD JobControlClose(DriverContext* context);
[[nodiscard]] DWORD JobControlStart(DriverContext* context);
[[nodiscard]] DWORD JobControlReadMask(DriverContext* context, DWORD mask);
// The items of the mask written and stored through one open and close: 0, the library's
// answer to the first item it did not take (then none is stored), or the close's (the store
// failed: JCERR_STORE, the system's reason the last error); a failing bind or open as it is.
[[nodiscard]] DWORD JobControlWriteMask(DriverContext* context, DWORD mask);
// The same for a caller that must know whether the items are stored: 0 when they are, and
// when the printer has no job control to keep them (JobControlAbsent); otherwise the failure
// that left them not stored, its reason the last error (never 0).
[[nodiscard]] DWORD JobControlStoreMask(DriverContext* context, DWORD mask);
// Whether a bind or open answer (JobControlOpen, JobControlWriteMask) says the printer has
// no job control: no library, no version it offers, items never prepared. Any other answer
// is a failure (no memory, a store that cannot be read): items handed then are not stored.
[[nodiscard]] bool JobControlAbsent(DWORD answer);
// The first failing answer of the steps that hand items to the library, with its reason (the
// last error as that step left it, else ERROR_WRITE_FAULT); later answers are not kept.
struct JobControlRefusal {
  DWORD answer = 0;
  DWORD why = ERROR_SUCCESS;
  void Note(DWORD stepAnswer);
  [[nodiscard]] bool Refused() const { return answer != 0; }
};
// While the items are open: what was written through the handle is handed back as the
// library holds it stored, so that the last close stores nothing of it (a sheet that failed
// keeps the items as they were). 0, or the answer that left an item not handed back.
[[nodiscard]] DWORD JobControlDropWritten(DriverContext* context);

// The text items of the mask (owner, passwords, user id, document name, authentication) as
// the context shows them and the library holds them stored, noted as a sheet opens (kept in
// the sheet's state, jobItemsAtOpening); nothing without job control. False, with the
// error, when the library's items could not be read.
[[nodiscard]] bool NoteJobItemsAtOpening(DriverContext* context, DWORD mask);
void ForgetJobItemsAtOpening(DriverContext* context);
// The noted items the sheet left as it opened on them take what the library holds stored
// now, when another command stored them since, so that a store of the sheet's items hands
// the library only what the sheet changed. False, with the error, when the library's items
// could not be read: the sheet's items are then not to be stored.
[[nodiscard]] bool TakeStoredJobItemsUnchanged(DriverContext* context);

// The context's job-control items open (JobControlOpen) while the holder lives, when asked
// to be: closed when it goes, also when the work ends with an exception, so that no failure
// leaves the library bound to a context that is then released.
class JobControlItemsOpen {
 public:
  explicit JobControlItemsOpen(DriverContext* context, bool open = true) : context_(open ? context : nullptr) {
    if (context_) opened_ = JobControlOpen(context_);
  }
  ~JobControlItemsOpen() {
    if (context_) DropAnswer(JobControlClose(context_), "a holder not closed by Close() ends on a road that failed already; the close stores nothing it kept");
  }
  // The open's answer (0 when none was asked).
  DWORD Opened() const { return opened_; }
  // Closes now: 0, or the close's answer when the items written were not stored (the
  // system's reason the last error).
  DWORD Close() {
    DriverContext* context = context_;
    context_ = nullptr;
    return context ? JobControlClose(context) : 0;
  }
  JobControlItemsOpen(const JobControlItemsOpen&) = delete;
  JobControlItemsOpen& operator=(const JobControlItemsOpen&) = delete;

 private:
  DriverContext* context_;
  DWORD opened_ = 0;
};

// One item (1-11, 256-258) between the library and the context; 0 or the library's result,
// 0x20000001 for an item outside the table.
[[nodiscard]] DWORD ReadJobControlItem(DriverContext* context, DWORD item);
[[nodiscard]] DWORD WriteJobControlItem(DriverContext* context, DWORD item, DWORD mode);

// DiscardItemValue of an item when a handle is open, else 0.
[[nodiscard]] DWORD NotifyJobControl(DriverContext* context, DWORD item);
// The language command for kdmLanguageID when a handle is open.
[[nodiscard]] DWORD JobControlRunWithLanguage(DriverContext* context);
// 1 when an item handle is or can be opened; the binding is released before it returns.
int CanOpenJobControlItems(DriverContext* context);
// Copies the remembered log code into kdmUserCode for a local printer that uses one, and
// writes it to the library; always 1.
int SyncUserCodeToJobControl(DriverContext* context);
// When a printer is installed or first used: the answer of the driver's identity stored
// (JobControlStoreMask: a failure's reason the last error).
[[nodiscard]] DWORD JobControlLogon(DriverContext* context);
// 1 when the library says card authentication is in force (interface 0x105 and later).
int QueryCardAuthentication(DriverContext* context);
// The authentication flags through the handle's authentication-query mode; 0 on failure.
DWORD GetJobControlAuthFlags(const JobControlInterface* instance, DWORD handle);

// Items 1-11 of the mask between their settings and printer data, under each setting's own
// name; items 256-258 are skipped. The load answers 0, or the error of the first read that
// failed (the last error too; that item keeps its setting, the other items are still read);
// the save answers 0, or the error of the first write that failed (the last error too; the
// other items are still written).
[[nodiscard]] DWORD LoadJobControlItemsFromPrinterData(DriverContext* context, DWORD mask);
[[nodiscard]] DWORD SaveJobControlItemsToPrinterData(DriverContext* context, DWORD mask);
// Empties the settings of items 1-11 of the mask (kdmTelLine becomes 0); nothing reaches
// the library. 0.
[[nodiscard]] DWORD JobControlClearItems(DriverContext* context, DWORD mask);

// At document start: with interface 0x105 and card authentication in force, lets the
// library read the card reader's session for the printer. Answers nothing.
void RunJobControlForDocument(HANDLE printer);
