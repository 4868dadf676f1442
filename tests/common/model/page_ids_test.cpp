// Each named page id is the id of the page the name means in the built-in page table.
#include <gtest/gtest.h>

#include <cstring>

#include "base/page_records.h"
#include "model/page_ids.h"

namespace {

const char* PageSymbol(WORD pageId) {
  const PageTable* table = GetBuiltInPageTable();
  for (int i = 0; i < table->count; ++i)
    if (table->records[i].pageId == pageId) return table->records[i].symbol;
  return nullptr;
}

TEST(PageIds, EachNameIsThePageItMeans) {
  const struct {
    WORD id;
    const char* symbol;
  } kCases[] = {
      {kPresetPage, "KPD_IDD_PRESET"},
      {kPaperPage, "KPD_IDD_BASIC"},
      {kEditPage, "KPD_IDD_EDIT"},
      {kFinishPage, "KPD_IDD_FINISH"},
      {kQualityPage, "KPD_IDD_PRINTQUALITY"},
      {kMaintenancePage, "KPD_IDD_MAINTENANCE"},
      {kFontPage, "KPD_IDD_TTF"},
      {kInitPage, "KPD_IDD_DIALOG_INIT"},
      {kOptionPage, "KPD_IDD_DIALOG_OPTION"},
      {kUnitPage, "KPD_IDD_DIALOG_UNIT"},
      {kPrintPostPage, "KPD_IDD_DIALOG_PRINTPOST"},
      {kFreeSizePage, "KPD_IDD_DIALOG_FREESIZE"},
      {kPrintTypePage, "KPD_IDD_DIALOG_PRINTTYPE"},
      {kStatusPage, "KPD_IDD_DIALOG_STATUS"},
      {kUserQualityPage, "KPD_IDD_DIALOG_USER_PQC"},
      {kCharStampPage, "KPD_IDD_DIALOG_STAMP_CHAR"},
      {kImageStampPage, "KPD_IDD_DIALOG_STAMP_IMAGE"},
      {kMarginPage, "KPD_IDD_DIALOG_MARGIN"},
      {kVersionPage, "KPD_IDD_DIALOG_VERSION"},
      {kUserCodePage, "KPD_IDD_DIALOG_USERCODE_INPUT"},
      {kUserCodeConfirmPage, "KPD_IDD_DIALOG_USERCODE_CONFIRMATION"},
      {kUserOthersPage, "KPD_IDD_DIALOG_USER_OTHERS"},
      {kSavePresetPage, "KPD_IDD_DIALOG_SAVE_PRESET"},
      {kSaveUserPage, "KPD_IDD_DIALOG_SAVE_USER"},
      {kOverlayPage, "KPD_IDD_DIALOG_OVERLAY"},
      {kUserBalancePage, "KPD_IDD_DIALOG_USER_BALANCE"},
      {kFreeSizeInputPage, "KPD_IDD_DIALOG_FREESIZE_INPUT"},
      {kCoverMarkPage, "KPD_IDD_CVRMARK"},
      {kChapterPage, "KPD_IDD_DIALOG_CHAPTER"},
      {kHiddenFunctionPage, "KPD_IDD_DIALOG_HIDDEN_FUNC"},
      {kFileOpenPage, "KPD_FILEOPEN"},
      {kFilePage, "KPD_FILEREFER"},
      {kUserFontPage, "KPD_IDD_DIALOG_USER_TTF"},
      {kPasswordInputPage, "KPD_IDD_DIALOG_PASSWORD_INPUT"},
      {kFileSavePage, "KPD_FILESAVE"},
      {kMatchingPage, "KPD_IDD_DIALOG_USER_ICMMODE"},
      {kAddProfilePage, "KPD_IDD_CMMADDPROFILE"},
      {kChangeProfilePage, "KPD_IDD_CMMMODPROFILE"},
      {kMiddleFilesPage, "KPD_IDD_DIALOG_CREATE_MIDFILES"},
      {kCopyGuardPage, "KPD_IDD_DIALOG_ILLEGALCOPY_PROTECT"},
      {kAdvancedPage, "KPD_IDD_ADVANCED"},
      {kPasswordCheckPage, "KPD_IDD_DIALOG_ATPASSWORD_INPUT"},
      {kNetworkKeyCheckPage, "KPD_IDD_DIALOG_NETWORK_KEY_INPUT"},
      {kAuthenticationPage, "KPD_IDD_DIALOG_AUTHENTICATION"},
      {kDensityPage, "KPD_IDD_DIALOG_DENSITY"},
      {kVersion2Page, "KPD_IDD_DIALOG_VERSION2"},
      {kDiskLimitPage, "KPD_IDD_DIALOG_DISKLIMIT"},
      {kLockPage, "KPD_IDD_DIALOG_LIMITATION"},
      {kLockStatusPage, "KPD_IDD_DIALOG_LIMITATION_STATUS"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.symbol);
    const char* symbol = PageSymbol(c.id);
    ASSERT_NE(symbol, nullptr);
    EXPECT_STREQ(symbol, c.symbol);
  }
}

}  // namespace
