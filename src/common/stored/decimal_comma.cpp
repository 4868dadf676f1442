/*
 * Tells from the stored language id whether decimals take a comma: ids 2 to 15 do, while any other
 * id or a null context does not.
 */
#include "stored/decimal_comma.h"

#include <cstdio>

#include "base/ui_string_completion.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/wide_to_ansi.h"
#include "model/model_parse.h"
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "win/kernel.h"

BOOL UsesDecimalComma(DriverContext* context) {
  if (!context) return FALSE;
  const DWORD id = ReadFieldRawById(context, fid::kdmLanguageID);
  return id >= 2 && id <= 15 ? TRUE : FALSE;
}
