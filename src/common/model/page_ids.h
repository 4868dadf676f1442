// The ids of the pages the code tells apart (the page table's own ids).
#pragma once

#include "win/types.h"

// The ids fall in two ranges, 1001-1065 and 4001-4032; numbers inside a range that are not listed
// have no name in this header.
constexpr WORD kPresetPage = 1001;
// Being constexpr at namespace scope, each constant is a compile-time WORD in every file that
// includes this header, with no definition needed elsewhere.
constexpr WORD kPaperPage = 1002;
constexpr WORD kEditPage = 1003;
constexpr WORD kFinishPage = 1004;
constexpr WORD kQualityPage = 1006;
constexpr WORD kMaintenancePage = 1007;
constexpr WORD kFontPage = 1009;
constexpr WORD kInitPage = 1010;
constexpr WORD kOptionPage = 1011;
constexpr WORD kUnitPage = 1013;
constexpr WORD kPrintPostPage = 1015;
constexpr WORD kFreeSizePage = 1017;
constexpr WORD kPrintTypePage = 1019;
constexpr WORD kStatusPage = 1020;
constexpr WORD kUserQualityPage = 1021;
constexpr WORD kCharStampPage = 1022;
constexpr WORD kImageStampPage = 1023;
constexpr WORD kMarginPage = 1024;
constexpr WORD kVersionPage = 1025;
constexpr WORD kUserCodePage = 1027;
constexpr WORD kUserCodeConfirmPage = 1028;
constexpr WORD kUserOthersPage = 1029;
constexpr WORD kSavePresetPage = 1032;
constexpr WORD kSaveUserPage = 1033;
constexpr WORD kOverlayPage = 1037;
constexpr WORD kUserBalancePage = 1038;
constexpr WORD kFreeSizeInputPage = 1041;
constexpr WORD kCoverMarkPage = 1042;
constexpr WORD kChapterPage = 1044;
constexpr WORD kHiddenFunctionPage = 1065;
// The second range begins here; its ids sit well apart from the first range.
constexpr WORD kFileOpenPage = 4001;
constexpr WORD kFilePage = 4003;
constexpr WORD kUserFontPage = 4004;
constexpr WORD kPasswordInputPage = 4005;
constexpr WORD kFileSavePage = 4009;
constexpr WORD kMatchingPage = 4010;
constexpr WORD kAddProfilePage = 4011;
constexpr WORD kChangeProfilePage = 4012;
constexpr WORD kMiddleFilesPage = 4015;
constexpr WORD kCopyGuardPage = 4017;
constexpr WORD kAdvancedPage = 4019;
constexpr WORD kPasswordCheckPage = 4020;
constexpr WORD kNetworkKeyCheckPage = 4021;
constexpr WORD kAuthenticationPage = 4022;
constexpr WORD kDensityPage = 4024;
// A different id from kVersionPage (1025), so a test against one of them never matches the other.
constexpr WORD kVersion2Page = 4027;
constexpr WORD kDiskLimitPage = 4029;
constexpr WORD kLockPage = 4031;
constexpr WORD kLockStatusPage = 4032;
