/*
 * Handles getting, setting and verifying the job-related status items: print method, user ID,
 * service commands, authentication and network key. SetJobItem, VerifyJobItem and GetJobItem
 * dispatch on the item ID to file-local handlers, which read or fill caller records at fixed byte
 * offsets through ReadSlotText, PutSlotText and the RecordU32 helpers. Setters check every input
 * first, then write driver fields, and only then persist them. Job-control texts are persisted
 * together through the job-control library before the other fields are stored. ReadFieldAnsi and
 * WriteFieldAnsi convert between the fields' wide strings and the ANSI texts the records carry.
 */
#include "status_jobs.h"
#include "base/dropped_answer.h"

#include <cstring>
#include <string>

#include "api_frame.h"
#include "api_printer.h"
#include "base/driver_context.h"
#include "base/printer_paths.h"
#include "base/system_checks.h"
#include "capability_engine.h"
#include "change_stores.h"
#include "command_base_text.h"
#include "context/control_ids.h"
#include "context/devmode_checks.h"
#include "context/stamp_apply.h"
#include "context/units.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "input_tests.h"
#include "job_control_once.h"
#include "model/job_merge_rule.h"
#include "model/option_rules.h"
#include "model/page_ids.h"
#include "model/paper_and_lock_bits.h"
#include "model/value_scanners.h"
#include "option_services.h"
#include "status_engine.h"
#include "status_item_ids.h"
#include "stored/device_settings.h"
#include "stored/devmode_version_tag.h"
#include "stored/paths_and_names.h"
#include "stored/snapshot_ring.h"
#include "stored/stamp_list.h"
#include "win/errors.h"
#include "win/lowmem.h"
#include "win/registry.h"
#include "win/spool.h"

namespace {

// Sizes in bytes that the getters return for each record. GetUserId answers kMethodKind1Size, and
// the same value is handed to RecordSizeOfKind as the size for kind 1.
constexpr std::int32_t kPlainRecordSize = 32;
constexpr std::int32_t kMethodKind1Size = 392;
constexpr std::int32_t kServiceRecordSize = 300;
constexpr std::int32_t kAuthenticationRecordSize = 524;
constexpr std::int32_t kNetworkKeyRecordSize = 44;

// Job-control item bits of the texts.
constexpr DWORD kJcUserCode = 1, kJcOwner = 2, kJcJobPassword = 4, kJcUserId = 8, kJcDocument = 16,
                kJcStoredPassword = 128, kJcAuthUser = 2048, kJcAuthPassword = 4096, kJcNetworkKey = 8192;

// Print-method record: the flag bits and the slots.
enum : DWORD {
  // The word at offset 8 of a print-method record says which slots carry a text. MaskFlags limits
  // the bits a kind may use: kinds 0 and 1 up to kOverlayPath (0x7F), kind 2 up to
  // kStoredPasswordLong (0x1FF), kind 3 all fifteen bits (0x7FFF).
  kUserIdGiven = 0x1, kJobPassword4 = 0x2, kStoredPassword4 = 0x4, kOwnerName = 0x8, kDocumentName = 0x10,
  kMergeFile = 0x20, kOverlayPath = 0x40, kJobPasswordLong = 0x80, kStoredPasswordLong = 0x100,
  kDocument8 = 0x200, kDocument9 = 0x400, kStored9 = 0x800, kDocument10 = 0x1000, kStored10 = 0x2000,
  kSharedData = 0x4000,
};
// A NUL-terminated text inside a record, given by its byte offset and byte size. The size includes
// the NUL, so kUserIdSlot (9 bytes) holds at most 8 characters.
struct Slot {
  DWORD offset, bytes;
};
// The slots follow one another with no gap: each offset is the previous offset plus its bytes, for
// example 12 + 9 = 21 for kJobPassword4Slot, and kStored10Slot ends at 468 + 9 = 477.
constexpr Slot kUserIdSlot{12, 9}, kJobPassword4Slot{21, 5}, kStoredPassword4Slot{26, 5}, kOwnerSlot{31, 17},
    kDocumentSlot{48, 17}, kMergeSlot{65, 65}, kOverlaySlot{130, 260}, kJobPasswordLongSlot{390, 9},
    kStoredPasswordLongSlot{399, 9}, kDocument8Slot{408, 17}, kDocument9Slot{425, 17}, kStored9Slot{442, 9},
    kDocument10Slot{451, 17}, kStored10Slot{468, 9};
// The first 4-byte-aligned offset after kStored10Slot ends at 477; the shared-data value is a
// 32-bit word, not a text.
constexpr DWORD kSharedDataOffset = 480;

DWORD Raw(DriverContext* context, WORD field) { return ReadFieldRawById(context, field); }
void Write(DriverContext* context, WORD field, DWORD value) { WriteFieldRawById(context, field, value); }
[[nodiscard]] bool Acceptable(DriverContext* context, WORD field, DWORD value) {
  // Only an answer of exactly 1 counts as acceptable; any other answer refuses the value.
  return IsFieldValueAcceptable(field, value, context) == 1;
}
DWORD At(const void* record, DWORD offset) { return RecordU32(record, offset); }

std::string FieldText(DriverContext* context, WORD field) { return ReadFieldAnsi(context, field); }
void WriteFieldText(DriverContext* context, WORD field, const std::string& text) { WriteFieldAnsi(context, field, text); }
// The job-control items of the mask stored from their fields (held until the change has passed
// its other steps: change_stores.h); false, with the API's error (an internal failure) and the
// store's reason as the last error, when they were not.
[[nodiscard]] bool StoreJobItems(DriverContext* context, DWORD mask) { return StoreJobItemsOfChange(context, mask); }
// A text written to its field and stored with the job-control library; false as above.
[[nodiscard]] bool WriteJobText(DriverContext* context, WORD field, const std::string& text, DWORD bit) {
  // The field is written before the store is tried, so a failed store still leaves the new text in
  // the field.
  WriteFieldText(context, field, text);
  return StoreJobItems(context, bit);
}
// A field stored where the printer keeps it; false, with the API's error, when the store
// failed.
[[nodiscard]] bool StoreField(DriverContext* context, WORD field) { return StoreFieldOfChange(context, field); }

[[nodiscard]] bool Digits(const std::string& text) { return IsAllDigits(text.c_str()) != 0; }
[[nodiscard]] bool Alphanumeric(const std::string& text) { return IsAlphanumeric(text.c_str()) != 0; }
// True when the text holds no double quote.
[[nodiscard]] bool QuoteFree(const std::string& text) { return ContainsChar(text.c_str(), '"') == 0; }

// The print-method family of the model: -1 or 0 count as 4.
std::int32_t MethodFamily(DriverContext* context) {
  // Capability 83 is queried without a buffer, and its answer is used directly as the family
  // number.
  const std::int32_t family = QueryCapability(context, 83, nullptr);
  return family == -1 || family == 0 ? 4 : family;
}

// The texts of a print-method record, each read within its slot; false when a slot the
// flags name holds no NUL.
struct MethodTexts {
  std::string userId, jobPassword4, storedPassword4, owner, document, merge, overlay, jobPasswordLong,
      storedPasswordLong, document8, document9, stored9, document10, stored10;
};
// Only slots whose flag is set are read. The loop stops at the first slot with no NUL, so later
// texts stay empty; the failing text keeps the first slotBytes - 1 bytes, as ReadSlotText leaves
// it.
[[nodiscard]] bool ReadMethodTexts(const void* record, DWORD flags, MethodTexts* t) {
  struct Wanted {
    DWORD flag;
    Slot slot;
    std::string* text;
  };
  const Wanted wanted[] = {
      {kUserIdGiven, kUserIdSlot, &t->userId},
      {kJobPassword4, kJobPassword4Slot, &t->jobPassword4},
      {kStoredPassword4, kStoredPassword4Slot, &t->storedPassword4},
      {kOwnerName, kOwnerSlot, &t->owner},
      {kDocumentName, kDocumentSlot, &t->document},
      {kMergeFile, kMergeSlot, &t->merge},
      {kOverlayPath, kOverlaySlot, &t->overlay},
      {kJobPasswordLong, kJobPasswordLongSlot, &t->jobPasswordLong},
      {kStoredPasswordLong, kStoredPasswordLongSlot, &t->storedPasswordLong},
      {kDocument8, kDocumentSlot, &t->document8},
      {kDocument9, kDocumentSlot, &t->document9},
      {kStored9, kStoredPasswordLongSlot, &t->stored9},
      {kDocument10, kDocumentSlot, &t->document10},
      {kStored10, kStoredPasswordLongSlot, &t->stored10},
  };
  for (const Wanted& w : wanted)
    if ((flags & w.flag) && !ReadSlotText(record, w.slot.offset, w.slot.bytes, w.text)) return false;
  return true;
}

// The flags a record of the kind may carry.
DWORD MaskFlags(DWORD kind, DWORD flags) {
  // For example, kind 2 with flags 0xFFFF keeps 0x1FF, so the method 8 to 10 bits are ignored for
  // kinds below 3.
  if (kind <= 1) return flags & 0x7F;
  if (kind == 2) return flags & 0x1FF;
  return flags & 0x7FFF;
}

// The user ID of methods 1 and 2: given it must be non-empty and alphanumeric, otherwise the
// current one (after the library's) must not be empty.
[[nodiscard]] bool UserIdForMethod1(DriverContext* context, DWORD flags, const MethodTexts& t) {
  // A given ID is checked as it stands. Otherwise the job-control items are read into the fields
  // first, so the emptiness test sees the library's current user ID.
  if (flags & kUserIdGiven) return !t.userId.empty() && Alphanumeric(t.userId);
  ReadJobControlItemsForApi(context, kJcUserId);
  return !FieldText(context, fid::kdmUserID).empty();
}
// The user ID of methods 8 to 10: -1 refused, 0 refused with error 11, 1 accepted.
int UserIdForMethod8(DriverContext* context, DWORD flags, const MethodTexts& t) {
  // An empty given ID is refused without an API error; a non-empty ID that is not alphanumeric
  // returns 0, which the caller reports as bad characters.
  if (flags & kUserIdGiven) {
    if (t.userId.empty()) return -1;
    return Alphanumeric(t.userId) ? 1 : 0;
  }
  ReadJobControlItemsForApi(context, kJcUserId);
  return FieldText(context, fid::kdmUserID).empty() ? -1 : 1;
}

// The comma operator stores the API error first and then yields -1, so a caller can refuse with an
// error in one return statement.
std::int32_t BadCharacters(DriverContext* context) { return SetApiError(context, API_BAD_CHARACTERS), -1; }

// Step 4 of the print method's SET: the texts the method needs. 1 accepted, else -1 with
// the error stored where one is named.
std::int32_t CheckMethodTexts(DriverContext* context, DWORD method, DWORD flags, const MethodTexts& t,
                              std::int32_t family, const void* record, bool* sharedValid) {
  // Methods 4 and 6, and any value above 10, reach the default and are refused.
  switch (method) {
    case 0:
      // Method 0 accepts an empty or missing ID; only a given, non-empty ID with other than
      // letters and digits is refused.
      return (flags & kUserIdGiven) && !t.userId.empty() && !Alphanumeric(t.userId) ? -1 : 1;
    case 1:
      if (!UserIdForMethod1(context, flags, t)) return -1;
      // The four-character password takes precedence: when both password flags are set, only
      // jobPassword4 is checked. It must be exactly four digits.
      if (flags & kJobPassword4) return t.jobPassword4.size() == 4 && Digits(t.jobPassword4) ? 1 : -1;
      if (flags & kJobPasswordLong) {
        const std::size_t n = t.jobPasswordLong.size();
        if (n < 4 || n > 8 || !Digits(t.jobPasswordLong)) return -1;
        // A family-4 model takes only four digits even in the long slot: "12345" passes the 4-to-8
        // range check but is refused here.
        return family == 4 && n != 4 ? -1 : 1;
      }
      // With no password given, the one the library holds must already have at least four
      // characters.
      ReadJobControlItemsForApi(context, kJcJobPassword);
      return FieldText(context, fid::kdmJOBPassword).size() >= 4 ? 1 : -1;
    case 2:
      return UserIdForMethod1(context, flags, t) ? 1 : -1;
    case 3:
      if ((flags & kUserIdGiven) && !t.userId.empty() && !Alphanumeric(t.userId)) return -1;
      if (flags & kStoredPassword4) {
        // An empty stored password is accepted; a non-empty one must be exactly four digits.
        if (!t.storedPassword4.empty() && (t.storedPassword4.size() != 4 || !Digits(t.storedPassword4))) return -1;
      } else if (flags & kStoredPasswordLong) {
        const std::size_t n = t.storedPasswordLong.size();
        if (n != 0 && (n < 4 || n > 8 || !Digits(t.storedPasswordLong))) return -1;
        // n is 0 or 4 to 8 here, so family 4 refuses 5 to 8 digits and still accepts an empty
        // password.
        if (family == 4 && n > 4) return -1;
      }
      if ((flags & kOwnerName) && !QuoteFree(t.owner)) return -1;
      if ((flags & kDocumentName) && !QuoteFree(t.document)) return -1;
      return 1;
    case 5:
      // Only a given merge name is checked here; a stored one is checked later through
      // MergesWithoutFile.
      return (flags & kMergeFile) && !IsFileNameText(t.merge.c_str(), 0) ? -1 : 1;
    case 7:
      // Method 7 is refused outright while the watermark function field is nonzero.
      if (Raw(context, fid::kdmFuncSelectWaterMark)) return -1;
      // Without a given path, the overlay path already stored must be non-empty.
      if (!(flags & kOverlayPath)) return FieldText(context, fid::wdmOvlPath).empty() ? -1 : 1;
      return !t.overlay.empty() && IsOverlayFileName(t.overlay.c_str()) ? 1 : -1;
    case 8: {
      const int user = UserIdForMethod8(context, flags, t);
      // 0 becomes the bad-characters error; -1 refuses with no API error stored.
      if (user != 1) return user == 0 ? BadCharacters(context) : -1;
      return (flags & kDocument8) && !QuoteFree(t.document8) ? BadCharacters(context) : 1;
    }
    case 9: case 10: {
      const int user = UserIdForMethod8(context, flags, t);
      if (user != 1) return user == 0 ? BadCharacters(context) : -1;
      const bool nine = method == 9;
      if ((flags & (nine ? kDocument9 : kDocument10)) && !QuoteFree(nine ? t.document9 : t.document10))
        return BadCharacters(context);
      if (flags & (nine ? kStored9 : kStored10)) {
        const std::string& stored = nine ? t.stored9 : t.stored10;
        // Length is checked before digits: "12" is refused with no error, while "12a45" (length 5)
        // is refused as bad characters. An empty text clears the stored password.
        if (!stored.empty() && (stored.size() < 4 || stored.size() > 8)) return -1;
        if (!stored.empty() && !Digits(stored)) return BadCharacters(context);
      }
      // When the shared-data option is not usable, the flag is ignored without error and
      // sharedValid stays false, so the value is neither written nor stored.
      if ((flags & kSharedData) && IsFieldOptionUsable(context, fid::kdmSharedPrnData, 0, 3)) {
        if (!Acceptable(context, fid::kdmSharedPrnData, At(record, kSharedDataOffset))) return -1;
        *sharedValid = true;
      }
      return 1;
    }
    default:
      return -1;
  }
}

// Sets the print method from a record that holds the kind at offset 0, the method at 4 and the
// flags at 8. Every check runs before the first field write, so a refused record changes no field.
std::int32_t SetPrintMethod(DriverContext* context, const void* record) {
  const DWORD recordKind = At(record, 0);
  // Kinds that version 10 of the API does not know are refused before anything else is read.
  if (KindNeedsNewerApi(10, recordKind)) return -1;
  // Kind 0 carries the oldest layout; a kind past the newest is read as the newest.
  const DWORD kind = recordKind == 0 ? 1 : recordKind > 3 ? 3 : recordKind;
  const std::int32_t family = MethodFamily(context);
  // A family-8 model refuses the oldest layout, and kind 0 as well, since it was mapped to 1
  // above.
  if (family == 8 && kind == 1) return -1;
  const DWORD method = At(record, 4);
  if (!Acceptable(context, fid::kdmPrnMethod, method)) return -1;
  if (method == 3) {
    // An output paper size of 1024 falls back to the ordinary paper size field before the
    // user-paper test.
    DWORD size = Raw(context, fid::kdmOutPaperSize);
    if (size == 1024) size = Raw(context, fid::dmPaperSize);
    if (IsUserPaperCode(size) && IsAlertRaisedByValue(context, fid::kdmPrnMethod, 10075, 3, 1)) return -1;
  }
  const DWORD flags = MaskFlags(kind, At(record, 8));
  MethodTexts t;
  // A flagged slot with no NUL refuses the whole record.
  if (!ReadMethodTexts(record, flags, &t)) return -1;
  // A merge name is checked, and stored, as the print type page stores it: blanks alone name
  // no file.
  if (flags & kMergeFile) t.merge = std::string(StoredMergeName(t.merge));
  bool sharedValid = false;
  // Any value other than 1 refuses. Some branches have already stored an API error, others leave
  // none.
  if (CheckMethodTexts(context, method, flags, t, family, record, &sharedValid) != 1) return -1;
  // A merge file the call does not set is the one stored now (another command may have
  // stored one since the session read the settings): it is checked with the method, and
  // left as it is stored.
  if (!(flags & kMergeFile))
    if (SettingField* descriptor = FindFieldById(context, fid::kdmMergeFileName);
        descriptor && ReadFeatureFromIniChecked(context, descriptor, GetUserIniPath(context), nullptr, nullptr) ==
                          ReadAnswer::kFailed)
      return -1;
  // The merge name to test is either the given one, already trimmed by StoredMergeName, or the one
  // just re-read from the user INI.
  const std::string merged = (flags & kMergeFile) ? t.merge : FieldText(context, fid::kdmMergeFileName);
  // Refuses a method that merges into a file when no non-blank file name is set or stored.
  if (MergesWithoutFile(method, !StoredMergeName(merged).empty())) return -1;
  // Holds the converted overlay path: a short path on Windows 9x, a full path elsewhere. A failed
  // conversion refuses the call before any field is written.
  char fullPath[260] = {};
  if (method == 7 && (flags & kOverlayPath) &&
      !(IsWin9x() ? MakeShortPathForApi(t.overlay.c_str(), fullPath) : MakeFullPathForApi(t.overlay.c_str(), fullPath)))
    return -1;

  // Every check has passed by this point, so field writes begin here; the method itself is written
  // first.
  Write(context, fid::kdmPrnMethod, method);
  // The job texts go to their fields and are stored with the job-control library together,
  // before anything of the method is stored: texts the library did not store fail the call
  // with nothing stored.
  DWORD jobItems = 0;
  // Writes the field and adds its bit to jobItems, so a single StoreJobItems call persists every
  // job text of the method together.
  auto jobText = [&](WORD field, const std::string& text, DWORD bit) {
    WriteFieldText(context, field, text);
    jobItems |= bit;
  };
  auto userId = [&] {
    if (flags & kUserIdGiven) jobText(fid::kdmUserID, t.userId, kJcUserId);
  };
  switch (method) {
    case 0: case 2:
      userId();
      break;
    case 1:
      userId();
      if (flags & kJobPassword4) jobText(fid::kdmJOBPassword, t.jobPassword4, kJcJobPassword);
      // When both password flags are set, the long password is written last and replaces the
      // four-character one in the field.
      if (flags & kJobPasswordLong) jobText(fid::kdmJOBPassword, t.jobPasswordLong, kJcJobPassword);
      break;
    case 3:
      userId();
      if (flags & kStoredPassword4) jobText(fid::kdmStoredPassword, t.storedPassword4, kJcStoredPassword);
      if (flags & kOwnerName) jobText(fid::kdmOwnerName, t.owner, kJcOwner);
      if (flags & kDocumentName) jobText(fid::kdmDocumentName, t.document, kJcDocument);
      // As with method 1, a long stored password written after the four-character one wins.
      if (flags & kStoredPasswordLong) jobText(fid::kdmStoredPassword, t.storedPasswordLong, kJcStoredPassword);
      break;
    case 5:
      if (flags & kMergeFile) WriteFieldText(context, fid::kdmMergeFileName, t.merge);
      break;
    case 7:
      if (flags & kOverlayPath) WriteFieldText(context, fid::wdmOvlPath, fullPath);
      break;
    case 8:
      userId();
      // The document and password fields of methods 8 to 10 are written without adding a bit to
      // jobItems.
      if (flags & kDocument8) WriteFieldText(context, fid::kdmDocumentName, t.document8);
      break;
    case 9: case 10: {
      const bool nine = method == 9;
      userId();
      if (flags & (nine ? kDocument9 : kDocument10))
        WriteFieldText(context, fid::kdmDocumentName, nine ? t.document9 : t.document10);
      if (flags & (nine ? kStored9 : kStored10))
        WriteFieldText(context, fid::kdmStoredPassword, nine ? t.stored9 : t.stored10);
      if (sharedValid) Write(context, fid::kdmSharedPrnData, At(record, kSharedDataOffset));
      break;
    }
    default:
      break;
  }
  // Job texts are stored before the method field, so a library failure here returns before the
  // method itself is stored.
  if (!StoreJobItems(context, jobItems)) return -1;
  // A failed store leaves the earlier stores in place and returns -1 with the store's error.
  if (!StoreField(context, fid::kdmPrnMethod)) return -1;
  if (method == 7 && (flags & kOverlayPath) && !StoreField(context, fid::wdmOvlPath)) return -1;
  if ((method == 9 || method == 10) && sharedValid && !StoreField(context, fid::kdmSharedPrnData)) return -1;
  // A merge file the call sets is kept with the print method, so that the printer's later
  // jobs merge into the file the method names; one it does not set stays as stored.
  if ((flags & kMergeFile) && !StoreField(context, fid::kdmMergeFileName)) return -1;
  return 1;
}

// Answers the print method. When record is null, only the size of the record for the kind is
// returned.
std::int32_t GetPrintMethod(DriverContext* context, void* record, DWORD callerKind) {
  if (KindNeedsNewerApi(10, callerKind)) return SetApiError(context, API_NEWER_KIND), -1;
  // As in SetPrintMethod, a family-8 model refuses kinds 0 and 1, but here with the newer-kind
  // error stored.
  if (MethodFamily(context) == 8 && callerKind <= 1) return SetApiError(context, API_NEWER_KIND), -1;
  // Unlike the setter, which reads kind 0 as 1, a getter's kind 0 or any kind past 3 is answered
  // in the kind-3 layout.
  const DWORD kind = callerKind == 0 || callerKind > 3 ? 3 : callerKind;
  const std::int32_t size = RecordSizeOfKind(10, kind, kMethodKind1Size);
  if (!record) return size;
  // A stored value that could not be read is never answered as the handle's.
  for (WORD field : {fid::kdmPrnMethod, fid::kdmMergeFileName, fid::kdmSharedPrnData})
    if (SettingField* descriptor = FindFieldById(context, field))
      if (ReadFeatureFromIniChecked(context, descriptor, GetUserIniPath(context), nullptr, nullptr) ==
          ReadAnswer::kFailed)
        return SetApiError(context, API_INTERNAL), -1;
  // A job merge stored without its file (by an earlier version) is answered as the print
  // method a job of the printer takes instead.
  DropAnswer(MendJobMergeWithoutFile(context), "its answer says whether it changed the method, not whether it failed");
  // Kind 2 answers 0x1F9, which is every bit up to 0x100 except the four-character password bits
  // 0x2 and 0x4. Kind 3 adds 0x7E00, the bits from kDocument8 to kSharedData.
  const DWORD flags = kind == 1 ? 0x7F : kind == 2 ? 0x1F9 : 0x1F9 | 0x7E00;
  PutRecordU32(record, 4, Raw(context, fid::kdmPrnMethod));
  PutRecordU32(record, 8, flags);
  // Clears every byte after the flags word up to the record's size, so slots that put skips read
  // as empty texts.
  std::memset(static_cast<BYTE*>(record) + 12, 0, static_cast<std::size_t>(size) - 12);
  // Reads all five job-control items into their fields before they are read as texts.
  ReadJobControlItemsForApi(context, kJcUserId | kJcJobPassword | kJcStoredPassword | kJcOwner | kJcDocument);
  const std::string userId = FieldText(context, fid::kdmUserID);
  const std::string jobPassword = FieldText(context, fid::kdmJOBPassword);
  const std::string stored = FieldText(context, fid::kdmStoredPassword);
  const std::string document = FieldText(context, fid::kdmDocumentName);
  // A text that is empty or longer than most leaves its slot zeroed. For example, a 9-character
  // user ID is answered as no ID.
  auto put = [&](Slot slot, const std::string& text, std::size_t most) {
    if (!text.empty() && text.size() <= most) PutSlotText(record, slot.offset, slot.bytes, text);
  };
  put(kUserIdSlot, userId, 8);
  // Kind 1 carries kJobPassword4 and not kJobPasswordLong, so a 5-to-8-digit password shows there
  // as empty.
  if (flags & kJobPassword4) put(kJobPassword4Slot, jobPassword, 4);
  if (flags & kJobPasswordLong) put(kJobPasswordLongSlot, jobPassword, 8);
  if (flags & kStoredPassword4) put(kStoredPassword4Slot, stored, 4);
  if (flags & kStoredPasswordLong) put(kStoredPasswordLongSlot, stored, 8);
  put(kOwnerSlot, FieldText(context, fid::kdmOwnerName), 16);
  put(kDocumentSlot, document, 16);
  put(kMergeSlot, FieldText(context, fid::kdmMergeFileName), 64);
  put(kOverlaySlot, FieldText(context, fid::wdmOvlPath), 259);
  // Kind 3 repeats the one stored document name and stored password in each method's own slots.
  if (kind >= 3) {
    put(kDocument8Slot, document, 16);
    put(kDocument9Slot, document, 16);
    put(kDocument10Slot, document, 16);
    put(kStored9Slot, stored, 8);
    put(kStored10Slot, stored, 8);
    PutRecordU32(record, kSharedDataOffset, Raw(context, fid::kdmSharedPrnData));
  }
  return size;
}

// The user ID is read from the kind-1 user-ID slot. An empty ID is accepted and stored unless the
// current method is 1 or 2, which need one.
std::int32_t SetUserId(DriverContext* context, const void* record) {
  std::string userId;
  if (!ReadSlotText(record, kUserIdSlot.offset, kUserIdSlot.bytes, &userId)) return -1;
  if (!userId.empty() && !Alphanumeric(userId)) return -1;
  const DWORD method = Raw(context, fid::kdmPrnMethod);
  if ((method == 1 || method == 2) && userId.empty()) return -1;
  return WriteJobText(context, fid::kdmUserID, userId, kJcUserId) ? 1 : -1;
}

// A null record only asks for the size. Otherwise the flags word is cleared and set to
// kUserIdGiven only when a 1-to-8-character ID was placed in its slot.
std::int32_t GetUserId(DriverContext* context, void* record) {
  if (!record) return kMethodKind1Size;
  PutRecordU32(record, 8, 0);
  std::memset(static_cast<BYTE*>(record) + kUserIdSlot.offset, 0, kUserIdSlot.bytes);
  ReadJobControlItemsForApi(context, kJcUserId);
  const std::string userId = FieldText(context, fid::kdmUserID);
  if (!userId.empty() && userId.size() <= 8) {
    PutSlotText(record, kUserIdSlot.offset, kUserIdSlot.bytes, userId);
    PutRecordU32(record, 8, kUserIdGiven);
  }
  return kMethodKind1Size;
}

// The authentication mode from its two fields: 0 off, 1 on, 2 on with secure mode.
DWORD AuthenticationMode(DriverContext* context) {
  // The secure-mode field is read only when authentication is on, so its value does not matter
  // while authentication is off.
  if (!Raw(context, fid::kdmPrnFuncAuthenticationMode)) return 0;
  return Raw(context, fid::kdmPrnFuncAuthenticationSecureMode) ? 2 : 1;
}

// Single-byte characters that the check of the kind accepts: 1, 0 for a refused character.
[[nodiscard]] bool AcceptedCharacters(const std::string& text, int kind) {
  for (const char c : text) {
    const auto byte = static_cast<BYTE>(c);
    // Any byte of 0x80 or above is refused, so multibyte texts never pass; the other bytes are
    // widened and checked with the given kind.
    if (byte >= 0x80 || !CheckInputCharacter(static_cast<WCHAR>(byte), kind)) return false;
  }
  return true;
}

// Capabilities 90 and 91 give the most characters for the name and the password. The name slot (8,
// 257 bytes) and password slot (265, 259 bytes) end at 524, which is kAuthenticationRecordSize.
std::int32_t SetAuthentication(DriverContext* context, const void* record) {
  if (!IsCapabilityPresent(context, 89) || !IsCapabilityPresent(context, 90) || !IsCapabilityPresent(context, 91))
    return -1;
  const std::int32_t nameMost = QueryCapability(context, 90, nullptr);
  const std::int32_t passwordMost = QueryCapability(context, 91, nullptr);
  std::string name, password;
  if (!ReadSlotText(record, 8, 257, &name) || !ReadSlotText(record, 265, 259, &password)) return -1;
  if (name.empty() || static_cast<std::int32_t>(name.size()) > nameMost) return -1;
  if (!AcceptedCharacters(name, 1)) return BadCharacters(context);
  const DWORD mode = AuthenticationMode(context);
  // Only API version 12 refuses an empty password under secure mode; an empty password is
  // otherwise accepted.
  if (GetApiVersion() == 12 && mode == 2 && password.empty()) return -1;
  if (static_cast<std::int32_t>(password.size()) > passwordMost) return -1;
  if (!AcceptedCharacters(password, 2)) return BadCharacters(context);
  WriteFieldText(context, fid::wdmAuthenticationUserName, name);
  WriteFieldText(context, fid::wdmAuthenticationPassword, password);
  // Name and password are written, then stored together with one call; a failed store leaves both
  // fields written.
  return StoreJobItems(context, kJcAuthUser | kJcAuthPassword) ? 1 : -1;
}

// Windows 9x has no administrator check, so its callers are always allowed.
[[nodiscard]] bool MayChangeMachineSettings() { return IsWin9x() || IsUserAdmin(); }

int WriteToPrinterData(DriverContext* context, WORD field) {
  SettingField* descriptor = FindFieldById(context, field);
  // Answers 0 when the field is not found, which the callers treat as a failed write.
  return descriptor ? WriteFeatureToPrinterData(context->hPrinter, context, descriptor) : 0;
}

// Mode 0 turns authentication off, 1 turns it on, and 2 turns it on in secure mode with a key. The
// key slot starts at 8 and runs to the record's end: 44 - 8 = 36 bytes.
std::int32_t SetNetworkKey(DriverContext* context, const void* record) {
  if (!IsCapabilityPresent(context, 82)) return -1;
  if (!MayChangeMachineSettings()) return SetApiError(context, API_NOT_ADMINISTRATOR), -1;
  const DWORD mode = At(record, 4);
  // Secure mode needs capability 82 to answer at least 2.
  if (mode > 2 || (mode == 2 && QueryCapability(context, 82, nullptr) < 2)) return -1;
  std::string key;
  if (mode == 2) {
    if (!ReadSlotText(record, 8, kNetworkKeyRecordSize - 8, &key) || key.size() > 32) return -1;
    for (const char c : key)
      if (static_cast<BYTE>(c) < 32 || static_cast<BYTE>(c) > 126) return BadCharacters(context);
  }
  const DWORD oldOn = Raw(context, fid::kdmPrnFuncAuthenticationMode);
  const DWORD oldSecure = Raw(context, fid::kdmPrnFuncAuthenticationSecureMode);
  // Restores only the two fields in memory; each caller below writes back to printer data whatever
  // it had already persisted.
  auto putBack = [&] {
    Write(context, fid::kdmPrnFuncAuthenticationMode, oldOn);
    Write(context, fid::kdmPrnFuncAuthenticationSecureMode, oldSecure);
  };
  Write(context, fid::kdmPrnFuncAuthenticationMode, mode >= 1 ? 1 : 0);
  Write(context, fid::kdmPrnFuncAuthenticationSecureMode, mode == 2 ? 1 : 0);
  if (!WriteToPrinterData(context, fid::kdmPrnFuncAuthenticationMode)) {
    putBack();
    return -1;
  }
  if (!WriteToPrinterData(context, fid::kdmPrnFuncAuthenticationSecureMode)) {
    putBack();
    // The first mode was already written to printer data, so its restored value is written again.
    WriteToPrinterData(context, fid::kdmPrnFuncAuthenticationMode);
    return -1;
  }
  // The key is stored at once: the authentication modes stored above are put back when it
  // is not.
  if (mode == 2) WriteFieldText(context, fid::wdmAuthenticationNetworkKey, key);
  if (mode == 2 && !StoreJobItemsAtOnce(context, kJcNetworkKey)) {
    // The error is saved before the rollback, whose writes may change the last error, and restored
    // afterwards so the caller sees the key store's reason.
    const DWORD why = GetLastError();
    putBack();
    WriteToPrinterData(context, fid::kdmPrnFuncAuthenticationSecureMode);
    WriteToPrinterData(context, fid::kdmPrnFuncAuthenticationMode);
    SetLastError(why);
    return -1;
  }
  return 1;
}

// Item 50, the service commands.
constexpr DWORD kCommandUserCode = 246, kCommandStampCopy = 247, kCommandPjlValues = 248,
                kCommandCacheWord = 254, kCommandTrackId = 256;
// GetService answers the text between the '=' and the next '*' as the core version.
constexpr char kCoreVersionText[] = "********CoreVersion=6.657********";

[[nodiscard]] bool UserCodeControlUsable(DriverContext* context) {
  return IsControlOptionUsable(context, kInitPage, kInitJobControlButton, 2) != 0;
}

// The user-code slot starts at 40 and holds 260 bytes. Writing it needs both the usable
// job-control button and administrator rights, or Windows 9x.
std::int32_t SetUserCode(DriverContext* context, const void* record) {
  if (!UserCodeControlUsable(context)) return -1;
  if (!MayChangeMachineSettings()) return SetApiError(context, API_NOT_ADMINISTRATOR), -1;
  std::string code;
  if (!ReadSlotText(record, 40, 260, &code)) return -1;
  // Digits are checked before the length. A non-digit among the first eight characters gives the
  // bad-characters error, while a 9-digit code is refused without one.
  for (std::size_t i = 0; i < code.size() && i < 8; ++i)
    if (code[i] < '0' || code[i] > '9') return BadCharacters(context);
  if (code.empty() || code.size() > 8) return -1;
  WriteFieldText(context, fid::kdmUserCode, code);
  WCHAR wide[20] = {};
  // When this one-time read succeeds, the code is written directly to printer data under
  // JCUserCode. Otherwise it is stored through the job-control library.
  if (ReadJobControlItemOnce(context->hPrinter, 1, 1, wide)) {
    WCHAR value[10] = {};
    // Ten wide characters hold up to eight digits and the NUL. The byte count includes the NUL:
    // "1234" is written as 5 × 2 = 10 bytes.
    AnsiToWide(code.c_str(), value, 10);
    DWORD chars = 0;
    while (value[chars]) ++chars;
    // A code that could not be stored fails the call with the write's error.
    const DWORD stored = SetPrinterDataW(context->hPrinter, const_cast<WCHAR*>(u"JCUserCode"), REG_SZ,
                                         reinterpret_cast<BYTE*>(value), (chars + 1) * sizeof(WCHAR));
    if (stored != ERROR_SUCCESS) {
      SetLastError(stored);
      return SetApiError(context, API_INTERNAL), -1;
    }
  } else if (!StoreJobItems(context, kJcUserCode)) {
    return -1;
  }
  return 1;
}

// The word at offset 24 is a 1-based stamp number. Zero and the spare index are refused, and so is
// a number that capability list 32 does not hold; a failed list check is reported as an internal
// error.
std::int32_t CopyStamp(DriverContext* context, const void* record) {
  const DWORD value = At(record, 24);
  if (value == kSpareStampIndex || value == 0) return -1;
  const int listed = CapabilityListHolds(context, 32, value);
  if (listed == -1) return SetApiError(context, API_INTERNAL), -1;
  if (listed != 1) return -1;
  // The snapshot keeps the cleared watermark fields and the applied stamp from outliving the call;
  // it is popped on both outcomes before the result is reported.
  if (!PushSettingsSnapshot(context)) return SetApiError(context, API_INTERNAL), -1;
  WriteFieldText(context, fid::wdmWmChar, "");
  WriteFieldText(context, fid::wdmWmImage, "");
  // A stamp that could not be read, or a copy that was not stored, is refused: never answered
  // as copied.
  bool copied = ApplyStamp(context, static_cast<int>(value - 1)) == 1;
  if (copied) copied = SaveStamp(context, kSpareStampIndex) == 1;
  PopSettingsSnapshot(context, 1);
  if (!copied) return SetApiError(context, API_INTERNAL), -1;
  return 1;
}

std::int32_t SetService(DriverContext* context, const void* record) {
  const DWORD command = At(record, 4);
  const std::int32_t version = GetApiVersion();
  // Each command is honoured only from the API version named in its test; below that version it
  // falls through to the final answer of 1.
  if (command == kCommandUserCode && version >= 13) return SetUserCode(context, record);
  if (command == kCommandStampCopy && version >= 12) return CopyStamp(context, record);
  if (command >= kCommandPjlValues && command <= 253) {
    // Commands 248 to 253 are read-only from version 12 on; earlier versions accept a set and do
    // nothing.
    if (version < 12) return 1;
    return SetApiError(context, API_SERVICE_READ_ONLY), -1;
  }
  if (command == kCommandCacheWord && version >= 12) {
    const DWORD value = At(record, 24);
    if (!Acceptable(context, fid::KPD_kdmJobfold, value)) return -1;
    Write(context, fid::KPD_kdmJobfold, value);
    if (IsWin9x() && context->settings) {
      // The private part of the devmode starts dmSize bytes into the settings. On Windows 9x, the
      // 4 bytes at private offset 12 are copied to private offset 4 after the write.
      BYTE* priv = context->settings + reinterpret_cast<const DEVMODEW*>(context->settings)->dmSize;
      std::memcpy(priv + 4, priv + 12, 4);
    }
    return 1;
  }
  if (command == kCommandTrackId && version >= 10) {
    std::string text;
    // A track ID slot with no NUL is not refused: its first 259 bytes are truncated to 20 like any
    // other text.
    DropAnswer(ReadSlotText(record, 40, 260, &text), "a slot without a NUL gives its first 259 bytes, which are taken");
    if (text.size() > 20) text.resize(20);
    WriteFieldText(context, fid::kdmTrackID, text);
    return 1;
  }
  // Unknown commands, and commands below their version, are accepted without effect.
  return 1;
}

// Command 248: the value names the PJL item of the field allows now, or those of the other
// field when the first allows none; the size in *needed. 0 none, 1 listed, -1 failed.
std::int32_t PjlValueNames(DriverContext* context, std::int32_t size, char* buffer, std::int32_t* needed) {
  // Field 62 is asked first; field 723 is asked only when 62 lists no values. A zero count moves
  // on to the next field instead of failing.
  for (const DWORD field : {62u, 723u}) {
    std::int32_t n = 0;
    const std::int32_t answer = ListAllowedPjlValuesById(context, field, 0, nullptr, &n);
    if (answer == -1) return -1;
    if (n == 0) continue;
    *needed = n;
    // A null buffer only reports the size; a buffer smaller than the needed size fails without
    // copying.
    if (!buffer) return 1;
    if (n > size) return -1;
    return ListAllowedPjlValuesById(context, field, size, buffer, &n) == 0 ? 1 : -1;
  }
  *needed = 0;
  return 0;
}

// The word at 24 selects the request: 0 answers the needed size at offset 28; 1 copies the names
// into the caller block whose slot is held at offset 28. Any other value is refused.
std::int32_t GetPjlValues(DriverContext* context, void* record) {
  const std::int32_t value = static_cast<std::int32_t>(At(record, 24));
  if (value != 0 && value != 1) return SetApiError(context, API_NOT_CHANGEABLE), -1;
  std::int32_t needed = 0;
  if (PjlValueNames(context, 0, nullptr, &needed) == -1) return -1;
  if (value == 0) {
    PutRecordU32(record, 28, static_cast<DWORD>(needed));
    return kServiceRecordSize;
  }
  void* buffer = CallerNamesBlock(At(record, 28), needed);
  if (!buffer) return SetApiError(context, API_NOT_CHANGEABLE), -1;
  // When no names exist (needed is 0), a valid block is still required but nothing is copied.
  if (needed > 0 && PjlValueNames(context, needed, static_cast<char*>(buffer), &needed) != 1) return -1;
  return kServiceRecordSize;
}

// A null record only asks for the size; unknown commands also answer the size and leave the record
// unchanged.
std::int32_t GetService(DriverContext* context, void* record) {
  if (!record) return kServiceRecordSize;
  const DWORD command = At(record, 4);
  const std::int32_t version = GetApiVersion();
  if (command == 0) {
    char driver[33] = {};
    if (const ProductRecord* product = ProductOf(context))
      if (const WCHAR* text = GetProductString(product->driverVersionString)) WideToAnsiText(text, driver, sizeof driver);
    // 32 of the 33 buffer bytes are copied to offset 8, so a 32-character version fills the field
    // with no NUL.
    std::memcpy(static_cast<BYTE*>(record) + 8, driver, 32);
    const char* equals = std::strchr(kCoreVersionText, '=');
    std::string core(equals + 1);
    core.resize(core.find('*'));
    PutSlotText(record, 40, 260, core);
    return kServiceRecordSize;
  }
  if (command == kCommandUserCode && version >= 13) {
    // Offset 24 tells whether the job-control button is usable; the code itself goes to offset 40
    // only when it has 1 to 8 characters.
    PutRecordU32(record, 24, UserCodeControlUsable(context) ? 1 : 0);
    ReadJobControlItemsForApi(context, kJcUserCode);
    const std::string code = FieldText(context, fid::kdmUserCode);
    if (!code.empty() && code.size() <= 8) PutSlotText(record, 40, 260, code);
    return kServiceRecordSize;
  }
  if (command == kCommandStampCopy && version >= 12) return SetApiError(context, API_SERVICE_WRITE_ONLY), -1;
  if (command == kCommandPjlValues && version >= 12) return GetPjlValues(context, record);
  if (command >= 249 && command <= 253 && version >= 12) {
    const WORD fields[] = {fid::kdmExtOutputIndexRotation, fid::kdmFuncSelectReverseCover, fid::kdmScaleCentering,
                           fid::kdmFuncSelectChapter, fid::kdmFuncSelectBack};
    // Commands 249 to 253 map to the table in order; for example, 251 reads kdmScaleCentering. A
    // field whose option is not usable is answered as 0.
    const WORD field = fields[command - 249];
    PutRecordU32(record, 24, IsFieldOptionUsable(context, field, 0, 3) ? Raw(context, field) : 0);
    return kServiceRecordSize;
  }
  if (command == kCommandCacheWord && version >= 12) {
    PutRecordU32(record, 24, Raw(context, fid::KPD_kdmJobfold));
    return kServiceRecordSize;
  }
  if (command == kCommandTrackId && version >= 10) {
    std::string track = FieldText(context, fid::kdmTrackID);
    if (track.size() > 20) track.resize(20);
    PutSlotText(record, 40, 260, track);
    return kServiceRecordSize;
  }
  return kServiceRecordSize;
}

}  // namespace

// Returns an empty text when the field is not found or its string cannot be read. The ANSI buffer
// is twice the wide one, to leave room for multibyte characters.
std::string ReadFieldAnsi(DriverContext* context, WORD field) {
  SettingField* descriptor = FindFieldById(context, field);
  WCHAR wide[600] = {};
  if (!descriptor || !GetFieldString(context, descriptor, wide, 600)) return {};
  char text[1200] = {};
  WideToAnsiText(wide, text, sizeof text);
  return text;
}

void WriteFieldAnsi(DriverContext* context, WORD field, const std::string& text) {
  SettingField* descriptor = FindFieldById(context, field);
  // A field that is not found is skipped without error, so callers cannot tell whether the text
  // was set.
  if (!descriptor) return;
  WCHAR wide[600] = {};
  AnsiToWide(text.c_str(), wide, 600);
  SetFieldString(context, descriptor, wide);
}

// Slot 0 gives no block. The block must span the needed bytes, and at least 1 byte when needed is
// 0 or less; otherwise null is returned.
void* CallerNamesBlock(DWORD slot, std::int32_t needed) {
  void* block = slot ? LowMemoryFromSlot(slot) : nullptr;
  const SIZE_T bytes = needed > 0 ? static_cast<SIZE_T>(needed) : 1;
  return block && IsLowMemoryBlock(block, bytes) ? block : nullptr;
}

// True with the text up to the first NUL. When the slot holds no NUL, the first slotBytes - 1
// bytes are kept and false is returned, so callers decide whether to use the cut text.
bool ReadSlotText(const void* record, DWORD offset, DWORD slotBytes, std::string* text) {
  text->clear();
  if (!record || slotBytes == 0) return false;
  const char* slot = static_cast<const char*>(record) + offset;
  const void* end = std::memchr(slot, 0, slotBytes);
  if (!end) {
    text->assign(slot, slotBytes - 1);
    return false;
  }
  text->assign(slot, static_cast<std::size_t>(static_cast<const char*>(end) - slot));
  return true;
}

void PutSlotText(void* record, DWORD offset, DWORD slotBytes, const std::string& text) {
  if (!record || slotBytes == 0) return;
  char* slot = static_cast<char*>(record) + offset;
  std::memset(slot, 0, slotBytes);
  // The slot is zeroed first, and the text is copied only when it fits with its NUL, so a text of
  // slotBytes or more characters leaves the slot empty.
  if (text.size() < slotBytes) std::memcpy(slot, text.data(), text.size());
}

// Dispatches a set to the handler of its item. The context needs its settings and a record; the
// unnamed trailing parameters are not used.
std::int32_t SetJobItem(DriverContext* context, DWORD id, void* record, BYTE*, std::int32_t) {
  if (!context || !context->settings || !record) return -1;
  switch (id) {
    case STI_PRINT_METHOD: return SetPrintMethod(context, record);
    case STI_USER_ID: return SetUserId(context, record);
    case STI_SERVICE: return SetService(context, record);
    case STI_AUTHENTICATION: return SetAuthentication(context, record);
    case STI_NETWORK_KEY: return SetNetworkKey(context, record);
    default: return -1;
  }
}

std::int32_t VerifyJobItem(DriverContext* context, DWORD id, void* record, BYTE*, std::int32_t) {
  if (!context || !record) return -1;
  switch (id) {
    // Verifies by comparing the method now in the field with offset 4 of the record.
    case STI_PRINT_METHOD: return Raw(context, fid::kdmPrnMethod) == At(record, 4) ? 1 : -1;
    case STI_SERVICE:
      // Only the cache-word command is verified, from API version 12 on; every other service
      // command passes.
      if (At(record, 4) == kCommandCacheWord && GetApiVersion() >= 12)
        return Raw(context, fid::KPD_kdmJobfold) == At(record, 24) ? 1 : -1;
      return 1;
    case STI_NETWORK_KEY: {
      const DWORD mode = At(record, 4);
      // Modes above 2, which SetNetworkKey refuses, pass verification without a comparison.
      return mode > 2 || AuthenticationMode(context) == mode ? 1 : -1;
    }
    default: return 1;
  }
}

std::int32_t GetJobItem(DriverContext* context, DWORD id, void* record, DWORD kind) {
  if (!context || !context->settings) return -1;
  switch (id) {
    case STI_PRINT_METHOD: return GetPrintMethod(context, record, kind);
    case STI_USER_ID: return GetUserId(context, record);
    case STI_SERVICE: return GetService(context, record);
    // Only this item needs capability 82. The three authentication items write just the mode at
    // offset 4 and return their record sizes.
    case STI_AUTHENTICATION_MODE:
      if (!IsCapabilityPresent(context, 82)) return -1;
      PutRecordU32(record, 4, AuthenticationMode(context));
      return kPlainRecordSize;
    case STI_AUTHENTICATION:
      PutRecordU32(record, 4, AuthenticationMode(context));
      return kAuthenticationRecordSize;
    case STI_NETWORK_KEY:
      PutRecordU32(record, 4, AuthenticationMode(context));
      return kNetworkKeyRecordSize;
    default: return -1;
  }
}
