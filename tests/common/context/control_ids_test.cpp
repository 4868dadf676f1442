// Each named control id is a control row of the page and kind the name means.
#include <gtest/gtest.h>

#include "base/page_records.h"
#include "context/control_ids.h"
#include "model/page_ids.h"

namespace {

const ControlRecord* BuiltInControl(WORD pageId, WORD controlId) {
  const PageTable* table = GetBuiltInPageTable();
  for (int i = 0; i < table->count; ++i) {
    const PageRecord& page = table->records[i];
    if (page.pageId != pageId) continue;
    for (int c = 0; c < page.controlCount; ++c)
      if (page.controls[c].controlId == controlId) return &page.controls[c];
  }
  return nullptr;
}

TEST(ControlIds, EachNameIsAControlOfItsPageAndKind) {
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
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "control " << c.id << " on page " << c.page);
    const ControlRecord* control = BuiltInControl(c.page, c.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->kind, c.kind);
  }
}

}  // namespace
