/*
 * Decides whether public device-mode values, paper codes and whole device-mode buffers are
 * acceptable for a context, and refreshes option state from the model. Most value checks go
 * through Decide: the model's verdict wins, and a fixed range or allowed-value rule decides only
 * when the model reports the field undescribed or without an option. Buffer checks go from
 * text-length checks through termination checks to a byte comparison with the context's identity
 * fields. Version checks compare the tag and the sizes with the product record.
 */
#include "context/devmode_checks.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/memory.h"
#include "context/custom_function_fields.h"
#include "context/field_value_checks.h"
#include "context/module_loading.h"
#include "context/rule_apply.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "model/capability_conditions.h"
#include "model/field_checks.h"
#include "model/field_state_block.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "model/paper_map_rows.h"
#include "model/value_sets.h"
#include "stored/devmode_version_tag.h"
#include "stored/field_state_save.h"
#include "stored/field_value_or_string.h"
#include "stored/paper_map.h"

namespace {

// The paper value meaning the output paper follows the source.
constexpr DWORD kSameAsSource = 1024;

// Reinterprets the bits as signed so that negative codes compare as negatives; for example,
// 0xFFFFFFFC becomes -4.
std::int32_t Signed(DWORD v) { return static_cast<std::int32_t>(v); }

// The model's answer (0 or 1), or -1 when the model does not decide (status 2 or 3).
int ModelAnswer(WORD id, DWORD value, DriverContext* context) {
  // Any status other than 1 and the two undecided ones counts as a refusal, so an unknown status
  // gives 0, not -1.
  const int s = IsFieldValueAcceptableSimple(id, value, context);
  if (s == FIELD_UNDESCRIBED || s == FIELD_NO_OPTION) return -1;
  return s == 1 ? 1 : 0;
}

// fixedRule is already evaluated by the caller and is used only when the model returns -1. For
// example, duplex 3 passes by its rule only when the model does not decide.
int Decide(WORD id, DWORD value, DriverContext* context, bool fixedRule) {
  const int model = ModelAnswer(id, value, context);
  if (model >= 0) return model;
  return fixedRule ? 1 : 0;
}

[[nodiscard]] bool Between(DWORD value, std::int32_t low, std::int32_t high) {
  const std::int32_t v = Signed(value);
  return v >= low && v <= high;
}

// Compares an identity text of the device-mode (16 bytes, terminated) with the context's
// own field of the same id, byte for byte up to and including the NUL.
[[nodiscard]] bool IdentityTextEquals(DriverContext* context, WORD id, const BYTE* text) {
  SettingField* field = FindFieldById(context, id);
  const BYTE* own = GetFieldAddress(context, field);
  if (!own) return false;
  // The walk is bounded by the smaller of the field's size and the 16-byte identity size, so
  // neither buffer is read past its end.
  const DWORD size = FieldSizeOf(field->type) < kDmIdentityTextSize ? FieldSizeOf(field->type) : kDmIdentityTextSize;
  for (DWORD i = 0; i < size; ++i) {
    if (own[i] != text[i]) return false;
    // Bytes equal up to a NUL in the device-mode text mean the context's text ends at the same
    // place, so the two texts match.
    if (text[i] == 0) return true;
  }
  return false;  // the context's own text does not end within its field
}

int FreeSizeIndexOf(DriverContext* context, WORD id) {
  const std::int32_t paper = Signed(ReadFieldRawById(context, id));
  // Only the free-size codes 384-393 map to an index. The codes 448 and 256, and any other value,
  // give -1 without a list lookup.
  if (paper < 384 || paper > 393) return -1;
  return FreeSizeIndexFromPaperId(static_cast<DWORD>(paper), context);
}

}  // namespace

int IsDefaultSourceValid(DWORD value, DriverContext* context) {
  // When the model does not decide, sources 1-15 pass, as does any value listed as allowed for the
  // item.
  return Decide(fid::dmDefaultSource, value, context,
                Between(value, 1, 15) || IsValueAllowedForItem(fid::dmDefaultSource, value));
}

int IsOrientationValid(DWORD value, DriverContext* context) {
  // Uses CheckFieldValueSimple instead of Decide. When the model is undecided, only 1 and 2 pass;
  // otherwise only FIELD_VALID passes.
  const int s = CheckFieldValueSimple(fid::dmOrientation, value, context);
  if (s == FIELD_UNDESCRIBED || s == FIELD_NO_OPTION) return value == 1 || value == 2 ? 1 : 0;
  return s == FIELD_VALID ? 1 : 0;
}

int IsModelPaperSize(DWORD value, DriverContext* context) {
  return ModelAnswer(fid::dmPaperSize, value, context) == 1 ? 1 : 0;
}

int IsFormNameValid(const WCHAR*, DriverContext*) { return 1; }

int IsPrintQualityValid(DWORD value, DriverContext* context) {
  return Decide(fid::dmPrintQuality, value, context, IsValueAllowedForItem(fid::dmPrintQuality, value) != 0);
}

int IsDuplexValid(DWORD value, DriverContext* context) {
  return Decide(fid::dmDuplex, value, context, Between(value, 1, 3));
}

int IsColorValid(DWORD value, DriverContext* context) { return Decide(fid::dmColor, value, context, Between(value, 1, 2)); }

int IsTTOptionValid(DWORD value, DriverContext* context) {
  return Decide(fid::dmTTOption, value, context, Between(value, 1, 4));
}

int IsIcmMethodValid(DWORD value, DriverContext* context) {
  return Decide(fid::dmICMMethod, value, context, Between(value, 1, 4) || IsValueAllowedForItem(fid::dmICMMethod, value));
}

int IsIcmIntentValid(DWORD value, DriverContext* context) {
  return Decide(fid::dmICMIntent, value, context, Between(value, 1, 2) || IsValueAllowedForItem(fid::dmICMIntent, value));
}

int IsMediaTypeValid(DWORD value, DriverContext* context) {
  return Decide(fid::dmMediaType, value, context, Between(value, 1, 3) || IsValueAllowedForItem(fid::dmMediaType, value));
}

int IsDitherTypeValid(DWORD value, DriverContext* context) {
  // The fixed rule also accepts 10 alongside 1-4.
  return Decide(fid::dmDitherType, value, context,
                Between(value, 1, 4) || value == 10 || IsValueAllowedForItem(fid::dmDitherType, value));
}

// Because the comparison is signed, the DWORD forms 0xFFFFFFFC to 0xFFFFFFFF are what pass.
int IsDmresValue(DWORD value) { return Between(value, -4, -1) ? 1 : 0; }

int IsFreeSizeListPaper(DWORD value, DriverContext*) { return value != 0 && IsUserPaperCode(value) ? 1 : 0; }

int IsUserPaperCode(DWORD value) { return (value >= 384 && value <= 393) || value == 448 || value == 256 ? 1 : 0; }

int IsOutputPaperValue(DWORD value, DriverContext*) {
  // Standard sizes 1-118 pass without the model. Any other value passes only if it is listed as
  // allowed for dmPaperSize.
  return Between(value, 1, 118) || IsValueAllowedForItem(fid::dmPaperSize, value) ? 1 : 0;
}

int IsSameAsSourcePaper(DWORD value) { return value == kSameAsSource ? 1 : 0; }

int GetPaperSizeFreeSizeIndex(DriverContext* context) { return FreeSizeIndexOf(context, fid::dmPaperSize); }

int GetOutPaperFreeSizeIndex(DriverContext* context) { return FreeSizeIndexOf(context, fid::kdmOutPaperSize); }

int IsTextTerminated(const BYTE* text, DWORD size) {
  if (!text || size == 0) return 0;
  // The loop examines only the first size bytes of the copy, so the extra byte never counts as a
  // terminator.
  auto* scratch = static_cast<BYTE*>(AllocMem(size + 1));
  if (!scratch) return 0;
  std::memcpy(scratch, text, size);
  int terminated = 0;
  for (DWORD i = 0; i < size; ++i) {
    if (scratch[i] == 0) {
      terminated = 1;
      break;
    }
  }
  FreeMem(scratch);
  return terminated;
}

int IsDevmodeIdentityCurrent(DriverContext* context, const BYTE* devmode) {
  if (!devmode || !HasKovaSignature(devmode)) return 0;
  const struct {
    DWORD position;
    WORD id;
  } texts[] = {{kDmIniFileNamePos, fid::kdmIniFileName}, {kDmCdcVersionPos, fid::kdmiCDCVerStr}, {kDmKpjlVersionPos, fid::kdmiKPJLVerStr}};
  // All three texts must be terminated before any comparison starts.
  for (const auto& t : texts) {
    if (!IsTextTerminated(devmode + t.position, kDmIdentityTextSize)) return 0;
  }
  // The INI file name, the CDC version and the KPJL version must each equal the context's field;
  // the first mismatch gives 0.
  for (const auto& t : texts) {
    if (!IdentityTextEquals(context, t.id, devmode + t.position)) return 0;
  }
  return 1;
}

int IsDevmodeWellFormed(const BYTE* devmode, DriverContext* context) {
  if (!devmode) return 0;
  // Any of the seven length checks failing rejects the device-mode before its identity is
  // compared.
  if (!IsIniFileNameLengthValid(devmode) || !IsCdcVersionLengthValid(devmode) || !IsKpjlVersionLengthValid(devmode) ||
      !IsTrackIdLengthValid(devmode) || !IsCopyProtectFontNameLengthValid(devmode) ||
      !IsHfFontNameLengthValid(devmode) || !IsHfStringLengthValid(devmode)) {
    return 0;
  }
  return IsDevmodeIdentityCurrent(context, devmode);
}

int CheckDevmodeVersion(const BYTE* devmode) {
  if (!devmode) return 0;
  const ProductRecord* product = GetProductRecord();
  // Needs the tag's machine and type, a private size equal to this build's, and the product
  // record's device-mode version.
  return DevmodeTagMachineAndType(devmode, product) && ReadPrivateSize(devmode) == GetPrivateDevmodeSize() &&
                 ReadDevmodeVersion(devmode) == product->devmodeVersion
             ? 1
             : 0;
}

int CheckDevmodeVersionLoose(const BYTE* devmode) {
  if (!devmode) return 0;
  return DevmodeTagMachineAndType(devmode, GetProductRecord()) ? 1 : 0;
}

std::int32_t GetUserMacroIndex(DriverContext* context) {
  if (ReadFieldRawById(context, fid::kdmUseUserMacro) != 1) return -1;
  // Macro values start at 135, so 135 gives index 0 and 137 gives index 2. A stored value below
  // 135 yields a negative index.
  return Signed(GetFieldValueById(context, fid::kdmUserPrintMacro)) - 135;
}

int IsCollateSupported(DriverContext* context) { return HasSortTypeChoices(context); }

void RefreshAllOptionStates(DriverContext* context) {
  if (!context || !context->fields.records) return;
  // Every field but the two free-size features takes the plain record of its id (see
  // GetOptionForFeature); those two also look at which of their records is enabled.
  const ModelOptionIndex options(context);
  for (int i = 0; i < context->fields.count; ++i) {
    const WORD id = context->fields.records[i].id;
    if (id == 0) continue;
    const ImageRef option = id == 340 || id == 341 ? GetOptionForFeature(id, context) : options.Find(id);
    // An option without a condition block has no transacts to apply.
    if (option && OptionCondition(option)) ApplyOptionTransacts(option, context);
  }
}

void RefreshOptionControl(DriverContext* context, WORD id) {
  // Ignores id 0 and ids absent from the table. Unlike the full refresh, it always uses
  // GetOptionForFeature and does not check the option's condition block.
  if (!context || id == 0 || !FindFieldById(context, id)) return;
  if (ImageRef option = GetOptionForFeature(id, context)) ApplyOptionTransacts(option, context);
}

void SendModuleEvent11(DriverContext* context) { NotifyModules(context, MODEV_REVALIDATE, nullptr); }
