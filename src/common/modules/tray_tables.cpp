/*
 * Holds the built-in installable-option lines and tray index rows of the options and trays module,
 * each table ended by a zero row, together with the lookups over them. An option line is on when
 * its field, and its second field if it has one, hold their on values. SwitchTrayOptionLine flips
 * a line by writing those fields and its on or off list. ApplyTrayDependencies then switches on a
 * dependency for any line that is on while none of its dependencies are on. Both return flags
 * telling the caller to rebuild the tray list or repaint the option list.
 */
#include "modules/tray_tables.h"

#include "field_ids.h"
#include "fields/field_access.h"
#include "stored/field_value_or_string.h"

namespace {

constexpr TrayFieldValue kOneStepOff[] = {{fid::kdm1StepOptionNum, 0}, {0, 0}};
constexpr TrayFieldValue kOneStepBackToTwo[] = {{fid::kdm1StepOptionNum, 2}, {0, 0}};
constexpr TrayFieldValue kMemory604[] = {{fid::kdmMemoryType, 254}, {fid::kdmPrinterMemory, 604}, {0, 0}};
constexpr TrayFieldValue kMemory607[] = {{fid::kdmMemoryType, 254}, {fid::kdmPrinterMemory, 607}, {0, 0}};
constexpr TrayFieldValue kMemory609[] = {{fid::kdmMemoryType, 254}, {fid::kdmPrinterMemory, 609}, {0, 0}};
constexpr TrayFieldValue kMemory612[] = {{fid::kdmMemoryType, 254}, {fid::kdmPrinterMemory, 612}, {0, 0}};
constexpr TrayFieldValue kMemory613[] = {{fid::kdmMemoryType, 254}, {fid::kdmPrinterMemory, 613}, {0, 0}};

constexpr WORD kOneStep = fid::kdmSourceOptionType1Step;
constexpr WORD kSteps = fid::kdm1StepOptionNum;
constexpr WORD kMemType = fid::kdmMemoryType;
constexpr WORD kMemory = fid::kdmPrinterMemory;

const TrayOptionRow kOptionRows[] = {
    {143, kOneStep, 1, kSteps, 1, nullptr, nullptr, nullptr, kOneStepOff, 1, 1},
    {144, kOneStep, 1, kSteps, 2, nullptr, nullptr, nullptr, kOneStepOff, 1, 1},
    {146, fid::kdmSourceOptionTypeDuplex, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 1},
    {145, fid::kdmOutputOptionTypeHDD, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 1},
    {607, kMemType, 254, kMemory, 607, nullptr, nullptr, nullptr, kMemory607, 0, 0},
    {609, kMemType, 254, kMemory, 609, nullptr, nullptr, nullptr, kMemory609, 0, 0},
    {613, kMemType, 254, kMemory, 613, nullptr, nullptr, nullptr, kMemory613, 0, 0},
    {606, kMemType, 254, kMemory, 606, nullptr, nullptr, nullptr, kMemory604, 0, 0},
    {608, kMemType, 254, kMemory, 608, nullptr, nullptr, nullptr, kMemory604, 0, 0},
    {612, kMemType, 254, kMemory, 612, nullptr, nullptr, nullptr, kMemory612, 0, 0},
    {365, kOneStep, 1, kSteps, 3, nullptr, nullptr, nullptr, kOneStepBackToTwo, 1, 1},
    {273, kOneStep, 1, kSteps, 4, nullptr, nullptr, nullptr, kOneStepBackToTwo, 1, 1},
    {0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

// Rows of {index, value, summary string}; the lookups stop at value 0. Several values share one
// index (7, 169, 800 and 801 all map to tray 25), and value 2 is the only one whose summary string
// differs from its value.
const TrayIndexRow kIndexRows[] = {
    {0, 2, 13445},      {1, 3, 3},          {2, 5, 5},          {3, 6, 6},          {25, 7, 7},
    {25, 169, 169},     {27, 4, 4},         {27, 618, 618},     {28, 8, 8},         {25, 800, 800},
    {25, 801, 801},     {29, 823, 823},     {4, 439, 439},      {5, 839, 839},      {6, 837, 837},
    {3, 865, 865},      {4, 866, 866},      {16, 13260, 13260}, {17, 13261, 13261}, {18, 13262, 13262},
    {19, 13263, 13263}, {14, 13738, 13738}, {15, 13663, 13663}, {14, 13254, 13254}, {15, 13255, 13255},
    {13, 13364, 13364}, {286, 13551, 13551}, {299, 13552, 13552}, {1, 13624, 13624}, {2, 13625, 13625},
    {3, 13626, 13626},  {4, 13627, 13627},  {0, 0, 0},
};

// No two tray values of the built-in trays stand for one tray that the rules could disable
// apart, so the pair table holds only its end row.
const WORD kPairs[][2] = {{0, 0}};

// Writes each pair until the zero field id; a null list writes nothing.
void WriteList(DriverContext* context, const TrayFieldValue* list) {
  for (; list && list->fieldId; ++list)
    WriteFieldRawById(context, static_cast<WORD>(list->fieldId), static_cast<DWORD>(list->value));
}

}  // namespace

const TrayOptionRow* TrayOptionTable() { return kOptionRows; }
const TrayIndexRow* TrayIndexTable() { return kIndexRows; }
// Pointer to the first {value, partner} row.
const WORD (*TrayPairTable())[2] { return kPairs; }

// One table serves every model.
const TrayOptionRow* FindTrayRow(WORD value, int) {
  // Value 0 is the table's end key, so it never matches a row.
  if (!value) return nullptr;
  for (const TrayOptionRow* r = kOptionRows; r->key; ++r)
    if (r->key == value) return r;
  return nullptr;
}

const TrayIndexRow* FindTrayIndexRow(WORD value) {
  if (!value) return nullptr;
  for (const TrayIndexRow* r = kIndexRows; r->value; ++r)
    if (r->value == value) return r;
  return nullptr;
}

int TrayIndexOfValue(WORD value) {
  const TrayIndexRow* r = FindTrayIndexRow(value);
  // A value that is not listed falls back to the first row's index, which is 0.
  return r ? r->index : kIndexRows[0].index;
}

WORD TrayFieldOf(int t, TrayField kind) {
  // Indexes past the per-tray fields (286 and 299 among the built-in rows) would land in
  // the fields that follow, the lock words among them: such trays have none.
  if (t < 0 || t >= kPerTrayFields) return 0;
  switch (kind) {
    case TrayField::Present: return static_cast<WORD>(fid::kdmTrayField0 + t);
    case TrayField::Orientation: return static_cast<WORD>(fid::kdmTrayOrient0 + t);
    case TrayField::Paper: return static_cast<WORD>(fid::kdmTray1Paper + t);
    // The media fields follow the 32 paper fields: tray 3's media field is kdmTray1Paper + 35.
    case TrayField::Media: return static_cast<WORD>(fid::kdmTray1Paper + kPerTrayFields + t);
    case TrayField::Lock: return static_cast<WORD>(fid::kdmTrayLock0 + t);
  }
  return 0;
}

bool IsTrayRowOn(DriverContext* context, const TrayOptionRow* row) {
  // A null row counts as off, so callers may pass FindTrayRow results without checking them; a
  // second field of 0 is not tested.
  if (!row) return false;
  if (ReadFieldRawById(context, row->fieldId) != static_cast<DWORD>(row->value)) return false;
  return !row->secondFieldId ||
         ReadFieldRawById(context, row->secondFieldId) == static_cast<DWORD>(row->secondValue);
}

bool IsTrayRowLocked(DriverContext* context, const TrayOptionRow* row) {
  // Locked only when the row has a lock and the lock's field holds exactly the lock value.
  return row && row->lock && ReadFieldRawById(context, row->lock->fieldId) == static_cast<DWORD>(row->lock->value);
}

namespace {

DWORD FlagsOf(const TrayOptionRow* row) {
  return (row->rebuildTrays ? TRAY_REBUILD : 0u) | (row->repaintList ? TRAY_REPAINT : 0u);
}

// Writes the on value, then the second field's on value if there is a second field, then the on
// list.
void SwitchOn(DriverContext* context, const TrayOptionRow* row) {
  WriteFieldRawById(context, row->fieldId, static_cast<DWORD>(row->value));
  if (row->secondFieldId) WriteFieldRawById(context, row->secondFieldId, static_cast<DWORD>(row->secondValue));
  WriteList(context, row->onList);
}

}  // namespace

// For each line that is on and has dependencies, none of which is on, switches on its first
// dependency. If that first dependency is row, the line just switched, the second one is taken
// instead, so the switched line is not turned straight back on. A line with an empty dependency
// list, or whose pick is not found, is left alone.
DWORD ApplyTrayDependencies(DriverContext* context, const TrayOptionRow* row) {
  DWORD flags = 0;
  for (const TrayOptionRow* r = kOptionRows; r->key; ++r) {
    if (!r->dependencies || !IsTrayRowOn(context, r)) continue;
    bool anyOn = false;
    for (const TrayDependency* d = r->dependencies; d->key; ++d)
      if (IsTrayRowOn(context, FindTrayRow(d->key, 0))) anyOn = true;
    if (anyOn || !r->dependencies[0].key) continue;
    const TrayOptionRow* first = FindTrayRow(r->dependencies[0].key, 0);
    const TrayOptionRow* pick = first;
    if (first == row && r->dependencies[1].key) pick = FindTrayRow(r->dependencies[1].key, 0);
    if (!pick) continue;
    SwitchOn(context, pick);
    flags |= FlagsOf(pick);
  }
  return flags;
}

DWORD SwitchTrayOptionLine(DriverContext* context, const TrayOptionRow* row) {
  // A null context or row, or a locked line, changes nothing and returns 0.
  if (!context || !row || IsTrayRowLocked(context, row)) return 0;
  if (!IsTrayRowOn(context, row)) {
    SwitchOn(context, row);
  } else {
    // Switching off writes 1 - value to the main field (0 for an on value of 1); the second field
    // changes only through the off list.
    WriteFieldRawById(context, row->fieldId, static_cast<DWORD>(1 - row->value));
    WriteList(context, row->offList);
  }
  return FlagsOf(row) | ApplyTrayDependencies(context, row);
}
