/*
 * Builds the four built-in summary lists (preset, status, version, lock) once and publishes them
 * through g_summaryEditLists. Status and version entries come from Named rows, whose field ids are
 * turned into item ids through the built-in field table. Preset and lock entries come from label
 * arrays, and each label's keyword is found by its range in kLabelFields. The lock list holds its
 * own labels followed by a copy of the whole status list. GetBuiltInSummaryList maps a control id
 * to one of the four lists and triggers the build on its first call.
 */
#include "modules/summary_lists.h"

#include <mutex>
#include <vector>

#include "context/control_ids.h"
#include "field_ids.h"
#include "fields/field_table.h"

namespace {

// Keywords named by field: the item id of the field, found in the built-in field table.
struct Named {
  // The UI string id shown as the entry's label.
  WORD label;
  WORD fieldA;  // 0 none; a value above 9000 and below 10000 is a raw keyword (minus 8000)
  WORD fieldB;
};
// Marks a keyword as raw so that ItemOf hands it back without a table search: Raw(1099) is 9099,
// and because ItemOf takes any id above 8000 and below 10000 as raw, it subtracts 8000 and yields
// 1099.
constexpr WORD Raw(WORD keyword) { return static_cast<WORD>(keyword + 8000); }

// The status summary rows in display order, 28 in all, a count that the lock list's static_assert
// depends on. Labels such as 244, 1114 and 1115 repeat, each time with a different field, so one
// label can show several values.
constexpr Named kStatus[] = {
    {240, 0, fid::kdmDstResolutionW}, {388, 0, fid::kdmSmoothing}, {241, 0, fid::kdmResBorder},
    {1101, fid::kdmCharBlack, 0}, {13182, Raw(1099), 0}, {242, 0, fid::kdmTTFont},
    {1105, fid::kdmImagePrint, 0}, {1106, fid::kdmColorProcess, 0},
    {1149, fid::kdmFuncSelectTonerSave, fid::kdmTonerSave}, {13041, fid::kdmQualityFuncTextBitmap, 0},
    {1202, 0, 0}, {1112, 0, 0}, {244, 0, fid::kdmDitherType}, {1114, 0, fid::kdmBrightness},
    {1115, 0, fid::kdmContrast}, {1121, 0, 0}, {1122, 0, 0}, {244, 0, fid::wdmDitherTypeText},
    {1114, 0, fid::wdmBrightnessText}, {1115, 0, fid::wdmContrastText}, {1123, 0, 0},
    {244, 0, fid::wdmDitherTypeLine}, {1114, 0, fid::wdmBrightnessLine}, {1115, 0, fid::wdmContrastLine},
    {1124, 0, 0}, {244, 0, fid::wdmDitherTypeImage}, {1114, 0, fid::wdmBrightnessImage},
    {1115, 0, fid::wdmContrastImage},
};
// The version summary rows, ten in all; a row with both fields 0 shows only its label.
constexpr Named kVersion[] = {
    {13331, 0, 0}, {13332, 0, fid::wdmDriverVersion}, {1202, 0, 0}, {13001, 0, 0}, {13002, 0, 0},
    {1202, 0, 0}, {1202, 0, 0}, {13333, 0, fid::kdmSystemVersion}, {13334, 0, fid::kdmEmulationVersion},
    {13335, 0, Raw(1534)},
};
// Preset summary labels in display order. Repeated labels such as 1021 and 1033 are told apart at
// display time by how many times the label has already passed its count test.
constexpr WORD kPresetLabels[] = {
    1001, 1002, 1004, 253, 1006, 1007, 1008, 1009, 1010, 1011, 1145, 1015, 1016, 1017, 1145, 254,
    1201, 1201, 1020, 255, 256, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031,
    1032, 1033, 13075, 1021, 1030, 1034, 1031, 1032, 1033, 13076, 1035, 1036, 1033, 258, 1037, 1038,
    1039, 1040, 1043, 1044, 1041, 1043, 1044, 1042, 1043, 1044, 1045, 1046, 1047, 1048, 1049, 1050,
    1051, 1052, 1053, 13077, 13163, 13164, 13167, 13166, 13179, 13168, 13169, 13170, 13173, 13171, 13172, 13178,
    13176, 13177, 13174, 13175, 257, 1054, 1055, 1056, 13040, 1057, 1058};
// Fixes the preset length at 91, so an edit that adds or drops a label fails to compile until this
// count is updated.
static_assert(sizeof(kPresetLabels) / sizeof(kPresetLabels[0]) == 91);
// Lock summary labels; the build appends the 28 status rows after these.
constexpr WORD kLockLabels[] = {
    1001, 1002, 13377, 13378, 13379, 13380, 13381, 13382, 13383, 13384, 13385, 1147, 1004, 13400, 13386, 13387,
    13396, 13391, 13392, 13397, 13388, 13393, 13389, 13394, 13398, 13401, 13390, 13395, 13399, 13402, 253, 13403,
    1009, 1010, 1011, 1145, 1015, 1016, 1017, 1145, 254, 1201, 1201, 1020, 255, 256, 1021, 1022,
    1023, 1024, 1025, 1027, 1028, 1029, 1030, 1031, 1032, 1033, 13405, 1021, 13406, 1030, 1034, 1031,
    1032, 1033, 1035, 1036, 1033, 258, 1037, 1038, 1039, 1040, 1043, 1044, 1041, 1043, 1044, 1042,
    1043, 1044, 1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053, 13405, 13163, 13164, 13167, 13166,
    13179, 13168, 13169, 13170, 13173, 13171, 13172, 13178, 13176, 13177, 13174, 13175, 257, 1054, 1055, 1056,
    13040, 1057, 1058, 1202, 13410, 13411, 13414, 13415, 13416, 13417, 13418, 13419, 13420, 13421, 13422, 13424,
    13425, 13426, 13427, 13439, 13441, 13619, 13442, 13443, 13449, 13450, 13451, 13452, 13453, 13454, 13455, 1202,
    13459, 13460, 13461};
// The 147 lock labels plus the 28 status rows give the lock list 175 entries; adding a row to
// kStatus or kLockLabels without changing this count stops the build.
static_assert(sizeof(kLockLabels) / sizeof(kLockLabels[0]) + 28 == 175);

// The keyword of a label of the preset and lock summaries: the field that the summary's
// condition tables test for the label (README: summary keywords). The value shown is that
// field's display text.
struct LabelField {
  // Inclusive label range: a label l matches when first <= l <= last.
  WORD first;
  WORD last;
  // A field id, not an item id; LabelKeyword turns it into an item id through ItemOf.
  WORD field;
};
// Scanned in order, and the first range that holds the label wins. Labels that lie in no range,
// such as 253 or 1202, get keyword 0 and show only their label.
constexpr LabelField kLabelFields[] = {
    {1001, 1001, fid::dmPaperSize},           {1002, 1002, fid::dmDefaultSource},
    {1004, 1004, fid::kdmMediaType},          {1006, 1008, fid::kdmScaleType},
    {1009, 1009, fid::dmOrientation},         {1010, 1011, fid::kdmFuncSelectCover},
    {1015, 1015, fid::kdmPrnMethod},          {1016, 1017, fid::kdmFuncSelectMark},
    {1020, 1020, fid::kdmFuncSelectNup},      {1021, 1036, fid::kdmFuncSelectWaterMark},
    {13075, 13076, fid::kdmFuncSelectWaterMark}, {1037, 1053, fid::kdmFuncSelectMargin},
    {13077, 13077, fid::kdmFuncSelectMargin}, {13163, 13179, fid::kdmFuncSelectCopyProtect},
    {1054, 1054, fid::kdmFuncSelectDuplex},   {1055, 1055, fid::kdmFuncSelectSort},
    {1056, 1056, fid::dmCopies},              {1057, 1057, fid::dmCollate},
    {1058, 1058, fid::kdmEmulation},          {1147, 1147, fid::kdmExtOutput2SeparationSheet},
    {13377, 13385, fid::kdmOutPaperSize},     {13386, 13403, fid::kdmPrnMethod},
    {13405, 13406, fid::kdmFuncSelectWaterMark}, {13410, 13461, fid::kdmLock000InfoBitDefault},
};

// Turns a field id into the item id stored for it in the field table. An id of 0 stays 0, and a
// raw keyword (above 8000 and below 10000) is returned minus 8000.
WORD ItemOf(const SettingFieldDef* fields, WORD id) {
  if (!id) return 0;
  if (id > 8000 && id < 10000) return static_cast<WORD>(id - 8000);
  // Linear search over the first 1989 entries of the field table; a null table or an id that is
  // not found yields 0.
  for (int i = 0; fields && i < 1989; ++i)
    if (fields[i].id == id) return fields[i].itemId;
  return 0;
}

// Keyword of a preset or lock label: label 1007 lies in the range {1006, 1008}, so it gets the
// item id of fid::kdmScaleType.
WORD LabelKeyword(const SettingFieldDef* fields, WORD label) {
  for (const LabelField& r : kLabelFields)
    if (label >= r.first && label <= r.last) return ItemOf(fields, r.field);
  return 0;
}

// Owns the built lists. The published SummaryList blocks point into the data of these four
// vectors, so the vectors must not change after the build or those pointers would be left invalid.
struct Lists {
  std::vector<SummaryEntry> entries[4];
  // Points at g_summaryEditLists; the build writes the four blocks there.
  SummaryList* lists;
};

// Returns the lists and builds them on the first call; call_once makes concurrent first calls wait
// for a single build.
const Lists& Built() {
  static Lists lists{{}, g_summaryEditLists};
  static std::once_flag once;
  std::call_once(once, [] {
    const SettingFieldDef* fields = GetBuiltInFields();
    std::vector<SummaryEntry> status;
    for (const Named& n : kStatus) status.push_back({n.label, ItemOf(fields, n.fieldA), ItemOf(fields, n.fieldB)});
    std::vector<SummaryEntry> version;
    for (const Named& n : kVersion) version.push_back({n.label, ItemOf(fields, n.fieldA), ItemOf(fields, n.fieldB)});
    std::vector<SummaryEntry> preset;
    for (WORD l : kPresetLabels) preset.push_back({l, 0, LabelKeyword(fields, l)});
    std::vector<SummaryEntry> lock;
    for (WORD l : kLockLabels) lock.push_back({l, 0, LabelKeyword(fields, l)});
    // Copies the status rows onto the end of the lock list. This must run before status is moved
    // into entries[1] below, or the copy would be taken from a moved-from vector.
    lock.insert(lock.end(), status.begin(), status.end());
    lists.entries[0] = std::move(preset);
    lists.entries[1] = std::move(status);
    lists.entries[2] = std::move(version);
    lists.entries[3] = std::move(lock);
    // Publishes each vector as a type-4 block, whose count is the vector's size (the lock list's
    // 175 fits a WORD) and whose entries point at its data. The index order 0 preset, 1 status, 2
    // version, 3 lock matches GetBuiltInSummaryList.
    for (int i = 0; i < 4; ++i) {
      lists.lists[i] = SummaryList{};
      lists.lists[i].type = 4;
      lists.lists[i].count = static_cast<WORD>(lists.entries[i].size());
      lists.lists[i].entries = lists.entries[i].data();
    }
  });
  return lists;
}

}  // namespace

// Starts as four empty type-4 blocks. Built() fills them, so they hold entries only after
// GetBuiltInSummaryList has run once.
SummaryList g_summaryEditLists[4] = {{4, {}, 0, {}, nullptr}, {4, {}, 0, {}, nullptr}, {4, {}, 0, {}, nullptr},
                                     {4, {}, 0, {}, nullptr}};

// Maps a summary control id to its built list, building the lists on the first call; any other id
// gets nullptr and does not trigger the build.
const SummaryList* GetBuiltInSummaryList(WORD controlId) {
  switch (controlId) {
    case kPresetSummaryEdit: return &Built().lists[0];
    case kStatusSummaryEdit: return &Built().lists[1];
    case kVersionSummary: return &Built().lists[2];
    case kLockStatusList: return &Built().lists[3];
    default: return nullptr;
  }
}
