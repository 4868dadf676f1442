// The ids of the controls that the code tells apart (the control rows' own ids; a few stand
// on more than one page, as the preview picture does). One name per control; the pages a
// control stands on follow its name where the name alone does not say.
#pragma once

#include "win/types.h"

// The preset page and the paper page.
constexpr WORD kPresetIconList = 2001;  // the preset page's; the maintenance page's is kMaintenanceList
constexpr WORD kPresetMaintenanceButton = 2002;
constexpr WORD kPresetChangeButton = 2003;
constexpr WORD kPresetDefaultButton = 2034;
constexpr WORD kPresetUtilityButton = 3010;
constexpr WORD kPaperSourceCombo = 2007;  // preset and paper pages
constexpr WORD kPaperSizeCombo = 2017;    // preset and paper pages
constexpr WORD kPresetPrintSizeCombo = 2023;
constexpr WORD kPrintSizeCombo = 2053;  // the paper page's
constexpr WORD kPresetOutputCombo = 2011;
constexpr WORD kPaperOutputCombo = 2066;
constexpr WORD kScaleTypeCombo = 2070;
constexpr WORD kPreviewPicture = 2039;
constexpr WORD kTrayPicture = 2067;
constexpr WORD kTrayPictureRight = 3203;  // measured from its right edge

// The maintenance page and the pages that save or name a preset.
constexpr WORD kMaintenanceList = 2139;
constexpr WORD kPresetDeleteButton = 2140;
constexpr WORD kPresetRefreshButton = 2141;
constexpr WORD kPresetLoadButton = 2142;
constexpr WORD kPresetMoveBackButton = 2143;
constexpr WORD kPresetMoveNextButton = 2144;
constexpr WORD kPresetNameEdit = 2145;
constexpr WORD kPresetCommentEdit = 2146;
constexpr WORD kPresetSaveButton = 2705;
constexpr WORD kSavePresetNameEdit = 2452;
constexpr WORD kEditPageNameEdit = 2389;  // the edit page's preset name

// The edit page: stamps and n-up.
constexpr WORD kStampCheck = 2088;
constexpr WORD kStampCombo = 2089;
constexpr WORD kStampEditButton = 2090;
constexpr WORD kCharStampButton = 2091;
constexpr WORD kImageStampButton = 2092;
constexpr WORD kEditPageDefaultButton = 2093;
constexpr WORD kStampDeleteButton = 2406;
constexpr WORD kOverlayButton = 2407;
constexpr WORD kEditNupCombo = 2083;

// The stamp pages: character, image, overlay, margin and copy guard.
constexpr WORD kCharStampNameEdit = 2310;
constexpr WORD kCharStampTextEdit = 2312;
constexpr WORD kCharStampFontCombo = 2314;
constexpr WORD kCharStampDefaultButton = 2330;
constexpr WORD kImageStampNameEdit = 2339;
constexpr WORD kImageStampFileEdit = 2341;
constexpr WORD kCharStampTwoPlaneChoice = 2878;
constexpr WORD kImageStampTwoPlaneChoice = 2879;
constexpr WORD kOverlayNameEdit = 2584;
constexpr WORD kOverlayFileEdit = 2586;
constexpr WORD kMarginDefaultButton = 2357;
constexpr WORD kMarginUnitButton = 2505;
constexpr WORD kMarginFontCombo = 2647;
constexpr WORD kMarginUnitAnchor = 2664;
constexpr WORD kMarginLayoutAnchor = 3199;
constexpr WORD kCopyGuardSwatch = 2931;
constexpr WORD kCopyGuardPattern = 2943;
constexpr WORD kCopyGuardFontCombo = 2948;
constexpr WORD kCopyGuardDefaultButton = 2973;

// The finishing page.
constexpr WORD kFinishDefaultButton = 2107;

// The quality pages, the user-quality pages and the colour profile pages.
constexpr WORD kUseUserQualityCheck = 2133;
constexpr WORD kUserQualityList = 2134;
constexpr WORD kUserQualityEntryButton = 2136;
constexpr WORD kBalancePicture = 2249;
constexpr WORD kColorMatchingCombo = 2256;    // user-quality and matching pages
constexpr WORD kRenderingIntentCombo = 2574;  // user-quality and matching pages
constexpr WORD kUserQualityNameEdit = 2281;
constexpr WORD kUserQualityModeCombo = 2632;
constexpr WORD kSaveUserQualityNameEdit = 2455;
constexpr WORD kProfileNameEdit = 2823;  // add and change profile pages
constexpr WORD kProfileFileEdit = 2825;
constexpr WORD kProfileBrowseButton = 2826;
constexpr WORD kDensityTypeCombo = 3029;
constexpr WORD kDensitySample = 3039;

// The init page.
constexpr WORD kInitHookButton = 2112;  // runs the modules' item hook BIF_STATUS_QUERY
constexpr WORD kInitPrintAreaCombo = 2152;
constexpr WORD kInitOptionGroup = 2159;
constexpr WORD kInitBidiQueryButton = 2160;
constexpr WORD kInitJobControlButton = 2570;
constexpr WORD kInitPaperFamilyCheck = 2877;  // its text names the letter or the A4 family
// Tray labels of the init page (by the tray they name).
constexpr WORD kInitTray0Label = 2410;
constexpr WORD kInitTray28Label = 2411;
constexpr WORD kInitTray1Label = 2412;
constexpr WORD kInitTray2Label = 2413;
constexpr WORD kInitTray27Label = 2540;

// The options page.
constexpr WORD kOptionList = 2164;
constexpr WORD kTrayViewList = 2166;
constexpr WORD kTrayPaperChoice = 2168;
constexpr WORD kTrayMediaChoice = 2170;
constexpr WORD kTrayFeedFirst = 2173;
constexpr WORD kTrayFeedSecond = 2175;
constexpr WORD kTrayRebuildButton = 2176;
constexpr WORD kTrayLockCheck = 2551;

// The print-post page: the edits of its trays 1 to 9 are every other id from the first.
constexpr WORD kPrintPostFirstTrayEdit = 2193;
constexpr WORD kPrintPostLastTrayEdit = 2209;

// The free-size input page's inch sizes: the edits and spins of the length, then of the width.
inline constexpr WORD kInchLengthEdits[] = {2682, 2683, 2684};
inline constexpr WORD kInchLengthSpins[] = {2685, 2686, 2687};
inline constexpr WORD kInchWidthEdits[] = {2689, 2690, 2691};
inline constexpr WORD kInchWidthSpins[] = {2692, 2693, 2694};

// The free-size page.
constexpr WORD kFreeSizeTrayCombo = 2217;
constexpr WORD kFreeSizeDefaultButton = 2227;
constexpr WORD kFreeSizeList = 2364;

// The print-type page and the pages that ask for a password, a key or a limit.
constexpr WORD kUserIdEdit = 2241;  // init and print-type pages
constexpr WORD kPrintTypeMergeEdit = 2243;
constexpr WORD kPrintTypeOwnerEdit = 2423;
constexpr WORD kPrintTypeDocumentEdit = 2532;
// The password edits of the print methods 1, 3 (stored), 9 and 10 (the one every other method
// uses too), and the document-name edits of the methods 8, 9 and 10.
constexpr WORD kJobPasswordEdit = 2245;
constexpr WORD kStoredPasswordEdit = 2533;
constexpr WORD kMethod9PasswordEdit = 3060;
constexpr WORD kMethod10PasswordEdit = 3108;
constexpr WORD kMethod8DocumentEdit = 3058;
constexpr WORD kMethod9DocumentEdit = 3059;
constexpr WORD kMethod10DocumentEdit = 3107;
constexpr WORD kPasswordReentryEdit = 2527;
constexpr WORD kNetworkKeyEdit = 2988;
constexpr WORD kPasswordCheckEdit = 2996;
constexpr WORD kNetworkKeyCheckEdit = 2999;
constexpr WORD kAuthUserEdit = 3003;
constexpr WORD kAuthPasswordEdit = 3006;
constexpr WORD kDiskLimitEdit = 3110;

// The font pages (font and user font).
constexpr WORD kPrinterFontList = 2384;
constexpr WORD kTrueTypeFontList = 2385;
constexpr WORD kFontRestoreButton = 2386;
constexpr WORD kFaceNameLabel = 2383;          // the font page's
constexpr WORD kUserFontFaceNameLabel = 2291;  // the user font page's

// The chapter and cover-mark pages.
constexpr WORD kChapterCheck = 2726;
constexpr WORD kChapterTrayCombo = 2771;  // cover-mark and chapter pages
constexpr WORD kChapterPageEdit = 2776;
constexpr WORD kChapterList = 2800;
constexpr WORD kChapterDeleteButton = 2802;
constexpr WORD kCoverMarkList = 2813;

// The setting-lock page.
constexpr WORD kLockTrayText = 3142;
constexpr WORD kLockPrintTypeText = 3144;
constexpr WORD kLockMediaText = 3146;
constexpr WORD kLockResolutionCheck = 3147;
constexpr WORD kLockNupText = 3150;
constexpr WORD kLockAllNupCheck = 3151;
constexpr WORD kLockColourText = 3154;
constexpr WORD kLockDefaultButton = 3158;

// The file page's buttons and the middle-files page (the system file dialog's own controls
// keep the system's names: edt1, lst2, cmb1).
constexpr WORD kFileSaveButton = 5001;
constexpr WORD kFileLoadButton = 5002;
constexpr WORD kFileDeleteButton = 5003;
constexpr WORD kMiddleFilesTempButton = 2887;
constexpr WORD kMiddleFilesAllPrintersCheck = 2897;

// The summary edits of the maintenance, status, second version and lock-status pages.
constexpr WORD kPresetSummaryEdit = 2148;
constexpr WORD kStatusSummaryEdit = 2248;
constexpr WORD kVersionSummary = 3086;
constexpr WORD kLockStatusList = 3164;
// The hidden-function labels of the two version pages.
constexpr WORD kHiddenFunctionLabel = 2361;
constexpr WORD kHiddenFunctionLabel2 = 3085;
