// The typed extra data of a control.
#pragma once

#include "context/page_flags.h"

// The type words of the extra blocks the page code reads.
constexpr WORD kExtraSample = 1;          // the words of a sample picture
constexpr WORD kExtraSlider = 3;          // a slider's steps and picture
constexpr WORD kExtraComboShow = 4;       // a combo's show data; an edit with it is filled by a module
constexpr WORD kExtraHoldSteps = 5;       // a press-and-hold button's steps
constexpr WORD kExtraTabGroup = 6;        // a tab control's groups
constexpr WORD kExtraPreview = 8;         // the preview picture's item words
constexpr WORD kExtraTwoPartCaption = 9;  // a caption in two parts

// The typed extra block of a control when its type word is `type`, else null.
const void* GetControlExtraData(const ControlRecord* control, WORD type);
