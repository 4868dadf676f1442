// The words a dialog template of the UI module shows: its caption, and for each control the
// text a person reads as its name (the settings tree names pages and controls by them).
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

struct TemplateControlWords {
  DWORD id = 0;
  std::u16string words;  // the control's own caption, or the caption of the label before it
};

struct TemplateWords {
  std::u16string caption;
  std::vector<TemplateControlWords> controls;
};

// Reads dialog template `dialogId` (DLGTEMPLATE or DLGTEMPLATEEX) of `module`, bounded by
// the resource's size. A control without a caption of its own takes the caption of a label
// (a static ending in ':', the colon dropped) right before it; one with neither has no words.
// False when the module has no such template or the template ends early.
[[nodiscard]] bool ReadTemplateWords(HMODULE module, WORD dialogId, TemplateWords* out);
