// Which module answers each built-in function and event number in each deliverable, and what
// the answer does.
#include <gtest/gtest.h>

#include "context/extension_modules.h"
#include "context/module_events.h"
#include "context/printable_area.h"
#include "field_ids.h"
#include "fields/dictionary_pages.h"
#include "model/module_event_ids.h"
#include "modules/module_matrix.h"
#include "modules_fixture.h"
#include "stored/module_services.h"

namespace {

using kovatest::ModulesTest;
// One-letter aliases for the three deliverables keep each case in the tables below short.
constexpr Deliverable I = Deliverable::Interface;
constexpr Deliverable R = Deliverable::Rendering;
constexpr Deliverable S = Deliverable::SettingsApi;

// Walks the modules in table order and returns the index of the first whose table for deliverable
// d takes the number, or -1 if none does. Built-in numbers are narrowed to WORD for
// ModuleTakesBuiltIn, so 11976 passes unchanged, while events keep the full DWORD.
int FirstTaker(Deliverable d, bool builtIn, DWORD number) {
  for (int m = 0; m < kModuleCount; ++m)
    if (builtIn ? ModuleTakesBuiltIn(m, d, static_cast<WORD>(number)) : ModuleTakesEvent(m, d, number)) return m;
  return -1;
}

// One expected row: the deliverable, whether the number is a built-in function or an event, and
// the first module that must take it.
struct MatrixCase {
  Deliverable d;
  bool builtIn;
  DWORD number;
  int module;  // table index of the first module that takes it; -1 none
};

TEST(ModuleMatrix, EachNumberReachesTheModuleOfItsTable) {
  // Rows read as deliverable, kind, number, first taker. For example, {I, true, 100,
  // MODULE_USER_QUALITY} with {R, true, 100, -1} says that built-in 100 reaches the quality module
  // in the interface but no module in rendering.
  const MatrixCase cases[] = {
      // Built-in functions.
      {I, true, 100, MODULE_USER_QUALITY}, {R, true, 100, -1}, {S, true, 110, -1},
      {I, true, 111, MODULE_USER_QUALITY}, {R, true, 124, MODULE_USER_QUALITY}, {S, true, 114, MODULE_USER_QUALITY},
      {I, true, 308, MODULE_USER_QUALITY}, {S, true, 325, -1},
      {I, true, 200, MODULE_CUSTOM_PAPER}, {R, true, 205, -1}, {S, true, 202, -1},
      {I, true, 300, MODULE_CHAPTERS}, {R, true, 300, -1}, {S, true, 303, MODULE_CHAPTERS}, {R, true, 307, MODULE_CHAPTERS},
      {I, true, 327, MODULE_STAMPS}, {R, true, 327, MODULE_STAMPS}, {S, true, 327, MODULE_STAMPS},
      {I, true, 312, MODULE_SETTING_LOCKS}, {R, true, 312, MODULE_SETTING_LOCKS}, {S, true, 318, -1},
      {I, true, 323, MODULE_SETTING_LOCKS}, {R, true, 326, -1}, {S, true, 10000, MODULE_SETTING_LOCKS},
      {R, true, 11976, MODULE_SETTING_LOCKS}, {I, true, 11977, -1},
      {I, true, 250, MODULE_PRINT_TYPE}, {S, true, 250, -1}, {R, true, 901, MODULE_PRINT_TYPE},
      {S, true, 901, MODULE_PRINT_TYPE}, {I, true, 1, -1}, {S, true, 2, -1}, {I, true, 999, -1},
      // Events.
      {I, false, 3, MODULE_PRESETS}, {R, false, 3, MODULE_FONT_SUBSTITUTION}, {S, false, 3, MODULE_FONT_SUBSTITUTION},
      {I, false, 7, MODULE_STAMPS}, {R, false, 7, -1},
      {I, false, 1, MODULE_CHAPTERS}, {R, false, 1, -1}, {S, false, 2, -1}, {I, false, 26, MODULE_CHAPTERS},
      {S, false, 26, -1}, {R, false, 24, MODULE_CHAPTERS}, {S, false, 11, MODULE_CHAPTERS}, {R, false, 25, -1},
      {I, false, 15, MODULE_USER_QUALITY}, {R, false, 56, MODULE_USER_QUALITY}, {S, false, 58, MODULE_USER_QUALITY},
      {I, false, 47, MODULE_CUSTOM_PAPER}, {S, false, 47, MODULE_CUSTOM_PAPER}, {R, false, 47, -1},
      {R, false, 45, MODULE_CUSTOM_PAPER}, {R, false, 55, MODULE_CUSTOM_PAPER},
      {I, false, 61, MODULE_SETTING_LOCKS}, {R, false, 61, -1}, {S, false, 60, MODULE_SETTING_LOCKS},
      {I, false, 14, MODULE_PRINT_TYPE}, {S, false, 14, -1}, {S, false, 17, MODULE_PRINT_TYPE}, {R, false, 17, -1},
      {R, false, 21, -1}, {S, false, 21, MODULE_PRINT_TYPE}, {R, false, 67, MODULE_PRINT_TYPE},
      {I, false, 19, -1}, {I, false, 22, -1}, {I, false, 33, -1}, {S, false, 37, -1},
  };
  for (const MatrixCase& c : cases) {
    // Each row shares one EXPECT, so the trace names the deliverable, kind and number of a failing
    // row.
    SCOPED_TRACE(testing::Message() << "deliverable " << static_cast<int>(c.d) << (c.builtIn ? " built-in " : " event ")
                                    << c.number);
    EXPECT_EQ(FirstTaker(c.d, c.builtIn, c.number), c.module);
  }
}

// The events are answered from a table of bits made from the ranges; every event, also past
// the table, gets the ranges' answer.
TEST(ModuleMatrix, TheEventBitsAnswerAsTheRanges) {
  // m runs from -1 to kModuleCount inclusive, so one index below and one past the modules are
  // compared as well. e runs 8 past kModuleEventBits, so events beyond the bit table must still
  // match the ranges. ASSERT stops at the first mismatch instead of reporting thousands.
  for (int m = -1; m <= kModuleCount; ++m)
    for (Deliverable d : {I, R, S})
      for (DWORD e = 0; e < kModuleEventBits + 8; ++e)
        ASSERT_EQ(ModuleTakesEvent(m, d, e), ModuleTakesEventByRanges(m, d, e))
            << "module " << m << " deliverable " << static_cast<int>(d) << " event " << e;
}

// Uses the modules fixture, so built-ins and events go through the loaded modules of a real
// context.
class ModuleAnswers : public ModulesTest {};

// The effect through the real dispatch, per deliverable.
TEST_F(ModuleAnswers, BuiltInsAndEventsActOnlyWhereTheirTableHasThem) {
  // Built-in 901 is expected to copy in all three deliverables, matching the table rows for module
  // print type.
  struct Case {
    Deliverable d;
    WORD number;
    bool copies;  // built-in 901 copies dmCopies into kdmSeparationSheetCycle
  } cases[] = {{I, 901, true}, {R, 901, true}, {S, 901, true}};
  for (const Case& c : cases) {
    SetDeliverable(c.d);
    // The values are chosen so the outcome tells whether the hook ran: the cycle becomes 7 if the
    // hook ran and stays 1 if it did not.
    Set(fid::dmCopies, 7);
    Set(fid::kdmSeparationSheetCycle, 1);
    CallModuleItemHooks(ctx_, c.number);
    EXPECT_EQ(Get(fid::kdmSeparationSheetCycle), c.copies ? 7u : 1u);
  }
  // Built-in 326 is a page function: only the printer interface DLL keeps the print method.
  for (Deliverable d : {I, R, S}) {
    SetDeliverable(d);
    // With the method at 3 and the lock at 0, the lock reads 3 after the call only where the hook
    // ran, which is the interface.
    Set(fid::kdmPrnMethod, 3);
    Set(fid::kdmLockPrnMethod, 0);
    CallModuleItemHooks(ctx_, 326);
    EXPECT_EQ(Get(fid::kdmLockPrnMethod), d == I ? 3u : 0u) << static_cast<int>(d);
  }
  // Event 21 (tray details wanted) is answered by the utility module, but not in rendering.
  for (Deliverable d : {I, R, S}) {
    SetDeliverable(d);
    // The answer starts at 0 and a taking module sets it to 1, so a 0 after the call means no
    // module answered.
    std::int32_t answer = 0;
    NotifyModules(ctx_, MODEV_TRAY_DETAILS, &answer);
    EXPECT_EQ(answer, d == R ? 0 : 1) << static_cast<int>(d);
  }
}

TEST_F(ModuleAnswers, GreyQueryStopsAtTheFirstModuleThatOwnsTheControl) {
  // The preset maintenance buttons answer from the selected entry and the preset count.
  AppendPreset(ctx_, u"C:\\_kova\\a.kst", u"A", u"");
  // Three presets, so the count the maintenance buttons compare against is 3.
  AppendPreset(ctx_, u"C:\\_kova\\b.kst", u"B", u"");
  AppendPreset(ctx_, u"C:\\_kova\\c.kst", u"C", u"");
  struct Case {
    WORD control;
    std::int16_t selected;
    DWORD grey;
  } cases[] = {
      {2143, 2, 0}, {2143, 1, 1}, {2144, 1, 0}, {2144, 2, 1}, {2144, 0, 1}, {2140, 0, 1},
      {2140, 2, 0}, {2142, 0, 0}, {2705, -1, 1}, {2705, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.control << " selected " << c.selected);
    // The icon list field holds the selected entry for the module; -1 narrows to 0xFFFF.
    Set(fid::KPD_IDC_MAINTENANCE_ICONLIST, static_cast<WORD>(c.selected));
    ControlRecord* control = Control(1007, c.control);
    ASSERT_NE(control, nullptr);
    GreyStateEventBlock block{control, FindPageById(ctx_, 1007), 0, 7, nullptr};
    NotifyModules(ctx_, MODEV_GREY_STATE, &block);
    // The module must both claim the query and report the grey value in the block.
    EXPECT_EQ(block.answered, 1u);
    EXPECT_EQ(block.grey, c.grey);
    // Bits 2 and 3 of the control's state carry the grey value written by the module.
    EXPECT_EQ((control->state >> 2) & 3u, c.grey);
  }
  // The printer font list: greyed on page 4004 or while the call is not an application's.
  ControlRecord* fonts = Control(1009, 2384);
  ASSERT_NE(fonts, nullptr);
  for (DWORD callSrc : {0u, 1u}) {
    Set(fid::KPD_kdmCallSrc, callSrc);
    // The state is cleared on each pass so the earlier pass leaves nothing behind.
    fonts->state = 0;
    GreyStateEventBlock block{fonts, FindPageById(ctx_, 1009), 0, 0, nullptr};
    NotifyModules(ctx_, MODEV_GREY_STATE, &block);
    // With callSrc 0 a module answers. With callSrc 1 no module claims the query.
    EXPECT_EQ(block.answered, callSrc == 0 ? 1u : 0u);
  }
}

TEST_F(ModuleAnswers, DensityEventsStopAtTheQualityModuleForEveryControl) {
  // Control 2088 leaves the direction at its starting 0, while slider 3035 gets 1.
  ControlRecord other{};
  other.controlId = 2088;
  ControlValueEventBlock direction{&other, 0};
  NotifyModules(ctx_, MODEV_SLIDER_DIRECTION, &direction);
  EXPECT_EQ(direction.value, 0);
  ControlRecord slider{};
  slider.controlId = 3035;
  direction = {&slider, 0};
  NotifyModules(ctx_, MODEV_SLIDER_DIRECTION, &direction);
  EXPECT_EQ(direction.value, 1);

  ControlRecord sample{};
  sample.controlId = 3039;
  struct Case {
    DWORD picture;
    WORD field;
    DWORD value;
    DWORD answer;
  } cases[] = {{6990, fid::kdmTonerSaveDensityImage, 0, 25}, {6982, fid::kdmTonerSaveDensityText, 1, 13},
               {7668, fid::kdmTonerSaveDensityLine, 2, 0}, {7668, fid::kdmTonerSaveDensityLine, 3, 0xFFFF},
               {1234, fid::kdmTonerSaveDensityLine, 0, 0xFFFF}};
  for (const Case& c : cases) {
    Set(c.field, c.value);
    // The answer starts at 0xFFFF, so the unknown picture 1234 and value 3 for picture 7668 leave
    // that value in place.
    DensityPictureEventBlock block{&sample, c.picture, 0xFFFF};
    NotifyModules(ctx_, MODEV_DENSITY_PICTURE, &block);
    EXPECT_EQ(block.answer, c.answer) << c.picture << " " << c.value;
  }
}

TEST_F(ModuleAnswers, ThePublicPaperSizeInInchModeAnswersWithoutASpinRange) {
  // The paper size 256 is taken together with inch display mode; the inch fields hold hundredths
  // of an inch.
  Set(fid::dmPaperSize, 256);
  Set(fid::kdmDspUnit, 1);
  Set(fid::wdmInputFreeSizeType, 1);
  Set(fid::kdmPaperINCHLength, 1100);  // 11 inches
  Set(fid::kdmPaperINCHWidth, 850);
  // The offsets 78, 80 and 82 fall on dmPaperSize, dmPaperLength and dmPaperWidth of a 220-byte
  // DEVMODEW, each a little-endian WORD. Bytes 78 and 79 hold 0 and 1, which gives 256.
  BYTE devmode[220] = {};
  devmode[78] = 0;
  devmode[79] = 1;  // 256
  PaperSizeEventBlock block{devmode, 0};
  NotifyModules(ctx_, MODEV_PUBLIC_PAPER_OUT, &block);
  EXPECT_EQ(block.handled, 1u);
  // The length is 1100 hundredths, or 11 inches, which is 279.4 mm and is written as 2794 tenths.
  // The width of 850 becomes 215.9 mm, written as 2159.
  EXPECT_EQ(devmode[80] | (devmode[81] << 8), 2794);  // 279.4 mm
  EXPECT_EQ(devmode[82] | (devmode[83] << 8), 2159);
}

}  // namespace
