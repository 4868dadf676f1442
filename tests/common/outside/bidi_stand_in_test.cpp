// The two-way query against a stand-in library that answers like a broken or hostile printer
// link: sizes no answer can hold, reads that fail at each step, model names with bytes after
// their end. A failed query answers 0 and leaves the printer-side settings, the tray-function
// mask and the printer data as they were.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/printer_paths.h"
#include "bidi_stand_in.h"
#include "fields/devmode_header.h"
#include "fields/product_record.h"
#include "model/model_name_lookup.h"
#include "outside/bidi_abi.h"
#include "outside/bidi_query.h"
#include "outside_fixture.h"
#include "stored/paths_and_names.h"
#include "win/profile.h"
#include "win/spool.h"

namespace kovatest {
namespace bidi_stand_in_test {

using bidistandin::Answer;
using bidistandin::Entries;
using bidistandin::Script;

constexpr char16_t kModel[] = u"KOVA Model One";
constexpr DWORD kHuge = 0xFFFFFFF0u;
constexpr BYTE kMask = 0x55;

class BidiStandIn : public OutsideTest {
 protected:
  void SetUp() override {
    OutsideTest::SetUp();
    root_.WriteFile(GetUserIniPath(ctx_), "");
    ctx_->work->attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
    ctx_->work->attributesKnown = 1;
    ctx_->work->specialModelMask |= 1;  // the custom media are asked too
    WritePrivateProfileStringW(u"Models", GetModelName(ctx_), kModel, GetSecondIniPath(ctx_));
  }
  void TearDown() override {
    bidistandin::Remove();
    OutsideTest::TearDown();
  }
  // A printer that answers every kind: trays 3 and 5 with a cover attribute, options,
  // memory, the versions and two custom media.
  static Script Printer() {
    Script s;
    s.model = kModel;
    s.items[kBidiKindTrays] = Entries({3, 5});
    s.items[kBidiKindTrayPaper] = Entries({21, 20});
    s.items[kBidiKindTrayMedia] = Entries({1, 0});
    s.items[kBidiKindTrayAttributes] = Entries({0x4, 0x4});
    s.items[kBidiKindOptions] = Entries({1, 16});
    s.items[kBidiKindMemory] = Entries({65536});
    s.items[kBidiKindSystemVersion] = bidistandin::Text("System 2");
    s.items[kBidiKindCustomCount] = Entries({2});
    s.items[kBidiKindCustomMedia] = Entries({1, 3});
    s.items[kBidiKindCustomNames] = bidistandin::Text("a");
    s.items[kBidiKindCustomNames].data.push_back('b');
    s.items[kBidiKindCustomNames].data.push_back(0);
    s.items[kBidiKindCustomCharsets] = Entries({0, 128});
    s.subItems[kBidiSubMemoryType] = Entries({1});
    s.subItems[kBidiSubEmulation] = bidistandin::Text("Emulation 3");
    s.subItems[kBidiSubOther] = bidistandin::Text("Other");
    return s;
  }
  std::vector<BYTE> Area() const { return std::vector<BYTE>(GetArea2(ctx_), GetArea2(ctx_) + GetArea2Size()); }
};

struct StandInCase {
  std::string name;
  std::function<void(Script&)> change;
  int answer;  // of the full query
};

Answer Oversized(Answer a) {
  a.sizeFromData = false;
  a.needed = kHuge;
  return a;
}

// Every row runs a full query on a printer whose settings were filled before; a row that
// fails leaves them as they were (the two version texts emptied).
TEST_F(BidiStandIn, AHostileAnswerFailsTheQueryAndChangesNothing) {
  std::vector<StandInCase> cases = {
      {"open fails", [](Script& s) { s.failOpen = true; }, 0},
      {"open answers ok 0", [](Script& s) { s.okZero = true; }, 0},
      {"model name fails", [](Script& s) { s.failModel = true; }, 0},
      {"start fails", [](Script& s) { s.failStart = true; }, 0},
      {"another name before the NUL",
       [](Script& s) { s.model = std::u16string(u"KOVA Model Two") + u'\0' + u"One"; }, 0},
      {"the name, its NUL and other bytes",
       [](Script& s) { s.model = std::u16string(kModel) + u'\0' + u"trailing bytes"; }, 1},
      {"a sub-query that fails is no failure", [](Script& s) { s.failSubQuery = true; }, 1},
  };
  for (DWORD kind : {kBidiKindTrays, kBidiKindOptions, kBidiKindSystemVersion, kBidiKindMemory, kBidiKindTrayPaper,
                     kBidiKindTrayMedia, kBidiKindTrayAttributes, kBidiKindCustomCount, kBidiKindCustomMedia,
                     kBidiKindCustomNames, kBidiKindCustomCharsets}) {
    cases.push_back({"kind " + std::to_string(kind) + " answers a size of 0xFFFFFFF0", [kind](Script& s) { s.items[kind] = Oversized(s.items[kind]); }, 0});
  }
  for (DWORD kind : {kBidiKindTrays, kBidiKindOptions, kBidiKindTrayPaper, kBidiKindTrayMedia,
                     kBidiKindTrayAttributes, kBidiKindCustomMedia, kBidiKindCustomCharsets}) {
    cases.push_back({"kind " + std::to_string(kind) + " fails its size query", [kind](Script& s) { s.items[kind].failSize = true; }, 0});
    cases.push_back({"kind " + std::to_string(kind) + " fails its read", [kind](Script& s) { s.items[kind].failRead = true; }, 0});
  }
  // The sub-query's texts are extras of a query that went through: a size no text can have
  // leaves the text as it was.
  for (DWORD item : {kBidiSubEmulation, kBidiSubOther}) {
    cases.push_back({"sub-item " + std::to_string(item) + " answers a size of 0xFFFFFFF0", [item](Script& s) { s.subItems[item] = Oversized(s.subItems[item]); }, 1});
  }

  const DWORD flag = 1;
  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"BidiFlag"), REG_BINARY,
                  reinterpret_cast<BYTE*>(const_cast<DWORD*>(&flag)), 4);
  for (const StandInCase& c : cases) {
    SCOPED_TRACE(c.name);
    Script script = Printer();
    c.change(script);
    bidistandin::Install(script);
    WriteFieldRawById(ctx_, 10111, 1);
    WriteFieldRawById(ctx_, 10175, 9);
    WriteFieldRawById(ctx_, fid::kdmPrinterMemory, 7);
    SetText(fid::kdmSystemVersion, u"old system");
    SetText(fid::kdmEmulationVersion, u"old emulation");
    SetStateByte(ctx_, fid::KPD_kdmBidiFunc, kMask);
    const std::vector<BYTE> area = Area();
    const auto data = AllPrinterData();

    const int answer = QueryPrinterBidiSilent(ctx_);
    EXPECT_EQ(answer, c.answer);
    if (answer != c.answer) continue;
    if (c.answer == 1) {
      EXPECT_EQ(ReadFieldRawById(ctx_, fid::kdmPrinterMemory), 64u);
      EXPECT_EQ(Text(fid::kdmSystemVersion), u"System 2");
      EXPECT_EQ(GetStateByte(ctx_, fid::KPD_kdmBidiFunc), 0x01u) << "cover trays listed";
      continue;
    }
    EXPECT_EQ(Text(fid::kdmSystemVersion), u"");
    EXPECT_EQ(Text(fid::kdmEmulationVersion), u"");
    SetText(fid::kdmSystemVersion, u"old system");
    SetText(fid::kdmEmulationVersion, u"old emulation");
    EXPECT_EQ(Area(), area);
    EXPECT_EQ(GetStateByte(ctx_, fid::KPD_kdmBidiFunc), kMask);
    EXPECT_EQ(AllPrinterData(), data);
  }
}

// Flag 2 asks for the two version texts only, whoever asks: nothing else of the answers is
// written.
TEST_F(BidiStandIn, TheStatusOnlyFlagAsksForTheVersionsOnly) {
  bidistandin::Install(Printer());
  WriteFieldRawById(ctx_, fid::kdmPrinterMemory, 7);
  WriteFieldRawById(ctx_, 10111, 0);
  SetText(fid::kdmSystemVersion, u"");
  ASSERT_EQ(QueryPrinterBidi(ctx_, nullptr, kBidiStatusOnly | kBidiSilent), 1);
  EXPECT_EQ(Text(fid::kdmSystemVersion), u"System 2");
  EXPECT_EQ(Text(fid::kdmEmulationVersion), u"Emulation 3");
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::kdmPrinterMemory), 7u);
  EXPECT_EQ(ReadFieldRawById(ctx_, 10111), 0u);
}

}  // namespace bidi_stand_in_test
}  // namespace kovatest
