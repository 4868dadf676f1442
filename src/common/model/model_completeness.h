// What a model description must hold before the driver can use it for a printer: its
// options, its paper sizes and the commands that start a job. A file that parses but lacks
// one of them (random bytes read as comments, a file cut short, one edited by hand) is
// refused where a printer's image is loaded, so that no sheet, answer or job is made from
// an empty model.
#pragma once

#include "model/model_image.h"

enum class ModelGap {
  None,
  NoOptions,      // not one *OpenUI block
  NoPapers,       // the paper size (feature 8) is no PickPage option with papers
  NoJobCommands,  // no *CommandGroup: JobStart
};

// The first thing the image lacks, in the order above; NoOptions for a null image.
ModelGap FindModelGap(const ModelImage* image);

// The gap in words, for a message that names the file ("has no options (*OpenUI blocks)").
const char* ModelGapWords(ModelGap gap);
