/*
 * Checks a compiled model image in a fixed order (any option, then a paper-size option of PickPage
 * type with values, then a JobStart command group) and reports the first gap it finds.
 * ModelGapWords turns that gap into text for a message.
 */
#include "model/model_completeness.h"

#include "model/model_parse.h"
#include "model/option_lookup.h"

namespace {

constexpr WORD kPaperSizeFeature = 8;

}  // namespace

ModelGap FindModelGap(const ModelImage* image) {
  if (!image || !FirstModelOption(image)) return ModelGap::NoOptions;
  // Feature 8 maps to header slot 8 (the slot mapping leaves features 1-696 as they are), so the
  // paper option's offset is read at byte 36 + 4 * 8 = 68.
  const ImageRef paper = HeaderRef(image, kHdrSlots + 4 * kImageSlotOfFeature(kPaperSizeFeature));
  if (!paper || (OptionRawType(paper) & kTypeMask) != kTypePickPage || !OptionValues(paper))
    return ModelGap::NoPapers;
  if (!HeaderRef(image, kHdrCommandGroups + 4 * kGroupJobStart)) return ModelGap::NoJobCommands;
  return ModelGap::None;
}

const char* ModelGapWords(ModelGap gap) {
  switch (gap) {
    case ModelGap::None:
      return "holds what the driver needs";
    case ModelGap::NoOptions:
      return "has no options (no *OpenUI blocks)";
    case ModelGap::NoPapers:
      return "has no paper sizes (no *OpenUI PickPage option of the paper size with papers)";
    case ModelGap::NoJobCommands:
      return "has no commands that start a job (no *CommandGroup: JobStart)";
  }
  return "";
}
