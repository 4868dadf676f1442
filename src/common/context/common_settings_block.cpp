/*
 * Translates a compact common settings request, carried inside a device-mode, into the driver's
 * own fields, and reports which requests the model can meet. ApplyCommonSettings decodes each
 * request byte through small code tables into the fields of kFieldList, collecting a bit mask of
 * what it wrote for the transacts, then hands the result back in the input. FillCommonCapabilities
 * builds the matching capability block from the model's offered values.
 */
#include "context/common_settings_block.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/driver_context.h"
#include "base/memory.h"
#include "context/bidi_hooks.h"
#include "context/derived_fields.h"
#include "context/devmode_defaults.h"
#include "context/field_value_checks.h"
#include "context/paper_name_lists.h"
#include "context/rule_apply.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "fields/value_maps.h"
#include "model/capability_conditions.h"
#include "model/capability_lists.h"
#include "model/field_checks.h"
#include "model/model_tables.h"
#include "model/option_lookup.h"
#include "model/printer_option_table.h"
#include "model/rule_eval.h"
#include "model/tray_matches.h"
#include "stored/bin_name_lists.h"
#include "stored/device_settings.h"
#include "stored/field_value_or_string.h"

namespace {

// The order fixes each field's bit in the masks WriteCommonSetting returns: KPD_kdmJobfold is bit
// 0, kdmExtPrintArea bit 18; 0xFFFF ends the list.
constexpr WORD kFieldList[] = {
    fid::KPD_kdmJobfold,        fid::kdmDstResolutionW, fid::kdmOutPaperSize,  fid::kdmOutputTrayID, fid::kdmFuncSelectScale,
    fid::kdmFuncSelectNup, fid::kdmFuncSelectDuplex, fid::kdmFuncSelectSort, fid::kdmFuncSelectPunch, fid::kdmFuncSelectStaple,
    fid::kdmScaleType,     fid::kdmScaleH,          fid::kdmNUPPOSTKind,   fid::kdmNUPType,       fid::kdmDuplexType,
    fid::kdmSortType,      fid::kdmPunchType,       fid::kdmStapleType,     fid::kdmExtPrintArea, 0xFFFF,
};

constexpr DWORD kUnknown = 0xFFFFFFFFu;   // -1: a coded value outside the table
// Scale codes 0x4001 to 0x4007 stand for these percentages in order, e.g. 0x4003 is 75; any other
// nonzero scale is taken as the percentage itself.
constexpr WORD kFixedScales[] = {67, 70, 75, 80, 88, 100, 115};   // 0x4001-0x4007

// A value table {code, value}, the default for codes not listed.
struct Code {
  BYTE code;
  DWORD value;
};
DWORD Lookup(const Code* table, int n, BYTE code) {
  for (int i = 0; i < n; ++i) {
    if (table[i].code == code) return table[i].value;
  }
  return kUnknown;
}

constexpr Code kDuplexTypes[] = {{2, 1}, {3, 2}, {4, 3}};
constexpr Code kSortTypes[] = {{2, 1}, {3, 4}, {4, 6}};
constexpr Code kPunchTypes[] = {{2, 1}, {3, 2}, {4, 3}};
constexpr Code kStapleTypes[] = {{2, 34}, {3, 33}, {4, 50}, {5, 49}, {6, 50},  {7, 49},
                                 {8, 65}, {9, 67}, {10, 66}, {11, 50}, {12, 49}};
constexpr Code kResolutions[] = {{1, 400}, {2, 600}, {3, 1200}};
constexpr Code kPrintAreas[] = {{1, 0}, {2, 1}};
constexpr Code kOutputPapers[] = {{1, 8},  {2, 9},  {3, 11},   {4, 70},   {5, 12},  {6, 13},  {7, 88},
                                  {8, 1},  {9, 5},  {10, 43},  {11, 6},   {12, 3},  {13, 267}, {14, 268},
                                  {15, 66}, {18, 269}};

// A switch byte: 1 off; a listed code on with its type; any other on with -1.
DWORD DecodeSwitch(DriverContext* context, BYTE code, WORD switchId, WORD typeId, const Code* types, int n) {
  // Code 0 leaves the feature alone: nothing is written and no mask bit is returned, so its
  // transacts do not run either.
  if (code == 0) return 0;
  if (code == 1) return WriteCommonSetting(context, switchId, 0);
  DWORD mask = WriteCommonSetting(context, switchId, 1);
  // The switch and type bits are ORed, e.g. staple code 3 sets the bits of kdmFuncSelectStaple and
  // kdmStapleType and writes 33.
  return mask | WriteCommonSetting(context, typeId, Lookup(types, n, code));
}

DWORD DecodeOutputTray(DriverContext* context, BYTE code) {
  if (code == 0) return 0;
  // Codes 5 to 13 map to trays 15 to 23, e.g. 7 gives 17; an unlisted code writes kUnknown.
  DWORD tray = kUnknown;
  if (code == 1) tray = 0;
  else if (code == 2) tray = 2;
  else if (code == 3) tray = 13;
  else if (code == 4) tray = 4;
  else if (code >= 5 && code <= 13) tray = code + 10u;
  else if (code == 14) tray = FindFirstSetItem(context)->secondCode;
  else if (code == 15) tray = FindFirstSetItem(context)->firstCode;
  else if (code == 16) tray = 14;
  else if (code == 17) tray = 1;
  return WriteCommonSetting(context, fid::kdmOutputTrayID, tray);
}

DWORD DecodeScale(DriverContext* context, WORD scale) {
  if (scale == 0) return 0;
  // E.g. 0x4005 gives 88 percent and a plain 120 stays 120; scale type 1 is written with it.
  const DWORD percent = scale >= 0x4001 && scale <= 0x4007 ? kFixedScales[scale - 0x4001] : scale;
  DWORD mask = WriteCommonSetting(context, fid::kdmFuncSelectScale, 1);
  mask |= WriteCommonSetting(context, fid::kdmScaleType, 1);
  return mask | WriteCommonSetting(context, fid::kdmScaleH, percent);
}

DWORD DecodeNup(DriverContext* context, BYTE code) {
  if (code == 0) return 0;
  if (code == 1) return WriteCommonSetting(context, fid::kdmFuncSelectNup, 0);
  DWORD kind = kUnknown;
  DWORD type = kUnknown;
  switch (code) {
    // Code 2 picks its type from the orientation: 1 when dmOrientation is 1, otherwise 3.
    case 2: kind = 1; type = ReadFieldRawById(context, fid::dmOrientation) == 1 ? 1 : 3; break;
    case 3: kind = 1; type = 2; break;
    case 4: kind = 2; type = 33; break;
    case 5: kind = 2; type = 34; break;
    case 6: kind = 2; type = 37; break;
    case 7: kind = 2; type = 38; break;
    default: break;
  }
  DWORD mask = WriteCommonSetting(context, fid::kdmFuncSelectNup, 1);
  mask |= WriteCommonSetting(context, fid::kdmNUPPOSTKind, kind);
  return mask | WriteCommonSetting(context, fid::kdmNUPType, type);
}

DWORD DecodeValue(DriverContext* context, BYTE code, WORD id, const Code* table, int n) {
  return code == 0 ? 0 : WriteCommonSetting(context, id, Lookup(table, n, code));
}

// The offered values of a capability list, or an empty list; false when the buffer could
// not be allocated. A short list (every list of a real model) is asked once, into the
// record's own room; a longer one is asked again for its size.
struct ValueList {
  static constexpr DWORD kLocal = 64;
  std::int32_t local[kLocal];
  std::int32_t* values = local;
  DWORD count = 0;
  ValueList() = default;
  ValueList(const ValueList&) = delete;
  ValueList& operator=(const ValueList&) = delete;
  ~ValueList() {
    if (values != local) FreeMem(values);
  }
  [[nodiscard]] bool Has(std::int32_t v) const {
    for (DWORD i = 0; i < count; ++i) {
      if (values[i] == v) return true;
    }
    return false;
  }
};

// Answers false only when the buffer cannot be allocated; every other failure leaves an empty
// list, so the caller reports those values as not offered.
[[nodiscard]] bool FetchCapabilityValues(DriverContext* context, WORD id, ValueList* list) {
  DWORD count = 0;
  const int status = GetCapabilityValues(context, id, ValueList::kLocal, list->local, &count);
  if (status == CAPS_OK) {
    // A count above the local room on success is taken as no values rather than read past the
    // array.
    list->count = count <= ValueList::kLocal ? count : 0;
    return true;
  }
  if (status != CAPS_MORE || count == 0) return true;
  if (count > 0x10000) return true;   // more than any option can hold: nothing usable
  auto* values = static_cast<std::int32_t*>(AllocMem(count * sizeof(std::int32_t)));
  if (!values) return false;
  list->values = values;
  DWORD got = count;
  if (GetCapabilityValues(context, id, count, list->values, &got) != CAPS_OK) got = 0;
  list->count = got < count ? got : count;
  return true;
}

// Bit i is set when values[i] is offered, e.g. with sort values 1 and 6 offered out of {1, 4, 6}
// the byte is 5.
BYTE Bits(const ValueList& list, const std::int32_t* values, int n) {
  BYTE b = 0;
  for (int i = 0; i < n; ++i) {
    if (list.Has(values[i])) b = static_cast<BYTE>(b | (1u << i));
  }
  return b;
}

}  // namespace

const WORD* GetCommonSettingsFieldList() { return kFieldList; }

// Writes only fields in kFieldList and returns that field's bit; any other id writes nothing and
// returns 0.
DWORD WriteCommonSetting(DriverContext* context, WORD id, DWORD value) {
  for (int i = 0; kFieldList[i] != 0xFFFF; ++i) {
    if (kFieldList[i] != id) continue;
    WriteFieldRawById(context, id, value);
    return 1u << i;
  }
  return 0;
}

void ApplyCommonSettingTransacts(DriverContext* context, DWORD mask) {
  for (int i = 0; kFieldList[i] != 0xFFFF; ++i) {
    if (!(mask & (1u << i))) continue;
    if (ImageRef option = GetOptionForFeature(kFieldList[i], context)) ApplyOptionTransacts(option, context);
  }
}

int ApplyCommonSettings(DriverContext* context, BYTE* in) {
  // Missing settings, work area or input, like a request not marked valid below, answer 1 with the
  // input untouched.
  if (!context || !context->settings || !context->work || !in) return 1;
  CommonSettingsBlock request;
  // Copied out with memcpy, which needs no alignment, and kept apart from the input that is
  // overwritten below.
  std::memcpy(&request, in + kDmKcomMemberPos, sizeof request);
  if (request.valid != COMMON_REQUEST_VALID) return 1;
  // Set before the kind is looked at, so a reset or refresh that fails still leaves the flag set.
  context->work->mergeFlags |= MERGE_COMMON_APPLIED;
  const DWORD total = GetTotalDevmodeSize();
  BYTE* own = context->settings;

  switch (request.kind) {
    case COMMON_KIND_RESET:
      // Defaults that could not be made (their language could not be read) fail the merge
      // with the read's error, the settings as they were.
      if (!SetDevmodeDefaults(context)) return -1;
      // The input receives the fresh defaults; the context's settings are not put back here,
      // unlike the decoding path below.
      std::memcpy(in, own, total);
      return 1;
    case COMMON_KIND_REFRESH:
      if (!BidiCalls().querySilent(context)) return 0;
      std::memcpy(in, own, total);
      return 1;
    case COMMON_KIND_RESET_RELOAD_REFRESH:
      if (!SetDevmodeDefaults(context)) return -1;
      // Stored settings that could not be read are a failure of their own, never a refresh
      // the two-way library could not make: the merge fails with the read's error.
      if (!LoadDeviceSettingsByKind(context->hPrinter, context, 2)) return -1;
      // The input gets the reloaded settings before the query, so a failed query still leaves it
      // holding them.
      std::memcpy(in, own, total);
      if (!BidiCalls().querySilent(context)) return 0;
      std::memcpy(in, own, total);
      return 1;
    default:
      break;
  }

  // The context's settings are saved and then replaced by the input, so the decoders and transacts
  // below work on the caller's device-mode.
  BYTE* kept = static_cast<BYTE*>(AllocMem(total));
  if (!kept) return 0;
  std::memcpy(kept, own, total);
  std::memcpy(own, in, total);

  // Job fold is reset to 0 on every decoded request, which also puts bit 0 in the mask so its
  // transacts run.
  DWORD mask = WriteCommonSetting(context, fid::KPD_kdmJobfold, 0);
  mask |= DecodeSwitch(context, request.duplex, fid::kdmFuncSelectDuplex, fid::kdmDuplexType, kDuplexTypes, 3);
  // Only a named sort also sets dmCollate, to 1 or 0 as sorting ended on or off.
  if (request.sort != 0) {
    mask |= DecodeSwitch(context, request.sort, fid::kdmFuncSelectSort, fid::kdmSortType, kSortTypes, 3);
    WriteFieldRawById(context, fid::dmCollate, ReadFieldRawById(context, fid::kdmFuncSelectSort) != 0 ? 1 : 0);
  }
  mask |= DecodeSwitch(context, request.punch, fid::kdmFuncSelectPunch, fid::kdmPunchType, kPunchTypes, 3);
  mask |= DecodeSwitch(context, request.staple, fid::kdmFuncSelectStaple, fid::kdmStapleType, kStapleTypes,
                       static_cast<int>(sizeof kStapleTypes / sizeof kStapleTypes[0]));
  mask |= DecodeOutputTray(context, request.outputTray);
  mask |= DecodeValue(context, request.resolution, fid::kdmDstResolutionW, kResolutions, 3);
  mask |= DecodeValue(context, request.printArea, fid::kdmExtPrintArea, kPrintAreas, 2);
  mask |= DecodeScale(context, request.scale);
  mask |= DecodeNup(context, request.nup);
  mask |= DecodeValue(context, request.outputPaper, fid::kdmOutPaperSize, kOutputPapers,
                      static_cast<int>(sizeof kOutputPapers / sizeof kOutputPapers[0]));

  // Transacts run after every field is written, so each sees the whole request; resolution and
  // public duplex are then derived from the result.
  ApplyCommonSettingTransacts(context, mask);
  SyncResolutionFromPrivate(own, context);
  DerivePublicDuplex(own, context);

  // The merged settings go back to the caller's input and the context gets its saved settings
  // back, so the request changes only the input.
  std::memcpy(in, own, total);
  std::memcpy(own, kept, total);
  FreeMem(kept);
  return 1;
}

int ListOfferedTrayCodes(DriverContext* context, WORD* buffer) {
  const ImageRef option = GetOptionForFeature(fid::kdmOutputTrayID, context);
  SettingField* field = FindFieldById(context, fid::kdmOutputTrayID);
  if (!option || !field || OptionTypeOf(option) != OPTTYPE_PICKONE) return -1;
  const ValueMapEntry* map = GetActiveValueMap(context, field);
  int listed = 0;
  int items = 0;
  for (ImageRef item = OptionValues(option); item && items < kTrayItemLimit; item = ItemNext(item), ++items) {
    const WORD valueId = ItemValueId(item);
    if (IsItemDisabled(option, valueId, context)) continue;
    const ValueMapEntry* e = map;
    while (e && e->valueId != 0 && e->valueId != valueId) ++e;
    // A value missing from the map fails the whole list with -1, not only that item.
    if (!e || e->valueId == 0) return -1;
    // A null buffer only counts, so the answer tells how many codes a buffer needs.
    if (buffer) buffer[listed] = static_cast<WORD>(e->stored);
    ++listed;
  }
  return listed > 0 ? listed : -1;
}

int FillCommonCapabilities(DriverContext* context) {
  if (!context || !context->settings) return 0;
  BYTE caps[kCommonBlockSize] = {};
  const BYTE empty[kCommonBlockSize] = {};

  caps[1] = HasDuplexUnit(context) ? 7 : 0;

  {
    ValueList sort;
    if (!FetchCapabilityValues(context, fid::kdmSortType, &sort)) return 0;
    const std::int32_t values[] = {1, 4, 6};
    // The sort bits follow the values kSortTypes decodes to, 1, 4 and 6, in code order 2, 3, 4.
    caps[2] = Bits(sort, values, 3);
    caps[3] = 3;
  }
  {
    ValueList punch;
    if (!FetchCapabilityValues(context, fid::kdmPunchType, &punch)) return 0;
    const std::int32_t values[] = {1, 2, 3};
    caps[4] = Bits(punch, values, 3);
  }
  {
    ValueList staple;
    if (!FetchCapabilityValues(context, fid::kdmStapleType, &staple)) return 0;
    // The staple values span two bytes, e.g. 33 offered sets bit 1 of byte 5 and 49 sets bit 2 of
    // byte 6.
    const std::int32_t first[] = {34, 33, 18, 17, 2, 1, 65, 67};
    const std::int32_t second[] = {66, 50, 49};
    caps[5] = Bits(staple, first, 8);
    caps[6] = Bits(staple, second, 3);
  }

  // Byte 7 starts with 0x02, the bit tray code 2 sets, so that tray counts as offered even when
  // the list fails or omits it.
  caps[7] = 0x02;
  {
    // The list walks at most kTrayItemLimit items: one walk fills a buffer of that many.
    WORD codes[kTrayItemLimit];
    const int got = ListOfferedTrayCodes(context, codes);
    // A failed list gives -1 and the loop does not run; e.g. tray 17 sets bit 6 of byte 7 and tray
    // 21 bit 2 of byte 8.
    for (int i = 0; i < got && i < kTrayItemLimit; ++i) {
      const WORD c = codes[i];
      if (c == 0) caps[7] |= 0x01;
      else if (c == 2) caps[7] |= 0x02;
      else if (c == 13) caps[7] |= 0x04;
      else if (c == 4) caps[7] |= 0x08;
      else if (c >= 15 && c <= 18) caps[7] = static_cast<BYTE>(caps[7] | (1u << (4 + c - 15)));
      else if (c >= 19 && c <= 23) caps[8] = static_cast<BYTE>(caps[8] | (1u << (c - 19)));
      else if (c == 14) caps[8] |= 0x80;
      else if (IsValueInPairList(c, ' ')) caps[8] |= 0x20;
      else if (IsValueInPairList(c, 'f')) caps[8] |= 0x40;
    }
  }

  {
    // The list holds at most kOptionItemLimit pairs: one walk fills a buffer of that many,
    // taken from the heap (it is too large for the stack) and not cleared.
    std::unique_ptr<std::int32_t[]> pairs(new (std::nothrow) std::int32_t[2 * kOptionItemLimit]);
    if (!pairs) return 0;
    const int got = ListResolutions(context, pairs.get());
    for (int i = 0; i < got && i < kOptionItemLimit; ++i) {
      // Only pairs whose two numbers are equal count, e.g. 600 and 600 set bit 1 of byte 10, while
      // 600 and 1200 set nothing.
      if (pairs[2 * i] != pairs[2 * i + 1]) continue;
      if (pairs[2 * i] == 400) caps[10] |= 0x01;
      else if (pairs[2 * i] == 600) caps[10] |= 0x02;
      else if (pairs[2 * i] == 1200) caps[10] |= 0x04;
    }
  }

  caps[11] = 1;
  caps[12] = 63;
  {
    ValueList papers;
    if (!FetchCapabilityValues(context, fid::kdmOutPaperSize, &papers)) return 0;
    const std::int32_t first[] = {8, 9, 11, 70, 12, 13, 88, 1};
    const std::int32_t second[] = {5, 43, 6, 3, 267, 268, 66};
    caps[13] = Bits(papers, first, 8);
    caps[14] = Bits(papers, second, 7);
    caps[15] = papers.Has(269) ? 0x02 : 0;
  }
  caps[16] = 0;
  caps[17] = 1;

  // A block field the model lacks is skipped and the call still answers 1; the request block is
  // written zeroed beside the capabilities.
  if (SettingField* f = FindFieldById(context, fid::kdmKcomCaps)) WriteFieldBlock(context, f, caps);
  if (SettingField* f = FindFieldById(context, fid::kdmKcomMember)) WriteFieldBlock(context, f, empty);
  return 1;
}
