/*
 * Expands a leading "<OS>" or "<OSDRIVE>" mark of a stored merge path against the Windows folder,
 * and copies any other path unchanged.
 */
#include "modules/merge_folder.h"

#include "base/wide_text.h"
#include "modules/module_text.h"

void ResolveMergeFolder(const WCHAR* stored, const WCHAR* windows, WCHAR* out, std::size_t chars) {
  if (!out || chars == 0) return;
  out[0] = 0;
  if (!stored) return;
  const struct {
    const WCHAR* mark;
    std::size_t length;
    bool drive;
  } marks[] = {{u"<OSDRIVE>", 9, true}, {u"<OS>", 4, false}};
  for (const auto& m : marks) {
    bool match = true;
    // The comparison stops at the first mismatch, so a stored path shorter than the mark ends at
    // its terminator.
    for (std::size_t i = 0; i < m.length && match; ++i) match = stored[i] == m.mark[i];
    if (!match) continue;
    WCHAR base[MAX_PATH] = {};
    CopyWide(base, MAX_PATH, windows ? windows : u"");
    // "C:\Windows" becomes "C:"; a folder without a drive letter is used whole.
    if (m.drive && base[0] && base[1] == u':') base[2] = 0;
    JoinWide(out, chars, base, stored + m.length);
    return;
  }
  CopyWide(out, chars, stored);
}
