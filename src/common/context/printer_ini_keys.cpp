// The per-printer install keys: one table of key names with the kind that says where each
// key's value comes from, copied into the printer's section of the per-printer INI.
#include <cstring>

#include "base/driver_context.h"
#include "base/paths_and_names.h"
#include "base/printer_data.h"
#include "base/system_checks.h"
#include "field_ids.h"
#include "stored/device_settings.h"
#include "stored/paths_and_names.h"
#include "stored/printer_data.h"
#include "fields/printer_data.h"

namespace {

struct PrinterIniKey {
  const WCHAR* name;
  int kind;  // 0 from the second model INI, 1 and 3/4 the caller's value, 2 the refresh mark
};

constexpr PrinterIniKey kPrinterIniKeyTable[] = {
    {u"MergeKey", 0},
    {u"MergeSubKey", 0},
    {u"MergeFilePath", 0},
    {u"MergeFileName", 0},
    {u"DrvDefJobMergeFileName", 0},
    {u"DrvDefJobMergeFileExt", 0},
    {u"DrvDefJobMergePath", 0},
    {u"APIJobMergeFileName", 0},
    {u"APIJobMergePath", 0},
    {u"APIUseFlag", 0},
    {u"DriverJobMergeFileName", 0},
    {u"DriverJobMergePath", 0},
    {u"SAVEPrnMethod", 0},
    {u"SAVEACT_FILEMERGEPRINT", 0},
    {u"APIAPLName", 0},
    {u"APIAPLInfo", 0},
    {u"DefaultKst", 1},
    {u"PresetRefresh", 2},
    {u"DefaultKst", 3},
    {u"BatchInstKst", 3},
    {u"BatchInstKst", 4},
    {u"DrvDefPreviewPath", 0},
};
static_assert(sizeof kPrinterIniKeyTable / sizeof kPrinterIniKeyTable[0] == 22, "22 per-printer install keys");

}  // namespace
