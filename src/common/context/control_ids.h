// The ids of the controls that the code tells apart (the control rows' own ids; a few stand
// on more than one page, as the preview picture does).
#pragma once

#include "win/types.h"

constexpr WORD kPresetIconList = 2001;  // the preset page's; the maintenance page's is kMaintenanceList
constexpr WORD kPreviewPicture = 2039;
constexpr WORD kTrayPicture = 2067;
constexpr WORD kTrayPictureRight = 3203;  // measured from its right edge
constexpr WORD kStampCheck = 2088;
constexpr WORD kStampCombo = 2089;
constexpr WORD kStampDeleteButton = 2406;
constexpr WORD kOverlayButton = 2407;
constexpr WORD kMaintenanceList = 2139;
constexpr WORD kPresetDeleteButton = 2140;
constexpr WORD kPresetLoadButton = 2142;
constexpr WORD kPresetMoveBackButton = 2143;
constexpr WORD kPresetMoveNextButton = 2144;
constexpr WORD kPresetNameEdit = 2145;
constexpr WORD kOptionList = 2164;
constexpr WORD kTrayPaperChoice = 2168;
constexpr WORD kTrayMediaChoice = 2170;
constexpr WORD kTrayFeedFirst = 2173;
constexpr WORD kTrayFeedSecond = 2175;
constexpr WORD kBalancePicture = 2249;
constexpr WORD kColorMatchingCombo = 2256;
constexpr WORD kPrinterFontList = 2384;
constexpr WORD kChapterList = 2800;
constexpr WORD kNetworkKeyEdit = 2988;
// The summary edits of the maintenance, status, second version and lock-status pages.
constexpr WORD kPresetSummaryEdit = 2148;
constexpr WORD kStatusSummaryEdit = 2248;
constexpr WORD kVersionSummary = 3086;
constexpr WORD kLockStatusList = 3164;
// The hidden-function labels of the two version pages.
constexpr WORD kHiddenFunctionLabel = 2361;
constexpr WORD kHiddenFunctionLabel2 = 3085;
