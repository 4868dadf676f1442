// The small built-in model tables and their getters.
#include "model/model_tables.h"

#include <cstring>

#include "base/driver_context.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/page_ids.h"
#include "model/paper_and_lock_bits.h"

namespace {

// Marks a finisher row that has no code for that side; it equals kNoFinisherCode (0xFFFF).
constexpr WORD N = kNoFinisherCode;

// FindFirstSetItem and IsValueInPairList scan this table in order and stop at fieldId 0xFFFF. The
// terminating row's codes are 0, so a caller handed that row reads codes of 0.
const FinisherCodeRow kFinisherCodes[] = {
    {10049, N, 5},   {10050, N, 7},                                        // Fin1000, Fin3000
    {10058, 31, 32}, {10059, 33, 34}, {10060, N, 36}, {10061, 37, 38},    // Fin2000, FinBF, 14, 15
    {10074, 31, 32}, {10075, 31, 32}, {10076, 31, 32}, {10077, 31, 32},   // Fin2000 variants
    {10078, 6, 7},   {10079, 6, 7},   {10080, 6, 7},   {10081, 6, 7},     // Fin3000 variants
    {10082, 39, 40}, {10083, 42, 43}, {10084, 44, 45},                     // FinMF, Fin50, Fin100
    {10086, 39, 40}, {10087, 39, 40}, {10088, 39, 40}, {10089, 39, 40},   // FIN1
    {10090, 42, 43}, {10091, 42, 43}, {10092, 42, 43}, {10093, 42, 43},   // FIN2
    {10094, 44, 45}, {10095, 44, 45}, {10096, 44, 45}, {10097, 44, 45},   // FIN3
    {10098, N, 33},  {10099, N, 33},  {10100, N, 33},  {10101, N, 33},    // FIN4
    {10102, N, 33},  {10103, N, 33},                                       // Fin1Dom, Fin2Dom
    {0xFFFF, 0, 0},
};

// Empty in this product: the first entry is 0.
const DWORD kFitPapers[] = {0};
// Separates the two parts of the fit-paper list. With kFitPapers = {0}, every scan in
// IsPaperSizeInList meets the terminator first.
constexpr DWORD kFitPaperMarker = 1027;

const DWORD kTwoWayQueryCodes[kTwoWayQueryCodeCount] = {132, 133, 134, 142, 137, 138, 12, 145};

// Trays of the two-way tray tables and the tray numbers the printer reports for them.
constexpr WORD kTwoWayTrays[] = {1, 2, 2, 3, 4, 6, 7, 26, 26, 28, 29, 30, 14};
// Parallel to kTwoWayTrays: entry i pairs tray kTwoWayTrays[i] with printer number
// kTwoWayTrayNumbers[i]. The static_assert below keeps the two lengths equal at 13.
constexpr DWORD kTwoWayTrayNumbers[] = {3, 4, 12, 5, 6, 8, 9, 7, 11, 1, 2, 101, 70};
constexpr int kTwoWayTrayCount = sizeof kTwoWayTrays / sizeof kTwoWayTrays[0];
static_assert(kTwoWayTrayCount == sizeof kTwoWayTrayNumbers / sizeof kTwoWayTrayNumbers[0]);

// The field of tray 1 in each group (tray n is that field + n - 1).
constexpr WORD kTrayGroupBases[] = {10111, 10143, 10175, 10207, 10239};

// Built at compile time as five groups, one per TwoWayTrayTable value. Each group holds 13 {field,
// tray number} pairs and then {0, 0}. All groups share the tray numbers and differ only in their
// field base.
struct TrayTables {
  CodePair rows[5][kTwoWayTrayCount + 1];
  constexpr TrayTables() : rows{} {
    for (int g = 0; g < 5; ++g) {
      for (int i = 0; i < kTwoWayTrayCount; ++i) {
        // The field id is the group base plus tray minus 1. For example, group 2 has base 10175,
        // so tray 14 gives 10175 + 14 - 1 = 10188.
        rows[g][i] = CodePair{static_cast<DWORD>(kTrayGroupBases[g] + kTwoWayTrays[i] - 1), kTwoWayTrayNumbers[i]};
      }
      rows[g][kTwoWayTrayCount] = CodePair{0, 0};
    }
  }
};
constexpr TrayTables kTrayTables;
// Checks the worked case: group 2, last entry, is {10188, 70}.
static_assert(kTrayTables.rows[2][12].first == 10188 && kTrayTables.rows[2][12].second == 70);

// Codes 11 and 4 each appear twice with different tray numbers. A scan that stops at the first
// match on the first member sees only {11, 11} and {4, 1}.
const CodePair kTrayCodes[] = {{1, 3},  {3, 4},  {5, 12}, {2, 5},   {256, 6},   {262, 8},   {263, 9},
                               {11, 11}, {11, 7}, {4, 1},  {4, 2},   {286, 101}, {298, 70},  {0, 0}};

const CodePair kTwoWayOptionCodes[] = {{10021, 16}, {10014, 1}, {10070, 3}, {10023, 106}, {10023, 105}, {0, 0}};

// Value lists end with field id 0. The rows below use them as writtenWhenOff.
const FieldValue kStepOff0[] = {{fid::kdm1StepOptionNum, 0}, {0, 0}};
const FieldValue kStepOff2[] = {{fid::kdm1StepOptionNum, 2}, {0, 0}};
const FieldValue kMemory607[] = {{fid::kdmMemoryType, 254}, {fid::kdmPrinterMemory, 607}, {0, 0}};
const FieldValue kMemory609[] = {{fid::kdmMemoryType, 254}, {fid::kdmPrinterMemory, 609}, {0, 0}};
const FieldValue kMemory613[] = {{fid::kdmMemoryType, 254}, {fid::kdmPrinterMemory, 613}, {0, 0}};
const FieldValue kMemory604[] = {{fid::kdmMemoryType, 254}, {fid::kdmPrinterMemory, 604}, {0, 0}};
const FieldValue kMemory612[] = {{fid::kdmMemoryType, 254}, {fid::kdmPrinterMemory, 612}, {0, 0}};

// The table ends with itemId 0. Rows 606 and 608 both fall back to kMemory604 when switched off.
const OptionDependencyRow kDependencies[] = {
    {143, fid::kdmSourceOptionType1Step, 1, fid::kdm1StepOptionNum, 1, nullptr, nullptr, nullptr, kStepOff0, 1, 1},
    {144, fid::kdmSourceOptionType1Step, 1, fid::kdm1StepOptionNum, 2, nullptr, nullptr, nullptr, kStepOff0, 1, 1},
    {146, fid::kdmSourceOptionTypeDuplex, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 1},
    {145, fid::kdmOutputOptionTypeHDD, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 1},
    {607, fid::kdmMemoryType, 254, fid::kdmPrinterMemory, 607, nullptr, nullptr, nullptr, kMemory607, 0, 0},
    {609, fid::kdmMemoryType, 254, fid::kdmPrinterMemory, 609, nullptr, nullptr, nullptr, kMemory609, 0, 0},
    {613, fid::kdmMemoryType, 254, fid::kdmPrinterMemory, 613, nullptr, nullptr, nullptr, kMemory613, 0, 0},
    {606, fid::kdmMemoryType, 254, fid::kdmPrinterMemory, 606, nullptr, nullptr, nullptr, kMemory604, 0, 0},
    {608, fid::kdmMemoryType, 254, fid::kdmPrinterMemory, 608, nullptr, nullptr, nullptr, kMemory604, 0, 0},
    {612, fid::kdmMemoryType, 254, fid::kdmPrinterMemory, 612, nullptr, nullptr, nullptr, kMemory612, 0, 0},
    {365, fid::kdmSourceOptionType1Step, 1, fid::kdm1StepOptionNum, 3, nullptr, nullptr, nullptr, kStepOff2, 1, 1},
    {273, fid::kdmSourceOptionType1Step, 1, fid::kdm1StepOptionNum, 4, nullptr, nullptr, nullptr, kStepOff2, 1, 1},
    {0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

const PaperValueRow kPaperValues[] = {{0, 0, 0}};

// The product's identifier texts for kdmOther (14 characters each), and the model of the
// family that takes the second one.
constexpr char kProductIdentifier[] = "KOVA-DRV-90200";
constexpr char kOtherModelIdentifier[] = "KOVA-PRO-C9600";
constexpr char16_t kOtherModelName[] = u"KOVA Pro C9600";
// Each identifier is 14 characters plus its terminator, and the copy in SetModelDeviceString
// relies on this length.
static_assert(sizeof kProductIdentifier == 15 && sizeof kOtherModelIdentifier == 15);

}  // namespace

const FinisherCodeRow* GetFinisherCodeTable() { return kFinisherCodes; }

// Never returns null: when no option field reads non-zero, the result is the terminating row.
const FinisherCodeRow* FindFirstSetItem(DriverContext* context) {
  const FinisherCodeRow* row = kFinisherCodes;
  for (; row->fieldId != 0xFFFF; ++row) {
    if (ReadFieldRawById(context, row->fieldId) != 0) return row;
  }
  return row;
}

// Selector ' ' tests secondCode and any other selector tests firstCode. Because 0xFFFF fills
// unused slots, IsValueInPairList(0xFFFF, 'x') returns 1 through the row {10049, N, 5}.
int IsValueInPairList(WORD code, char selector) {
  for (const FinisherCodeRow* row = kFinisherCodes; row->fieldId != 0xFFFF; ++row) {
    if ((selector == ' ' ? row->secondCode : row->firstCode) == code) return 1;
  }
  return 0;
}

const DWORD* GetFitPaperList() { return kFitPapers; }

// A default output paper of 9 or 1 searches the first part. Any other default skips past the
// marker and answers 0 when there is none.
int IsPaperSizeInList(DriverContext* context, DWORD paper) {
  const int defaultPaper = GetDefaultOutputPaper(context);
  const DWORD* p = kFitPapers;
  if (defaultPaper != 9 && defaultPaper != 1) {
    // The second part: after the marker.
    while (*p != 0 && *p != kFitPaperMarker) ++p;
    if (*p == 0) return 0;
    ++p;
  }
  for (; *p != 0 && *p != kFitPaperMarker; ++p) {
    if (*p == paper) return 1;
  }
  return 0;
}

// Returns 0 only for kStatusPage and kVersionPage, and 1 for every other page.
int IsNotPage1020Or1025(WORD pageId) { return pageId == kStatusPage || pageId == kVersionPage ? 0 : 1; }
int IsBuildFlagOn() { return 1; }
int IsBuildFlagOff() { return 0; }

const DWORD* GetTwoWayQueryCodes() { return kTwoWayQueryCodes; }

const CodePair* GetTwoWayTrayTable(TwoWayTrayTable which) {
  // Any value outside the enum range yields null instead of an out-of-bounds row.
  return which >= kTrayTableFields && which <= kTrayTableLocks ? kTrayTables.rows[which] : nullptr;
}
const CodePair* GetTwoWayTrayCodeTable() { return kTrayCodes; }
const CodePair* GetTwoWayOptionCodeTable() { return kTwoWayOptionCodes; }

// The machine id is ignored; every caller gets the same table.
const OptionDependencyRow* GetTrayDependencyTable(DWORD) { return kDependencies; }

const PaperValueRow* GetPaperValueTable() { return kPaperValues; }

void UpdateQualityFromResolution(DWORD resolution, DriverContext* context) {
  if (!context) return;
  // A resolution lock of 1 or any user macro leaves kdmBalanceMacro unchanged.
  if (ReadFieldRawById(context, fid::kdmLock000InfoBitResolution) == 1 || ReadFieldRawById(context, fid::kdmUseUserMacro) != 0) return;
  const bool standard = resolution == 200 || resolution == 300 || resolution == 400 || resolution == 600;
  // For example, 600 writes 17 and 1200 writes 18.
  WriteFieldRawById(context, fid::kdmBalanceMacro, standard ? 17 : 18);
}

void SetModelDeviceString(DriverContext* context) {
  if (!context) return;
  SettingField* field = FindFieldById(context, fid::kdmOther);
  if (!field) return;
  const char* text = kProductIdentifier;
  if (context->work) {
    const WCHAR* model = context->work->modelName;
    // The compare covers the terminator, so only an exact name match picks the other identifier; a
    // longer name that merely starts with it does not.
    if (std::memcmp(model, kOtherModelName, sizeof kOtherModelName) == 0) text = kOtherModelIdentifier;
  }
  // The buffer is zero-filled, so bytes after the copied text reach the field as zeros.
  char buffer[64] = {};
  const DWORD size = FieldSizeOf(field->type);
  // A field larger than 64 bytes, or of size 0, gets nothing written.
  if (size > sizeof buffer) return;
  const std::size_t n = std::strlen(text);
  if (size == 0) return;
  // At most size - 1 bytes are copied, leaving at least one zero. For example, with size 16 all 14
  // characters fit, followed by 2 zeros.
  std::memcpy(buffer, text, n < size - 1 ? n : size - 1);
  WriteFieldBlock(context, field, buffer);
}

void UpdateItem10110(WORD feature, DWORD code, DWORD* previousChoice, DriverContext* context) {
  if (feature != fid::kdmSourceOptionType1Step || !previousChoice || !context) return;
  const DWORD previous = *previousChoice;
  DWORD result = 0;
  const DWORD addressType = ReadFieldRawById(context, fid::kdmAddressType);
  // Address type 1 gives results 1 or 2 and type 0 gives 3 or 4; any other address type leaves the
  // result at 0. For example, type 0 with code 106 after previous choice 3 gives 4, while type 1
  // with code 105 after 1 gives 0.
  if (addressType == 1) {
    if (code == 105 && previous == 0) result = 1;
    else if (code == 106 && (previous == 0 || previous == 1)) result = 2;
  } else if (addressType == 0) {
    if (code == 105 && (previous == 0 || previous == 1)) result = 3;
    else if (code == 106 && (previous == 0 || previous == 1 || previous == 3)) result = 4;
  }
  // A result of 0 means the code and previous choice match no rule, so neither the field nor
  // *previousChoice changes.
  if (result == 0) return;
  WriteFieldRawById(context, fid::kdm1StepOptionNum, result);
  *previousChoice = result;
}
