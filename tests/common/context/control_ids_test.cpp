// Each named control id is a control row of the page and kind the name means.
#include <gtest/gtest.h>

#include "base/page_records.h"
#include "context/control_ids.h"
#include "model/page_ids.h"

namespace {

// Finds a control by scanning the built-in page table: the outer loop skips every record whose
// pageId differs, and the inner loop walks that page's controls. The first record that holds a
// matching controlId wins. The result points straight into the table's own storage, so the table
// keeps ownership of it.
const ControlRecord* BuiltInControl(WORD pageId, WORD controlId) {
  const PageTable* table = GetBuiltInPageTable();
  for (int i = 0; i < table->count; ++i) {
    const PageRecord& page = table->records[i];
    // A matching page without the control does not end the search: the outer loop goes on, so a
    // later record with the same pageId is scanned too.
    if (page.pageId != pageId) continue;
    for (int c = 0; c < page.controlCount; ++c)
      if (page.controls[c].controlId == controlId) return &page.controls[c];
  }
  // Null comes back when no record of that pageId holds the control. That includes an empty table,
  // whose count of 0 skips both loops.
  return nullptr;
}

// Every row pairs a control id with a page and the kind the built-in table must give it. One id
// may appear on several pages (kPreviewPicture is on both the paper and image-stamp pages), and
// each page is checked as its own row, so the control has to exist on each of them.
TEST(ControlIds, EachNameIsAControlOfItsPageAndKind) {
  // Written as a bare page number, because no named page constant is used for it here; its rows
  // below test the three file buttons on it.
  constexpr WORD kFileButtonsPage = 4002;  // the file page with the save, load and delete buttons
  // The row's id is looked up on its page, and its kind is compared with ControlRecord::kind.
  // Kinds are bare numbers matched exactly.
  const struct {
    WORD id;
    WORD page;
    WORD kind;
  } kCases[] = {
      {kPresetIconList, kPresetPage, 50},
      {kPreviewPicture, kPaperPage, 2},
      {kPreviewPicture, kImageStampPage, 2},
      {kTrayPicture, kPaperPage, 2},
      {kTrayPictureRight, kInitPage, 2},
      {kStampCheck, kEditPage, 22},
      {kStampCombo, kEditPage, 48},
      {kStampDeleteButton, kEditPage, 21},
      {kOverlayButton, kEditPage, 21},
      {kMaintenanceList, kMaintenancePage, 50},
      {kPresetDeleteButton, kMaintenancePage, 21},
      {kPresetLoadButton, kMaintenancePage, 21},
      {kPresetMoveBackButton, kMaintenancePage, 21},
      {kPresetMoveNextButton, kMaintenancePage, 21},
      {kPresetNameEdit, kMaintenancePage, 61},
      {kPresetSummaryEdit, kMaintenancePage, 61},
      {kOptionList, kOptionPage, 47},
      {kTrayPaperChoice, kOptionPage, 48},
      {kTrayMediaChoice, kOptionPage, 48},
      {kTrayFeedFirst, kOptionPage, 41},
      {kTrayFeedSecond, kOptionPage, 41},
      {kBalancePicture, kUserBalancePage, 2},
      {kColorMatchingCombo, kUserQualityPage, 48},
      {kColorMatchingCombo, kMatchingPage, 48},
      {kPrinterFontList, kFontPage, 47},
      {kPrinterFontList, kUserFontPage, 47},
      {kChapterList, kChapterPage, 47},
      {kNetworkKeyEdit, kAdvancedPage, 61},
      {kStatusSummaryEdit, kStatusPage, 61},
      {kVersionSummary, kVersion2Page, 61},
      {kLockStatusList, kLockStatusPage, 61},
      {kHiddenFunctionLabel, kVersionPage, 1},
      {kHiddenFunctionLabel2, kVersion2Page, 1},
      {kPresetMaintenanceButton, kPresetPage, 21},
      {kPresetChangeButton, kPresetPage, 21},
      {kPresetDefaultButton, kPresetPage, 21},
      {kPresetUtilityButton, kPresetPage, 21},
      {kPaperSourceCombo, kPresetPage, 48},
      {kPaperSourceCombo, kPaperPage, 48},
      {kPaperSizeCombo, kPresetPage, 48},
      {kPaperSizeCombo, kPaperPage, 48},
      {kPresetPrintSizeCombo, kPresetPage, 48},
      {kPrintSizeCombo, kPaperPage, 48},
      {kPresetOutputCombo, kPresetPage, 48},
      {kPaperOutputCombo, kPaperPage, 48},
      {kScaleTypeCombo, kPaperPage, 48},
      {kPresetRefreshButton, kMaintenancePage, 21},
      {kPresetCommentEdit, kMaintenancePage, 61},
      {kPresetSaveButton, kMaintenancePage, 21},
      {kSavePresetNameEdit, kSavePresetPage, 61},
      {kEditPageNameEdit, kEditPage, 61},
      {kStampEditButton, kEditPage, 21},
      {kCharStampButton, kEditPage, 21},
      {kImageStampButton, kEditPage, 21},
      {kEditPageDefaultButton, kEditPage, 21},
      {kEditNupCombo, kEditPage, 48},
      {kCharStampNameEdit, kCharStampPage, 61},
      {kCharStampTextEdit, kCharStampPage, 61},
      {kCharStampFontCombo, kCharStampPage, 48},
      {kCharStampDefaultButton, kCharStampPage, 21},
      {kImageStampNameEdit, kImageStampPage, 61},
      {kImageStampFileEdit, kImageStampPage, 61},
      {kOverlayNameEdit, kOverlayPage, 61},
      {kOverlayFileEdit, kOverlayPage, 61},
      {kMarginDefaultButton, kMarginPage, 21},
      {kMarginUnitButton, kMarginPage, 21},
      {kMarginFontCombo, kMarginPage, 48},
      {kMarginUnitAnchor, kMarginPage, 1},
      {kMarginLayoutAnchor, kMarginPage, 1},
      {kCopyGuardSwatch, kCopyGuardPage, 2},
      {kCopyGuardPattern, kCopyGuardPage, 2},
      {kCopyGuardFontCombo, kCopyGuardPage, 48},
      {kCopyGuardDefaultButton, kCopyGuardPage, 21},
      {kFinishDefaultButton, kFinishPage, 21},
      {kUseUserQualityCheck, kQualityPage, 22},
      {kUserQualityList, kQualityPage, 47},
      {kUserQualityEntryButton, kQualityPage, 21},
      {kRenderingIntentCombo, kUserQualityPage, 48},
      {kRenderingIntentCombo, kMatchingPage, 48},
      {kUserQualityNameEdit, kUserQualityPage, 61},
      {kUserQualityModeCombo, kUserQualityPage, 48},
      {kSaveUserQualityNameEdit, kSaveUserPage, 61},
      {kProfileNameEdit, kAddProfilePage, 61},
      {kProfileNameEdit, kChangeProfilePage, 61},
      {kProfileFileEdit, kAddProfilePage, 61},
      {kProfileFileEdit, kChangeProfilePage, 61},
      {kProfileBrowseButton, kAddProfilePage, 21},
      {kProfileBrowseButton, kChangeProfilePage, 21},
      {kDensityTypeCombo, kDensityPage, 48},
      {kDensitySample, kDensityPage, 2},
      {kInitHookButton, kInitPage, 21},
      {kInitPrintAreaCombo, kInitPage, 48},
      {kInitOptionGroup, kInitPage, 4},
      {kInitBidiQueryButton, kInitPage, 21},
      {kInitJobControlButton, kInitPage, 21},
      {kInitPaperFamilyCheck, kInitPage, 22},
      {kInitTray0Label, kInitPage, 1},
      {kInitTray28Label, kInitPage, 1},
      {kInitTray1Label, kInitPage, 1},
      {kInitTray2Label, kInitPage, 1},
      {kInitTray27Label, kInitPage, 1},
      {kTrayViewList, kOptionPage, 105},
      {kTrayRebuildButton, kOptionPage, 21},
      {kTrayLockCheck, kOptionPage, 22},
      {kPrintPostFirstTrayEdit, kPrintPostPage, 61},
      {kPrintPostLastTrayEdit, kPrintPostPage, 61},
      {kFreeSizeTrayCombo, kFreeSizePage, 48},
      {kFreeSizeDefaultButton, kFreeSizePage, 21},
      {kFreeSizeList, kFreeSizePage, 47},
      {kUserIdEdit, kInitPage, 61},
      {kUserIdEdit, kPrintTypePage, 61},
      {kPrintTypeMergeEdit, kPrintTypePage, 61},
      {kPrintTypeOwnerEdit, kPrintTypePage, 61},
      {kPrintTypeDocumentEdit, kPrintTypePage, 61},
      {kJobPasswordEdit, kPrintTypePage, 61},
      {kStoredPasswordEdit, kPrintTypePage, 61},
      {kMethod9PasswordEdit, kPrintTypePage, 61},
      {kMethod10PasswordEdit, kPrintTypePage, 61},
      {kMethod8DocumentEdit, kPrintTypePage, 61},
      {kMethod9DocumentEdit, kPrintTypePage, 61},
      {kMethod10DocumentEdit, kPrintTypePage, 61},
      {kPasswordReentryEdit, kPasswordInputPage, 61},
      {kPasswordCheckEdit, kPasswordCheckPage, 61},
      {kNetworkKeyCheckEdit, kNetworkKeyCheckPage, 61},
      {kAuthUserEdit, kAuthenticationPage, 61},
      {kAuthPasswordEdit, kAuthenticationPage, 61},
      {kDiskLimitEdit, kDiskLimitPage, 63},
      {kTrueTypeFontList, kFontPage, 47},
      {kTrueTypeFontList, kUserFontPage, 47},
      {kFontRestoreButton, kFontPage, 21},
      {kFontRestoreButton, kUserFontPage, 21},
      {kFaceNameLabel, kFontPage, 1},
      {kUserFontFaceNameLabel, kUserFontPage, 1},
      {kChapterCheck, kCoverMarkPage, 22},
      {kChapterTrayCombo, kCoverMarkPage, 48},
      {kChapterTrayCombo, kChapterPage, 48},
      {kChapterPageEdit, kChapterPage, 61},
      {kChapterDeleteButton, kChapterPage, 21},
      {kCoverMarkList, kCoverMarkPage, 47},
      {kLockTrayText, kLockPage, 61},
      {kLockPrintTypeText, kLockPage, 61},
      {kLockMediaText, kLockPage, 61},
      {kLockResolutionCheck, kLockPage, 22},
      {kLockNupText, kLockPage, 61},
      {kLockAllNupCheck, kLockPage, 22},
      {kLockColourText, kLockPage, 61},
      {kLockDefaultButton, kLockPage, 21},
      {kFileSaveButton, kFileButtonsPage, 21},
      {kFileLoadButton, kFileButtonsPage, 21},
      {kFileDeleteButton, kFileButtonsPage, 21},
      {kMiddleFilesTempButton, kMiddleFilesPage, 21},
      {kMiddleFilesAllPrintersCheck, kMiddleFilesPage, 22},
  };
  // Rows run in table order, and a failure in one row does not hide a kind mismatch in an earlier
  // row.
  for (const auto& c : kCases) {
    // Many rows share a kind, so a bare failure would not tell which row broke; the trace adds the
    // id and page to every failure in this iteration.
    SCOPED_TRACE(testing::Message() << "control " << c.id << " on page " << c.page);
    const ControlRecord* control = BuiltInControl(c.page, c.id);
    // ASSERT returns from the whole test at the first missing control, so the next line never
    // reads through null, and the rows after it go unchecked.
    ASSERT_NE(control, nullptr);
    // EXPECT keeps going, so every wrong kind among the found controls is reported in one run.
    EXPECT_EQ(control->kind, c.kind);
  }
}

// The four three-entry id arrays all sit on kFreeSizeInputPage. Every id in the two edit arrays
// must have kind 63, and every id in the two spin arrays kind 23, which makes twelve lookups in
// all.
TEST(ControlIds, InchSizeListsAreTheInputPagesEditsAndSpins) {
  constexpr WORD kEdit = 63, kSpin = 23;
  const struct {
    // A reference to an array of exactly three WORDs binds to each named array without a copy. An
    // array of any other length would not compile here.
    const WORD (&ids)[3];
    WORD kind;
  } kLists[] = {{kInchLengthEdits, kEdit}, {kInchLengthSpins, kSpin}, {kInchWidthEdits, kEdit}, {kInchWidthSpins, kSpin}};
  // The outer loop picks the array and its expected kind; the inner loop checks each of the three
  // ids against that one kind.
  for (const auto& list : kLists)
    for (WORD id : list.ids) {
      SCOPED_TRACE(testing::Message() << "control " << id);
      // Unlike the table above, every id here is looked up on the same single page.
      const ControlRecord* control = BuiltInControl(kFreeSizeInputPage, id);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(control->kind, list.kind);
    }
}

}  // namespace
