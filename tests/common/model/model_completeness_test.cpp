// What a model needs before a printer can use it: options, the paper sizes (a PickPage
// option of feature 8 with papers) and the commands that start a job. The parse itself
// still takes the small descriptions the tests build images from.
#include <gtest/gtest.h>

#include <string>

#include "image_fixture.h"
#include "model/model_completeness.h"

namespace {

using namespace kovatest;

constexpr const char* kPaper =
    "*OpenUI *KPD_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\r\n"
    "*KPD_IDC_PRESET_CHOICE_PAPERSIZE KDMPAPERSIZE_9: \"\"\r\n*CloseUI\r\n";
constexpr const char* kJobStart = "*CommandString 1: \"x\"\r\n*CommandGroup: JobStart {\r\n  Type : StringType 1\r\n}\r\n";

TEST(ModelCompleteness, TheTestsPrinterHoldsWhatTheDriverNeeds) {
  EXPECT_EQ(FindModelGap(BuildFixtureImage("printer.kmd").get()), ModelGap::None);
}

TEST(ModelCompleteness, TheFirstThingAModelLacksIsNamed) {
  struct Case {
    const char* what;
    std::string text;
    ModelGap gap;
  };
  const Case cases[] = {
      {"comments only", "no statement here\r\n\x01\x02\xFF\r\n", ModelGap::NoOptions},
      {"job commands but no option", kJobStart, ModelGap::NoOptions},
      {"an option but no paper", "*OpenUI *KPD_RADIOLIST_1: PickOne\r\n*KPD_RADIOLIST_1 KDMORIENTATION_1: \"\"\r\n"
                                 "*CloseUI\r\n" + std::string(kJobStart),
       ModelGap::NoPapers},
      {"a paper option without papers",
       "*OpenUI *KPD_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\r\n*CloseUI\r\n" + std::string(kJobStart),
       ModelGap::NoPapers},
      {"papers but no job commands", kPaper, ModelGap::NoJobCommands},
      {"papers and job commands", std::string(kPaper) + kJobStart, ModelGap::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImagePtr image = BuildImage(c.text);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(FindModelGap(image.get()), c.gap);
  }
  EXPECT_EQ(FindModelGap(nullptr), ModelGap::NoOptions);
}

}  // namespace
