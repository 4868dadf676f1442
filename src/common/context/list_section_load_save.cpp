/*
 * Loads or saves one named section of a settings file. The section name is put temporarily where
 * the settings code reads the printer name, LoadSettingsFile or SaveSettingsFile is called, and
 * the saved name is copied back. The load and save entry points differ only in the direction they
 * pass to the shared helper.
 */
#include "context/list_section_load_save.h"

#include <cstdio>

#include "base/driver_context.h"
#include "base/wide_text.h"
#include "context/settings_load_save.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/languages.h"
#include "stored/custom_media_guard.h"
#include "stored/list_sections.h"

namespace {

constexpr int kNameChars = 261;

int TransferListSection(DriverContext* context, const WCHAR* file, const WCHAR* section, DWORD flags, bool load) {
  if (!context || !context->work || !file || !file[0] || !section || !section[0]) return 0;
  WCHAR saved[kNameChars];
  CopyWide(saved, kNameChars, context->work->printerName);
  CopyWide(context->work->printerName, kNameChars, section);
  const int result = load ? LoadSettingsFile(context->hPrinter, file, flags, context)
                          : SaveSettingsFile(context->hPrinter, file, flags, context);
  // Restored whatever the call returned, so later work on the context sees the real printer name
  // again.
  CopyWide(context->work->printerName, kNameChars, saved);
  return result;
}

}  // namespace

int LoadListSection(DriverContext* context, const WCHAR* file, const WCHAR* section, DWORD flags) {
  return TransferListSection(context, file, section, flags, true);
}

int SaveListSection(DriverContext* context, const WCHAR* file, const WCHAR* section, DWORD flags) {
  return TransferListSection(context, file, section, flags, false);
}
