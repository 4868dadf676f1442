// The public DEVMODE checks (model first, then the fixed rules), the paper-value tests and
// the identity and version checks of a device-mode's private block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "context/devmode_checks.h"
#include "model_context.h"
#include "stored/devmode_version_tag.h"

namespace kovatest {
namespace {

using Check = int (*)(DWORD, DriverContext*);

// A row holds a label for failure messages, the check to call, the value, and the expected 1 or 0.
// The value is signed so that rows such as -3 can be written; it is cast to DWORD at the call, so
// -3 arrives as 0xFFFFFFFD.
struct PublicCase {
  const char* name;
  Check check;
  std::int32_t value;
  int expected;
};

TEST(PublicChecks, FixedRulesWhereTheModelSaysNothing) {
  ModelContext m;  // no model: every check falls back to its fixed rule
  // The rows pin the edges of each fixed rule. Sources 1 and 15 pass, while 0, 16 and 300 fail,
  // yet 260 passes through the value list. Quality 600 passes and 601 fails. Dither 4 and 10 pass,
  // but 5 and 11 fail.
  const PublicCase cases[] = {
      {"source 1", IsDefaultSourceValid, 1, 1},       {"source 15", IsDefaultSourceValid, 15, 1},
      {"source 16", IsDefaultSourceValid, 16, 0},     {"source 260 (value list)", IsDefaultSourceValid, 260, 1},
      {"source 300", IsDefaultSourceValid, 300, 0},   {"source 0", IsDefaultSourceValid, 0, 0},
      {"orientation 1", IsOrientationValid, 1, 1},    {"orientation 2", IsOrientationValid, 2, 1},
      {"orientation 3", IsOrientationValid, 3, 0},    {"paper 9", IsModelPaperSize, 9, 0},
      {"quality 600", IsPrintQualityValid, 600, 1},   {"quality 601", IsPrintQualityValid, 601, 0},
      {"quality -3", IsPrintQualityValid, -3, 0},     {"duplex 3", IsDuplexValid, 3, 1},
      {"duplex 4", IsDuplexValid, 4, 0},              {"duplex 0", IsDuplexValid, 0, 0},
      {"color 2", IsColorValid, 2, 1},                {"color 3", IsColorValid, 3, 0},
      {"tt 4", IsTTOptionValid, 4, 1},                {"tt 5", IsTTOptionValid, 5, 0},
      {"icm method 4", IsIcmMethodValid, 4, 1},       {"icm method 5", IsIcmMethodValid, 5, 0},
      {"icm intent 2", IsIcmIntentValid, 2, 1},       {"icm intent 3", IsIcmIntentValid, 3, 0},
      {"media 3", IsMediaTypeValid, 3, 1},            {"media 4", IsMediaTypeValid, 4, 0},
      {"media 257 (value list)", IsMediaTypeValid, 257, 1},
      {"dither 4", IsDitherTypeValid, 4, 1},          {"dither 10", IsDitherTypeValid, 10, 1},
      {"dither 5", IsDitherTypeValid, 5, 0},          {"dither 11", IsDitherTypeValid, 11, 0},
  };
  for (const PublicCase& c : cases) {
    // The label is streamed into the failure, so a broken row names itself.
    EXPECT_EQ(c.check(static_cast<DWORD>(c.value), m.ctx()), c.expected) << c.name;
  }
  // Without a model, both an empty form name and a null one are accepted.
  EXPECT_EQ(IsFormNameValid(u"", m.ctx()), 1);
  EXPECT_EQ(IsFormNameValid(nullptr, m.ctx()), 1);
}

// The model offers only color 1, papers 9 and 1, and source 7. A value outside these lists fails
// even when the fixed rule alone would pass it, as color 2 shows.
TEST(PublicChecks, TheModelDecidesFirst) {
  ModelContext m(PickOne("KPD_IDC_PRESET_CHOICE_COLOR", {"KDMCOLOR_1"}, "KDMCOLOR_1") +
                 PickOne("KPD_IDC_PRESET_CHOICE_PAPERSIZE", {"KDMPAPERSIZE_9", "KDMPAPERSIZE_1"}, "KDMPAPERSIZE_9",
                         "PickPage") +
                 PickOne("KPD_IDC_PRESET_CHOICE_SOURCETRAY", {"KDMDEFAULTSOURCE_7"}, "KDMDEFAULTSOURCE_7",
                         "PickSlot"));
  const PublicCase cases[] = {
      {"color 1 offered", IsColorValid, 1, 1},
      {"color 2 not offered (the fixed rule would pass it)", IsColorValid, 2, 0},
      {"paper 9", IsModelPaperSize, 9, 1},
      {"paper 5 not offered", IsModelPaperSize, 5, 0},
      {"source 7", IsDefaultSourceValid, 7, 1},
      {"source 4 not offered", IsDefaultSourceValid, 4, 0},
  };
  for (const PublicCase& c : cases) {
    EXPECT_EQ(c.check(static_cast<DWORD>(c.value), m.ctx()), c.expected) << c.name;
  }
}

// Only -4 through -1 are accepted. The neighbours -5 and 0, as well as ordinary resolutions such
// as 1 and 600, are rejected.
TEST(PublicChecks, DmresValues) {
  for (int v : {-4, -3, -2, -1}) EXPECT_EQ(IsDmresValue(static_cast<DWORD>(v)), 1) << v;
  for (int v : {-5, 0, 1, 600}) EXPECT_EQ(IsDmresValue(static_cast<DWORD>(v)), 0) << v;
}

// With no model, IsFreeSizeListPaper agrees with IsUserPaperCode on every value tried. The run
// 384..393 passes while its neighbours 383 and 394 fail, and 256 and 448 pass while 257 and 449
// fail.
TEST(PaperValues, UserAndOutputPapers) {
  ModelContext m;
  for (DWORD v : {384u, 390u, 393u, 256u, 448u}) {
    EXPECT_EQ(IsUserPaperCode(v), 1) << v;
    EXPECT_EQ(IsFreeSizeListPaper(v, m.ctx()), 1) << v;
  }
  for (DWORD v : {0u, 383u, 394u, 257u, 449u, 9u}) {
    EXPECT_EQ(IsUserPaperCode(v), 0) << v;
    EXPECT_EQ(IsFreeSizeListPaper(v, m.ctx()), 0) << v;
  }
  for (DWORD v : {1u, 118u, 256u, 562u}) EXPECT_EQ(IsOutputPaperValue(v, m.ctx()), 1) << v;
  for (DWORD v : {0u, 119u, 1024u, 516u}) EXPECT_EQ(IsOutputPaperValue(v, m.ctx()), 0) << v;
  // 1024 is the same-as-source value, although IsOutputPaperValue rejects it above.
  EXPECT_EQ(IsSameAsSourcePaper(1024), 1);
  EXPECT_EQ(IsSameAsSourcePaper(1025), 0);

  // Slot 8 holding 390 gives index 6, and slot 46 holding 384 gives 0: in both cases, the distance
  // from 384.
  m.SetRaw(8, 390);
  m.SetRaw(46, 384);
  EXPECT_EQ(GetPaperSizeFreeSizeIndex(m.ctx()), 6);
  EXPECT_EQ(GetOutPaperFreeSizeIndex(m.ctx()), 0);
  // 256 passes IsUserPaperCode, yet it still gives -1 here; 1024 gives -1 as well.
  m.SetRaw(8, 256);
  m.SetRaw(46, 1024);
  EXPECT_EQ(GetPaperSizeFreeSizeIndex(m.ctx()), -1);
  EXPECT_EQ(GetOutPaperFreeSizeIndex(m.ctx()), -1);
}

// A device-mode of this product: the context's own header and identity, copied out.
class DevmodeChecks : public ::testing::Test {
 protected:
  // The header and identity must be written before the copy, so that dm_ holds a complete
  // device-mode of this product. Each test then alters its own copies and never touches the
  // context.
  void SetUp() override {
    WritePrivateHeader(m_.settings(), &m_.product());
    WritePrivateIdentity(m_.settings(), &m_.product(), true);
    m_.SetRaw(35, m_.product().machineId);  // kdmMachineID, written by the defaults
    // The copy takes GetTotalDevmodeSize bytes from the start of the settings.
    dm_.assign(m_.settings(), m_.settings() + GetTotalDevmodeSize());
  }
  // memcpy stores the four bytes at any offset, aligned or not.
  void Put32(DWORD at, DWORD v) { std::memcpy(dm_.data() + at, &v, 4); }

  ModelContext m_;
  std::vector<BYTE> dm_;
};

// The three checks differ only in what they tolerate. A changed version passes both the loose and
// sized checks. A changed private size passes only the loose one. A changed product tag, machine
// id or driver type fails all three.
TEST_F(DevmodeChecks, VersionChecksCompareWithTheProductRecord) {
  struct Case {
    const char* name;
    DWORD at;
    DWORD value;
    // 4 writes a DWORD and 1 a single byte; 0 leaves the copy exactly as built.
    int bytes;
    int strict, loose, sized;
  } cases[] = {
      {"as built", 0, 0, 0, 1, 1, 1},
      {"version 321", kDmVersionPos, 321, 4, 0, 1, 1},
      {"private size 1024", kDmPrivateSizePos, 1024, 4, 0, 1, 0},
      {"another tag", kDmProductTagPos, 0x12345678, 4, 0, 0, 0},
      {"machine id 7", kDmMachineIdPos, 7, 1, 0, 0, 0},
      {"driver type 1", kDmDriverTypePos, 1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Each row starts from a fresh copy, so only its own field differs from dm_.
    std::vector<BYTE> copy = dm_;
    if (c.bytes == 4) std::memcpy(copy.data() + c.at, &c.value, 4);
    if (c.bytes == 1) copy[c.at] = static_cast<BYTE>(c.value);
    EXPECT_EQ(CheckDevmodeVersion(copy.data()), c.strict) << c.name;
    EXPECT_EQ(CheckDevmodeVersionLoose(copy.data()), c.loose) << c.name;
    EXPECT_EQ(CheckDevmodeVersionSized(copy.data()), c.sized) << c.name;
  }
  // A null device-mode gives 0 from each check.
  EXPECT_EQ(CheckDevmodeVersion(nullptr), 0);
  EXPECT_EQ(CheckDevmodeVersionLoose(nullptr), 0);
  EXPECT_EQ(CheckDevmodeVersionSized(nullptr), 0);
}

TEST_F(DevmodeChecks, IdentityMustBeTheCurrentModels) {
  EXPECT_EQ(IsDevmodeIdentityCurrent(m_.ctx(), dm_.data()), 1);
  EXPECT_EQ(IsDevmodeWellFormed(dm_.data(), m_.ctx()), 1);

  std::vector<BYTE> other = dm_;
  // The replacement name carries its own NUL, so the text is well terminated but names another
  // file, and the identity no longer matches.
  std::memcpy(other.data() + kDmIniFileNamePos, "OTHER.INI\0", 10);
  EXPECT_EQ(IsDevmodeIdentityCurrent(m_.ctx(), other.data()), 0);

  std::vector<BYTE> unterminated = dm_;
  // Filling the whole identity text field with 'A' leaves no NUL inside it, which makes the
  // identity fail.
  std::memset(unterminated.data() + kDmCdcVersionPos, 'A', kDmIdentityTextSize);
  EXPECT_EQ(IsDevmodeIdentityCurrent(m_.ctx(), unterminated.data()), 0);

  std::vector<BYTE> unsigned_ = dm_;
  // Changing a single signature byte is enough to reject the identity.
  unsigned_[kDmSignaturePos] = 'X';
  EXPECT_EQ(IsDevmodeIdentityCurrent(m_.ctx(), unsigned_.data()), 0);

  // A header-font name of 40 bytes without its NUL fails the text-length checks.
  std::vector<BYTE> longName = dm_;
  std::memset(longName.data() + kDmHfFontNamePos, 'F', 40);
  EXPECT_EQ(IsDevmodeWellFormed(longName.data(), m_.ctx()), 0);
  // A null device-mode is not well formed.
  EXPECT_EQ(IsDevmodeWellFormed(nullptr, m_.ctx()), 0);
}

// A NUL found within the given length gives 1. A length of 0 gives 0 even though the buffer does
// hold a NUL, and a null pointer gives 0.
TEST_F(DevmodeChecks, TextTermination) {
  const BYTE terminated[4] = {'a', 'b', 0, 'c'};
  const BYTE open[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(IsTextTerminated(terminated, 4), 1);
  EXPECT_EQ(IsTextTerminated(open, 4), 0);
  EXPECT_EQ(IsTextTerminated(terminated, 0), 0);
  EXPECT_EQ(IsTextTerminated(nullptr, 4), 0);
}

TEST(SmallGetters, WatermarkAndUserMacro) {
  ModelContext m;
  m.SetRaw(118, 5);
  // Slot 118 holds the id, but -1 comes back until slot 60 is set to 1.
  EXPECT_EQ(GetWatermarkIdIfEnabled(m.ctx()), -1);
  m.SetRaw(60, 1);
  EXPECT_EQ(GetWatermarkIdIfEnabled(m.ctx()), 5);
  // -1 comes back while slot 176 is 0.
  EXPECT_EQ(GetUserMacroIndex(m.ctx()), -1);
  m.SetRaw(176, 1);
  m.SetRaw(179, 137);
  // 137 - 135 gives index 2.
  EXPECT_EQ(GetUserMacroIndex(m.ctx()), static_cast<std::int32_t>(m.Value(179)) - 135);
  // The stored entries 32..39 are the user quality entries 0..7.
  for (DWORD k = 0; k < 8; ++k) {
    m.SetRaw(179, 32 + k);
    EXPECT_EQ(GetUserMacroIndex(m.ctx()), static_cast<std::int32_t>(k)) << k;
  }
  // Clearing slot 176 hides the stored entry again, whatever slot 179 holds.
  m.SetRaw(176, 0);
  EXPECT_EQ(GetUserMacroIndex(m.ctx()), -1);
}

// Sort is on and staple is off. The exclusive row on KPD_IDC_FUNCSELECTSORT names transact Staple,
// whose judge Always and action StapleOn set staple to 1. After the full refresh, slot 63 reads 1.
TEST(RuleRefresh, TransactsOfEveryOptionAreApplied) {
  const std::string model = Boolean("KPD_IDC_FUNCSELECTSORT", true) + Boolean("KPD_IDC_FUNCSELECTSTAPLE", false) +
                            "*Judge 1=Always: KPD_IDC_FUNCSELECTWATERMARK == 0\r\n"
                            "*Action 1=StapleOn: {{KPD_IDC_FUNCSELECTSTAPLE 1}}\r\n"
                            "*Transact 1=Staple: {{Always StapleOn}}\r\n"
                            "*Exclusive: {\r\n  {KPD_IDC_FUNCSELECTSORT NULL NULL NULL NULL Staple NULL NULL}\r\n}\r\n";
  ModelContext m(model);
  RefreshAllOptionStates(m.ctx());
  EXPECT_EQ(m.Raw(63), 1u);
  m.SetRaw(63, 0);
  // Refreshing slot 63 alone leaves the 0 in place.
  RefreshOptionControl(m.ctx(), 63);  // its own option has no transacts
  EXPECT_EQ(m.Raw(63), 0u);
  // Refreshing slot 61 sets slot 63 back to 1.
  RefreshOptionControl(m.ctx(), 61);
  EXPECT_EQ(m.Raw(63), 1u);
  // A null context is accepted without crashing, and SendModuleEvent11 is only run here, with no
  // result checked.
  RefreshAllOptionStates(nullptr);
  SendModuleEvent11(m.ctx());
}

}  // namespace
}  // namespace kovatest
