/*
 * Converts context values between device units and the user's unit (tenths of a millimetre when
 * metric, else hundredths of an inch). It also derives free-size and control limits in that unit,
 * applies paper changes to the scale fields or loads a free-size entry, and fills the
 * authentication, character-set, driver id and lock fields. Most functions act on the context's
 * settings buffer through field-id accessors, so they rely on its field table. ApplyPaperChange
 * kinds 3 and 4 copy the whole buffer first, so a failed free-size read leaves it unchanged.
 */
#include "context/units.h"

#include <cstdint>
#include <cstring>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/ini_files.h"
#include "base/memory.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "context/custom_paper_limits.h"
#include "context/field_value_checks.h"
#include "context/free_size_load_save.h"
#include "context/module_chapter_services.h"
#include "context/module_loading.h"
#include "context/printable_area.h"
#include "field_ids.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "model/field_checks.h"
#include "model/free_size_entries.h"
#include "model/model_name_lookup.h"
#include "model/model_tables.h"
#include "model/module_dispatch.h"
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "model/rule_eval.h"
#include "stored/field_value_or_string.h"
#include "stored/free_size_list.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/user_units.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/loader.h"

namespace {

// Field ids read here.
int Truncate(long long v) { return static_cast<int>(v); }

// The minimum and maximum of the control's Numeric option; 0 to 0 without one.
[[nodiscard]] bool GetNumericOptionRange(DriverContext* context, ControlRecord* control, int* minimum, int* maximum) {
  *minimum = 0;
  *maximum = 0;
  // A null control gives false with the range 0 to 0 already set.
  if (!control) return false;
  std::int32_t lo = 0, hi = 0;
  // The bounds come from the option found by the control's item id.
  if (!GetNumericBounds(FindOptionByItemId(control->itemId, context), &lo, &hi)) return false;
  *minimum = lo;
  *maximum = hi;
  return true;
}

// The lock rule of the control's option: the third rule of the block's item condition for
// the control's id when it has one, else the block's own. False when neither exists, and
// the lock field decides.
[[nodiscard]] bool EvaluateControlLockRule(DriverContext* context, ControlRecord* control, BOOL* locked) {
  *locked = FALSE;
  // The caller must pass a non-null control; IsControlRuleLocked checks this first.
  ImageRef option = FindOptionByItemId(control->itemId, context);
  if (!option) return false;
  ImageRef block = OptionCondition(option);
  if (!block) return false;
  // A lock program tied to this control's id wins over the block's general one.
  ImageRef program = FindItemCondition(block, control->controlId).Tagged(itemcond::kLock);
  if (!program) program = block.Tagged(cond::kLock);
  if (!program) return false;
  *locked = EvaluateRuleExpression(program, context) != 0 ? TRUE : FALSE;
  return true;
}

// A missing field counts as empty.
[[nodiscard]] bool TextFieldEmpty(DriverContext* context, WORD id) {
  SettingField* field = FindFieldById(context, id);
  if (!field) return true;
  // The buffer holds twice the field's size in characters plus a terminator.
  const DWORD chars = FieldSizeOf(field->type) * 2;
  auto* text = static_cast<WCHAR*>(AllocMem(static_cast<DWORD>((chars + 1) * sizeof(WCHAR))));
  if (!text) return true;  // a failed allocation leaves the bit 0
  GetFieldString(context, field, text, chars + 1);
  const bool empty = text[0] == 0;
  FreeMem(text);
  return empty;
}

}  // namespace

int FromUserUnits(DriverContext* context, WORD fieldId, int value) {
  int result = 0;
  // A negative value stays 0. Metric contexts convert from tenths of a millimetre, others from
  // hundredths of an inch.
  if (value >= 0) result = UserUnitsToDots(IsMetricUnits(context) ? kUnitTenthMm : kUnitHundredthInch, value, 1200);
  // Field id 0 means convert only, without storing.
  if (fieldId) SetFieldValueById(context, fieldId, static_cast<DWORD>(result));
  return result;
}

namespace {
// Each limit is converted to user units and back. The minimum moves up one unit when its device
// value falls below minLimit, and the maximum moves down one unit when it exceeds maxLimit, so
// both shown values lie inside the device range.
void RoundLimits(DriverContext* context, int minLimit, int maxLimit, int* minimum, int* maximum) {
  int u = ToUserUnits(context, 0, minLimit);
  if (FromUserUnits(context, 0, u) < minLimit) ++u;
  *minimum = u;
  u = ToUserUnits(context, 0, maxLimit);
  if (FromUserUnits(context, 0, u) > maxLimit) --u;
  *maximum = u;
}
}  // namespace

BOOL GetFreeSizeLimits(DriverContext* context, WORD fieldId, int* minimum, int* maximum) {
  if (!minimum || !maximum) return FALSE;
  // Without a context or its product record, the global product record gives the limits.
  const ProductRecord* product = context && context->product ? context->product : GetProductRecord();
  if (fieldId == fid::wdmFreeSizeWidth) {
    RoundLimits(context, static_cast<int>(product->userPaperWidthMin), static_cast<int>(product->userPaperWidthMax),
                minimum, maximum);
    return TRUE;
  }
  if (fieldId == fid::wdmFreeSizeLength) {
    RoundLimits(context, static_cast<int>(product->userPaperLengthMin),
                static_cast<int>(product->userPaperLengthMax), minimum, maximum);
    return TRUE;
  }
  return FALSE;
}

void GetControlLimitsInUserUnits(DriverContext* context, WORD pageId, ControlRecord* control, int* minimum,
                                 int* maximum) {
  if (!minimum || !maximum) return;
  int low = 0, high = 0;
  // The custom paper table takes precedence; its limits are converted without the inward rounding
  // applied to numeric ranges.
  if (GetCustomPaperLimitsForPage(context, pageId, control, &high, &low)) {
    *minimum = ToUserUnits(context, 0, low);
    *maximum = ToUserUnits(context, 0, high);
    return;
  }
  int lo = 0, hi = 0;
  DropAnswer(GetNumericOptionRange(context, control, &lo, &hi),
             "a control without a Numeric option has the range 0 to 0, as set, and the edit takes no value");
  RoundLimits(context, lo, hi, minimum, maximum);
}

void GetControlUnitRange(DriverContext* context, ControlRecord* control, int* minimum, int* maximum) {
  // A null context uses page 0.
  GetControlLimitsInUserUnits(context, context ? context->pageId : 0, control, minimum, maximum);
}

int ScaleRatio(int a, int b, int c) {
  if (c == 0) return -1;
  // The product is taken in 64 bits before dividing. For example, (4960, 100, 3508) gives 141.
  return Truncate(static_cast<long long>(a) * b / c);
}

bool ApplyPaperChange(DriverContext* context, int kind) {
  // A null context counts as success.
  if (!context) return true;
  if (kind == 1) {
    BYTE* devmode = GetContextDevmode(context);
    DerivePaperGeometry(ReadFieldRawById(context, fid::dmPaperSize), fid::dmPaperSize, context, devmode);
    // Read as a signed 16-bit value, so paper codes sign-extend.
    const int out = static_cast<std::int16_t>(ReadFieldRawById(context, fid::kdmOutPaperSize));
    // Output codes 1025 to 1028 are replaced by the default output paper for the area derivation.
    const bool outputCode = out >= 1025 && out <= 1028;
    DeriveImageableArea(static_cast<DWORD>(outputCode ? GetDefaultOutputPaper(context) : out), fid::kdmOutPaperSize, context,
                        devmode);
    const bool selectScale = ReadFieldRawById(context, fid::kdmFuncSelectScale) != 0;
    const DWORD scaleType = ReadFieldRawById(context, fid::kdmScaleType);
    // Fit scaling: each axis ratio is destination / source * 100, and the smaller of the two goes
    // to both axes, so the page fits both ways.
    if (outputCode || (ReadFieldRawById(context, fid::kdmFuncSelectScale) == 1 && scaleType == 2)) {
      const int h = ScaleRatio(static_cast<int>(GetFieldValueById(context, fid::kdmDstPaperWidthDot)), 100,
                               static_cast<int>(GetFieldValueById(context, fid::kdmSrcPaperWidthDot)));
      const int v = ScaleRatio(static_cast<int>(GetFieldValueById(context, fid::kdmDstPaperLengthDot)), 100,
                               static_cast<int>(GetFieldValueById(context, fid::kdmSrcPaperLengthDot)));
      const int scale = h < v ? h : v;
      SetFieldValueById(context, fid::kdmScaleH, static_cast<DWORD>(scale));
      SetFieldValueById(context, fid::kdmScaleV, static_cast<DWORD>(scale));
    } else if (out == 1024 && !(selectScale && scaleType != 2)) {
      WriteFieldRawById(context, fid::kdmScaleH, 100);
      WriteFieldRawById(context, fid::kdmScaleV, 100);
    }
    return true;
  }
  // Kinds other than 1, 3 and 4 do nothing and succeed.
  const WORD id = kind == 3 ? fid::dmPaperSize : kind == 4 ? fid::kdmOutPaperSize : 0;
  if (!id) return true;
  const int paper = static_cast<std::int16_t>(ReadFieldRawById(context, id));
  // Only codes 384 to 393 name free-size entries; the entry index is paper - 384, so 386 reads
  // entry 2.
  if (paper < 384 || paper > 393) return true;
  // The read starts by clearing fields 915-919: an entry that could not be read puts the
  // settings back as they were, never the cleared or half-loaded fields.
  const DWORD size = GetSettingsBufferSize();
  auto* kept = static_cast<BYTE*>(AllocMem(size));
  if (!kept) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  // Snapshot of the whole settings buffer, restored if the read fails.
  std::memcpy(kept, context->settings, size);
  const bool read = ReadFreeSize(context, paper - 384);
  // The error is taken right after the read, before the restore and the free can change it.
  const DWORD error = GetLastError();
  if (!read) std::memcpy(context->settings, kept, size);
  FreeMem(kept);
  if (read) return true;
  // A failed read that left no error still reports ERROR_READ_FAULT, so callers always see a
  // nonzero error.
  SetLastError(error != ERROR_SUCCESS ? error : ERROR_READ_FAULT);
  return false;
}

DWORD GetAuthenticationFlags(DriverContext* context, DWORD which) {
  // Authentication mode 0 gives 0, whatever `which` asks.
  if (ReadFieldRawById(context, fid::kdmPrnFuncAuthenticationMode) == 0) return 0;
  DWORD bits = 0;
  // Bit 1 is a non-empty user name, bit 2 a non-empty password, and bit 4 a non-empty network key,
  // which counts only while secure mode is on. For example, which = 7 with only a user name gives
  // 1.
  if ((which & 1) && !TextFieldEmpty(context, fid::wdmAuthenticationUserName)) bits |= 1;
  if ((which & 2) && !TextFieldEmpty(context, fid::wdmAuthenticationPassword)) bits |= 2;
  if ((which & 4) && ReadFieldRawById(context, fid::kdmPrnFuncAuthenticationSecureMode) && !TextFieldEmpty(context, fid::wdmAuthenticationNetworkKey))
    bits |= 4;
  return bits;
}

DWORD CharsetToPrinterCode(DWORD charset) {
  switch (charset) {
    case 128: return 1;   // SHIFTJIS
    case 0: return 2;     // ANSI
    case 238: return 3;   // EASTEUROPE
    case 161: return 4;   // GREEK
    case 204: return 5;   // RUSSIAN
    case 162: return 6;   // TURKISH
    case 186: return 7;   // BALTIC
    case 134: return 8;   // GB2312
    case 136: return 9;   // CHINESEBIG5
    case 177: return 10;  // HEBREW
    case 178: return 11;  // ARABIC
    case 222: return 12;  // THAI
    case 130: return 13;  // JOHAB
    // Both Korean sets share code 13; any unlisted set gives 0.
    case 129: return 13;  // HANGUL
    default: return 0;
  }
}

int CodePageToCharset(UINT codePage) {
  switch (codePage) {
    case 1252: return 0;
    case 932: return 128;
    case 949: return 129;
    case 1361: return 130;
    case 936: return 134;
    case 950: return 136;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1251: return 204;
    case 874: return 222;
    case 1250: return 238;
    // Code pages not listed have no character set.
    default: return -1;
  }
}

DWORD AnsiCharsetCode() {
  // The platform offers no TranslateCharsetInfo; the code page's character set comes from
  // the same documented table.
  const int charset = CodePageToCharset(GetACP());
  // An unknown code page gives 0, the same as an unmapped character set.
  return charset < 0 ? 0 : CharsetToPrinterCode(static_cast<DWORD>(charset));
}

void SetFieldToAnsiCharset(DriverContext* context, WORD fieldId) {
  WriteFieldRawById(context, fieldId, AnsiCharsetCode());
}

void SetAuthCharsetFields(DriverContext* context, DWORD which) {
  if (which & 1) SetFieldToAnsiCharset(context, fid::kdmAuthUserNameCharSet);
  if (which & 2) SetFieldToAnsiCharset(context, fid::kdmAuthPasswordCharSet);
}

void LoadDriverIdField(DriverContext* context) {
  if (!context) return;
  const WCHAR* ini = GetSecondIniPath(context);
  DWORD id = 0;
  // The INI is read only when its path starts with a drive letter and colon; otherwise, or when
  // the read finds no key, 0 is stored. The section is the model name.
  if (ini && ini[0] && ini[1] == u':') id = static_cast<DWORD>(ReadIniInt(GetModelName(context), u"DriverID", 0, ini));
  WriteFieldRawById(context, fid::kdmDriverID, id);
}

DWORD GetLockInfo(DriverContext* context) { return ReadFieldRawById(context, fid::kdmLockInfoLockInfo); }

BOOL IsControlRuleLocked(DriverContext* context, ControlRecord* control) {
  // The control's lock flag is the word beside its lock field id.
  if (!control || control->lockMessageId == 0) return FALSE;
  BOOL locked = FALSE;
  // An existing lock rule decides alone, overriding the lock field.
  if (EvaluateControlLockRule(context, control, &locked)) return locked;
  // Without a rule, a non-zero lock field value locks the control.
  return control->lockFieldId && ReadFieldRawById(context, control->lockFieldId) ? TRUE : FALSE;
}

BOOL CheckInputCharacter(WCHAR character, int kind) {
  // Backspace (8) passes for kinds 1 and 2.
  if (character == 8) return kind == 1 || kind == 2 ? TRUE : FALSE;
  const bool printable = character >= 0x20 && character <= 0x7E;
  // Kind 1 takes printable ASCII except the double quote and the colon; kind 2 takes all printable
  // ASCII; any other kind rejects everything.
  if (kind == 1) return printable && character != u'"' && character != u':' ? TRUE : FALSE;
  if (kind == 2) return printable ? TRUE : FALSE;
  return FALSE;
}

BOOL IsHostExplorer() {
  WCHAR module[MAX_PATH] = {};
  WCHAR expected[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH);
  // A path that fills the buffer may be truncated, so it counts as no match.
  if (n == 0 || n >= MAX_PATH) return FALSE;
  MakeWindowsPath(expected, MAX_PATH, u"explorer.exe");
  if (!expected[0]) return FALSE;
  // Compares the full process path, case-insensitively, with explorer.exe at the path
  // MakeWindowsPath builds.
  return lstrcmpiW(module, expected) == 0 ? TRUE : FALSE;
}

DWORD ReadPrintQualityRaw(DriverContext* context) { return ReadFieldRawById(context, fid::dmPrintQuality); }
DWORD ReadDstResolutionW(DriverContext* context) { return ReadFieldRawById(context, fid::kdmDstResolutionW); }
DWORD ReadDstResolutionH(DriverContext* context) { return ReadFieldRawById(context, fid::kdmDstResolutionH); }
void WritePrintQualityRaw(DriverContext* context, DWORD value) { WriteFieldRawById(context, fid::dmPrintQuality, value); }
void WriteYResolutionRaw(DriverContext* context, DWORD value) { WriteFieldRawById(context, fid::dmYResolution, value); }
void WriteDstResolutionW(DriverContext* context, DWORD value) { WriteFieldRawById(context, fid::kdmDstResolutionW, value); }
void WriteDstResolutionH(DriverContext* context, DWORD value) { WriteFieldRawById(context, fid::kdmDstResolutionH, value); }
int ReturnZero() { return 0; }
