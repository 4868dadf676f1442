// The rows of the paper map, which gives the paper ids that stand for the free
// (user-defined) paper sizes in every paper list.
#pragma once

#include "win/types.h"

struct DriverContext;

// Rows of the paper map: list indexes 0-9 are the free sizes (paper ids 384-393), index 10
// is paper id 256 (the public device-mode's user size) and index 11 paper id 448.
constexpr int kPaperMapRows = 12;
constexpr int kNoFreeSizeIndex = -1;
