// Loading and saving settings files.
#include "stored/custom_media_guard.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "base/driver_context.h"
#include "base/file_names.h"
#include "base/memory.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/staged_file.h"
#include "base/wide_text.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/languages.h"
#include "fields/product_record.h"
#include "fields/wide_to_ansi.h"
#include "model/driver_locks.h"
#include "model/free_size_entries.h"
#include "model/module_dispatch.h"
#include "model/option_lookup.h"
#include "model/paper_map_rows.h"
#include "stored/devmode_version_tag.h"
#include "stored/field_value_or_string.h"
#include "stored/free_size_list.h"
#include "stored/job_control_events.h"
#include "stored/merge_flags.h"
#include "stored/paper_map.h"
#include "stored/paths_and_names.h"
#include "stored/prn_section.h"
#include "stored/quality_list.h"
#include "stored/section_transfer.h"
#include "stored/setting_file_checks.h"
#include "stored/settings_file.h"
#include "stored/stamp_list.h"
#include "win/devmode.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/profile.h"

namespace {

// The custom-media substitution of a running save, per context.
struct MediaRow {
  // The field's raw value as read at protect time; it is written back only when replaced is 1.
  DWORD saved;
  // 1 when saved was a custom media id (1025-1040) and the field was overwritten with replacement.
  DWORD replaced;
  WORD fieldId;
  // The value written in place of a custom media id while the save runs.
  DWORD replacement;
};
constexpr int kMediaRows = 7;
// The template copied into each context's block; saved and replaced start at zero and are filled
// by ProtectCustomMediaValues.
constexpr MediaRow kMediaRowTable[kMediaRows] = {
    {0, 0, 29, 1}, {0, 0, 54, 1}, {0, 0, 404, 1}, {0, 0, 405, 1}, {0, 0, 406, 1}, {0, 0, 407, 1}, {0, 0, 409, 1},
};
// A function-local static, made on first use, that serializes every access to the block map across
// threads.
std::mutex& MediaGuard() {
  static std::mutex guard;
  return guard;
}
// Maps a context to its row block from protect until restore, so each context has at most one
// block.
std::unordered_map<const DriverContext*, MediaRow*>& MediaBlocks() {
  static std::unordered_map<const DriverContext*, MediaRow*> blocks;
  return blocks;
}

}  // namespace

int ProtectCustomMediaValues(DriverContext* context) {
  if (!context) return 0;
  auto* rows = static_cast<MediaRow*>(AllocMem(sizeof kMediaRowTable));
  if (!rows) return 0;
  std::memcpy(rows, kMediaRowTable, sizeof kMediaRowTable);
  // The block is kept for the context before any value is replaced: a context whose values
  // were replaced always finds them again.
  {
    std::lock_guard<std::mutex> guard(MediaGuard());
    try {
      // operator[] may allocate and throw; a block the context still holds from an earlier protect
      // is freed and replaced.
      MediaRow*& slot = MediaBlocks()[context];
      FreeMem(slot);
      slot = rows;
    } catch (...) {
      FreeMem(rows);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
  }
  for (int i = 0; i < kMediaRows; ++i) {
    MediaRow& row = rows[i];
    row.saved = ReadFieldRawById(context, row.fieldId);
    // For example, a saved 1030 is in range, so the field becomes 1 and replaced is 1; a saved
    // 1024 or 1041 is left as it is.
    row.replaced = row.saved >= 1025 && row.saved <= 1040 ? 1 : 0;
    if (row.replaced) SetFieldValueById(context, row.fieldId, row.replacement);
  }
  return 1;
}

void RestoreCustomMediaValues(DriverContext* context) {
  MediaRow* rows = nullptr;
  {
    std::lock_guard<std::mutex> guard(MediaGuard());
    auto found = MediaBlocks().find(context);
    // There is no block when nothing was protected for this context or it was already restored.
    if (found == MediaBlocks().end()) return;
    rows = found->second;
    // The entry is erased under the lock, so each block is restored and freed once; the field
    // writes then run outside the lock.
    MediaBlocks().erase(found);
  }
  for (int i = 0; i < kMediaRows; ++i)
    if (rows[i].replaced) SetFieldValueById(context, rows[i].fieldId, rows[i].saved);
  FreeMem(rows);
}
