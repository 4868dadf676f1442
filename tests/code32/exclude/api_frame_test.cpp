// The item API's frame: versions, maximum ids, availability, the handle's life and its
// last error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "api_frame.h"
#include "api_printer.h"
#include "base/export_guard.h"
#include "base/printer_paths.h"
#include "base/settings_field.h"
#include "constrix_fixture.h"
#include "field_ids.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "plat/system.h"
#include "status_item_ids.h"
#include "stored/paths_and_names.h"
#include "win/errors.h"
#include "win/files.h"
#include "stored/stamp_list.h"
#include "win/lowmem.h"
#include "win/profile.h"

namespace kovatest {
namespace {

struct MaxIdCase {
  std::int32_t version;
  DWORD statusLow, statusHigh, capabilityLow, capabilityHigh;
};

TEST(ApiMaximumIds, FollowTheVersionTableWithOutOfRangeVersionsBounded) {
  const MaxIdCase cases[] = {
      {-5, 0, 0, 0, 0},     {0, 0, 0, 0, 0},          {1, 35, 35, 55, 55},     {3, 35, 35, 56, 56},
      {5, 36, 36, 57, 57},  {6, 45, 264, 69, 275},    {9, 47, 264, 71, 275},   {10, 54, 269, 83, 282},
      {15, 78, 269, 123, 282}, {16, 126, 269, 127, 282}, {17, 126, 269, 127, 282}, {1000, 126, 269, 127, 282},
  };
  for (const MaxIdCase& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(StatusMaxIdAt(c.version, 0), c.statusLow);
    EXPECT_EQ(StatusMaxIdAt(c.version, 1), c.statusHigh);
    EXPECT_EQ(CapabilityMaxIdAt(c.version, 0), c.capabilityLow);
    EXPECT_EQ(CapabilityMaxIdAt(c.version, 1), c.capabilityHigh);
  }
}

TEST(ApiAvailability, FixedSetsRowsAndTheSpecialCapability) {
  ResetApiGlobals();
  BuildAvailabilityBitmaps(16);
  struct Case {
    int kind;
    DWORD id;
    int available;
  };
  const Case cases[] = {
      {1, 1, 1},   {1, 36, 1},  {1, 37, 0},  {1, 44, 0},  {1, 79, 1},   {1, 80, 0},   {1, 126, 0},
      {1, 257, 1}, {1, 263, 0}, {1, 269, 1}, {1, 270, 0}, {1, 0, 0},    {1, 600, 0},  {0, 57, 1},
      {0, 58, 0},  {0, 59, 0},  {0, 68, 0},  {0, 127, 1}, {0, 273, 0},  {0, 282, 1},  {0, 0x30000, 1},
      {1, 0x30000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IsItemAvailable(c.kind, c.id), c.available) << c.kind << " " << c.id;
  // A model of version 3 offers nothing above the version-3 maxima.
  BuildAvailabilityBitmaps(3);
  EXPECT_EQ(IsItemAvailable(1, 35), 1);
  EXPECT_EQ(IsItemAvailable(1, 36), 0);
  EXPECT_EQ(IsItemAvailable(0, 56), 1);
  EXPECT_EQ(IsItemAvailable(0, 57), 0);
  EXPECT_EQ(IsItemAvailable(0, 0x30000), 1);
  ResetApiGlobals();
}

// The bitmaps a build leaves are the item tables' own answer for the version, whatever the
// process's bitmaps held before: every bit is written, set or cleared.
TEST(ApiAvailability, EachBuildAnswersTheTablesForItsVersionWhateverTheBitmapsHeld) {
  ResetApiGlobals();
  for (std::int32_t version = -2; version <= kApiVersionMax + 2; ++version) {
    SCOPED_TRACE(version);
    for (const BYTE fill : {BYTE{0x00}, BYTE{0xFF}, BYTE{0x5A}}) {
      std::memset(GetApiGlobals().capabilityAvailability, fill, sizeof GetApiGlobals().capabilityAvailability);
      std::memset(GetApiGlobals().statusAvailability, fill, sizeof GetApiGlobals().statusAvailability);
      BuildAvailabilityBitmaps(version);
      for (DWORD id = 1; id <= 512; ++id) {
        const CapabilityItem* capability = FindCapabilityItemAt(version, id);
        const StatusItem* status = FindStatusItemAt(version, id);
        const bool capabilityBit = id <= 282 && capability && capability->enabled && IsInCapabilitySet(id);
        const bool statusBit = id <= STI_COLOR_MATCHING_MODE && status && status->enabled && IsInStatusSet(id);
        ASSERT_EQ(IsItemBitSet(GetApiGlobals().capabilityAvailability, 64, id), capabilityBit) << id;
        ASSERT_EQ(IsItemBitSet(GetApiGlobals().statusAvailability, 64, id), statusBit) << id;
      }
    }
  }
  ResetApiGlobals();
}

// The layout callers read in the availability list and the changed items: item id is bit
// 0x80 >> ((id - 1) % 8) of byte (id - 1) / 8; ids without a bit touch nothing.
TEST(ApiItemBits, EachIdOwnsOneBitOfItsByte) {
  struct Case {
    DWORD bytes;
    DWORD id;
    int byte;  // -1: no bit
    BYTE mask;
  } const cases[] = {
      {32, 1, 0, 0x80},    {32, 8, 0, 0x01}, {32, 9, 1, 0x80},    {32, STI_MARGIN_SHIFT, 2, 0x40},
      {32, 256, 31, 0x01}, {32, 257, -1, 0}, {64, 257, 32, 0x80}, {64, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes << " " << c.id);
    BYTE bitmap[64] = {};
    EXPECT_EQ(SetItemBit(bitmap, c.bytes, c.id), c.byte >= 0);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(bitmap[i], i == c.byte ? c.mask : 0) << i;
    EXPECT_EQ(IsItemBitSet(bitmap, c.bytes, c.id), c.byte >= 0);
    std::memset(bitmap, 0xFF, sizeof bitmap);
    EXPECT_EQ(IsItemBitSet(bitmap, c.bytes, c.id), c.byte >= 0);
    ClearItemBit(bitmap, c.bytes, c.id);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(bitmap[i], i == c.byte ? static_cast<BYTE>(~c.mask) : 0xFF) << i;
    EXPECT_FALSE(IsItemBitSet(bitmap, c.bytes, c.id));
  }
  EXPECT_FALSE(SetItemBit(nullptr, 32, 1));
  EXPECT_FALSE(IsItemBitSet(nullptr, 32, 1));
}

TEST(ApiRows, NegativeAndZeroVersionsFindNoRow) {
  for (std::int32_t version : {-100, -1, 0}) {
    EXPECT_EQ(FindStatusItemAt(version, STI_SETTINGS_FILE), nullptr) << version;
    EXPECT_EQ(FindCapabilityItemAt(version, 1), nullptr) << version;
    EXPECT_NE(FindCapabilityItemAt(version, 0x30000), nullptr) << version;
  }
  ASSERT_NE(FindStatusItemAt(16, STI_USER_MACRO), nullptr);
  EXPECT_EQ(FindStatusItemAt(16, STI_USER_MACRO)->id, 262u);
  EXPECT_EQ(FindStatusItemAt(5, STI_USER_MACRO), nullptr);
  EXPECT_EQ(FindStatusItemAt(16, 100), nullptr);  // counted by the version, but no row
}

class ApiFrame : public ApiPrinterTest {
 protected:
  // The printer installed with model INI version 16, the INI given a second name in a folder
  // outside the root (as an installer's hard link); answers that name's host path.
  std::string InstallWithModelIniLinkedElsewhere() {
    InstallApiPrinter();
    WriteApiVersion(16);
    const std::string elsewhere = plat::SystemRoot() + "/Dorvale2.ini";
    EXPECT_EQ(::link(root_.HostPath(u"C:\\drv\\Dorvale2.ini").c_str(), elsewhere.c_str()), 0);
    return elsewhere;
  }
};

TEST_F(ApiFrame, CheckVersionReadsTheModelKey) {
  InstallApiPrinter();
  struct Case {
    int key;  // -1: no key
    std::int32_t answer;
    std::int32_t maximum;
    std::int32_t current;
  };
  const Case cases[] = {{-1, 3, 3, 3}, {20, 16, 16, 3}, {16, 16, 16, 3}, {2, 2, 2, 2}, {0, 0, 0, 0}, {-7, -7, -7, -7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ResetApiGlobals();
    WriteApiVersion(c.key);
    EXPECT_EQ(DoCheckApiVersion(kPrinter), c.answer);
    EXPECT_EQ(GetApiGlobals().maximumVersion, c.maximum);
    EXPECT_EQ(GetApiGlobals().currentVersion, c.current);
  }
  ResetApiGlobals();
  EXPECT_EQ(DoCheckApiVersion(nullptr), 0);
  EXPECT_EQ(DoCheckApiVersion(""), 0);
  EXPECT_EQ(GetApiGlobals().maximumVersion, kApiVersionMax);
}

// The driver's second model INI has a second name in a folder outside the root (as an
// installer's hard link) and is written in place through it by a program that knows nothing
// of the platform: a process that checked the version before reads the new one at its next
// check.
TEST_F(ApiFrame, AVersionWrittenThroughTheFilesNameInAnotherFolderIsReadAtTheNextCheck) {
  const std::string elsewhere = InstallWithModelIniLinkedElsewhere();
  ASSERT_FALSE(HasFailure());
  ResetApiGlobals();
  ASSERT_EQ(DoCheckApiVersion(kPrinter), 16);
  ASSERT_EQ(DoCheckApiVersion(kPrinter), 16);
  {
    std::fstream out(elsewhere, std::ios::binary | std::ios::in | std::ios::out);
    out << "[KOVAAPI]\r\nKOVAAPIVer=12\r\n";
  }
  EXPECT_EQ(DoCheckApiVersion(kPrinter), 12);
}

// The enable reads the version through the printer it opens: a version written through the
// file's other name between two enables is the maximum of the second, and the availability
// follows it.
TEST_F(ApiFrame, EachEnableReadsTheVersionTheModelIniHoldsThen) {
  const std::string elsewhere = InstallWithModelIniLinkedElsewhere();
  ASSERT_FALSE(HasFailure());
  ResetApiGlobals();
  DriverContext* first = DoEnable(kPrinter);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetApiGlobals().maximumVersion, 16);
  EXPECT_EQ(IsItemAvailable(0, 127), 1);
  EXPECT_EQ(DoDisable(first), 1);
  {
    std::fstream out(elsewhere, std::ios::binary | std::ios::in | std::ios::out);
    out << "[KOVAAPI]\r\nKOVAAPIVer=5\r\n";
  }
  DriverContext* second = DoEnable(kPrinter);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetApiGlobals().maximumVersion, 5);
  EXPECT_EQ(IsItemAvailable(0, 57), 1);
  EXPECT_EQ(IsItemAvailable(0, 58), 0);
  EXPECT_EQ(ApiStateOf(second)->itemStateSlots, StatusMaxIdAt(5, 1));
  EXPECT_EQ(DoDisable(second), 1);
  ::unlink(elsewhere.c_str());
  ResetApiGlobals();
}

// A printer that cannot be opened still has its version checked, and the enable reports the
// open's own error.
TEST_F(ApiFrame, AnEnableThatCannotOpenThePrinterReportsTheOpensError) {
  InstallApiPrinter();
  ResetApiGlobals();
  GetApiGlobals().maximumVersion = 9;
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(DoEnable("No Such Printer"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_EQ(GetApiGlobals().maximumVersion, DoCheckApiVersion("No Such Printer"));
  EXPECT_NE(GetApiGlobals().maximumVersion, 9);
  ResetApiGlobals();
}

TEST_F(ApiFrame, InitStartsFromTheMaximumAndNeedsItsRecord) {
  InstallApiPrinter();
  WriteApiVersion(16);
  ASSERT_EQ(DoCheckApiVersion(kPrinter), 16);
  struct Case {
    std::int32_t flag;
    bool withInfo;
    std::int32_t requested;
    std::int32_t answer;
    std::int32_t current;
  };
  const Case cases[] = {{0, true, 10, 0, 3},  {1, false, 10, 0, 3}, {1, true, 10, 1, 10},
                        {1, true, 20, 1, 16}, {7, true, 5, 1, 5},   {1, true, -3, 1, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    GetApiGlobals().currentVersion = 3;
    const ApiInitInfo info{0, c.requested};
    EXPECT_EQ(DoInit(c.flag, c.withInfo ? &info : nullptr), c.answer);
    EXPECT_EQ(GetApiVersion(), c.current);
  }
  // A negative version leaves no id.
  EXPECT_EQ(FindStatusItem(STI_SETTINGS_FILE), nullptr);
  BYTE list[64];
  std::memset(list, 0xAA, sizeof list);
  EXPECT_EQ(BuildStatusAvailabilityList(list), 32);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(list[i], 0) << i;
  EXPECT_EQ(list[32], 0xAA);  // nothing beyond the answered size
}

TEST_F(ApiFrame, EnableMakesAHandleAndDisableLeavesNoContextBehind) {
  InstallApiPrinter();
  WriteApiVersion(16);
  DriverContext* handle = DoEnable(kPrinter);
  ASSERT_NE(handle, nullptr);
  ApiState* state = ApiStateOf(handle);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(std::u16string(handle->work->printerName), u"Api Sample");
  EXPECT_EQ(state->itemStateSlots, 269u);
  EXPECT_EQ(state->qualitySaveSize, GetSettingsBufferSize());
  EXPECT_EQ(std::memcmp(state->qualitySave, handle->settings, GetSettingsBufferSize()), 0);
  EXPECT_EQ(handle->hPrinter, nullptr);  // no printer stays open between calls
  EXPECT_EQ(GetApiVersion(), 3);        // enable alone keeps the current version
  EXPECT_EQ(DoGetLastError(handle), -1);
  const ApiInitInfo info{0, 16};
  ASSERT_EQ(DoInit(1, &info), 1);
  EXPECT_EQ(DoGetLastError(handle), 0);
  EXPECT_EQ(DoGetCaps(handle, 0, nullptr), 64);
  EXPECT_EQ(DoDisable(handle), 1);
  EXPECT_TRUE(CachesEmpty());
  EXPECT_EQ(DoDisable(nullptr), 1);
  EXPECT_EQ(DoGetLastError(nullptr), -1);
  EXPECT_EQ(DoGetCaps(nullptr, 0, nullptr), -1);
}

TEST_F(ApiFrame, EnableFailsCleanlyWithoutAPrinterOrItsDevmodeSize) {
  InstallApiPrinter();
  EXPECT_EQ(DoEnable(nullptr), nullptr);
  EXPECT_EQ(DoEnable(""), nullptr);
  EXPECT_EQ(DoEnable("No Such Printer"), nullptr);
  // A printer whose interface library is missing has no device-mode size: nothing is made.
  std::filesystem::remove(root_.HostPath(u"C:\\drv") + "/Panelis.so");
  EXPECT_EQ(DoEnable(kPrinter), nullptr);
  EXPECT_TRUE(CachesEmpty());
}

TEST_F(ApiFrame, StatusAvailabilityListFollowsTheCurrentVersion) {
  InstallApiPrinter();
  WriteApiVersion(16);
  DriverContext* handle = DoEnable(kPrinter);
  ASSERT_NE(handle, nullptr);
  struct Case {
    std::int32_t version;
    std::int32_t size;
    DWORD lastSet;
  };
  for (const Case& c : {Case{3, 32, 35}, Case{5, 32, 36}, Case{6, 64, 264}, Case{16, 64, 269}}) {
    SCOPED_TRACE(c.version);
    GetApiGlobals().currentVersion = c.version;
    BYTE list[64] = {};
    EXPECT_EQ(DoGetCaps(handle, 0, nullptr), c.size);
    ASSERT_EQ(DoGetCaps(handle, 0, list), c.size);
    const DWORD id = c.lastSet;
    EXPECT_NE(list[(id - 1) / 8] & (0x80 >> ((id - 1) % 8)), 0);
    EXPECT_EQ(list[(37 - 1) / 8] & (0x80 >> ((37 - 1) % 8)), 0);
  }
  DoDisable(handle);
}

// Buffers are sized when a handle is enabled; a later, larger version of the process must
// never write past them.
TEST_F(ApiFrame, EnableV5ThenV16ThenInitThenSetKeepsEachBufferInItsBounds) {
  InstallApiPrinter(u"Api Five");
  InstallApiPrinter(u"Api Sixteen");
  WriteApiVersion(5);
  DriverContext* five = DoEnable("Api Five");
  ASSERT_NE(five, nullptr);
  WriteApiVersion(16);
  DriverContext* sixteen = DoEnable("Api Sixteen");
  ASSERT_NE(sixteen, nullptr);
  const ApiInitInfo info{0, 16};
  ASSERT_EQ(DoInit(1, &info), 1);
  ApiState* small = ApiStateOf(five);
  ApiState* large = ApiStateOf(sixteen);
  EXPECT_EQ(small->itemStateSlots, 36u);
  EXPECT_EQ(large->itemStateSlots, 269u);
  EXPECT_NE(ItemStateSlot(small, 35), nullptr);
  EXPECT_EQ(ItemStateSlot(small, 36), nullptr);
  EXPECT_EQ(ItemStateSlot(small, 268), nullptr);
  EXPECT_NE(ItemStateSlot(large, 268), nullptr);
  BYTE record[32] = {1};
  BYTE changed[64] = {};
  for (DriverContext* handle : {five, sixteen}) {
    EXPECT_EQ(DoSetStatus(handle, STI_RESERVED_36, record, changed, 0), -1);
    EXPECT_EQ(DoGetLastError(handle), 100);  // the item has no SET handler
    EXPECT_EQ(DoSetStatus(handle, STI_RESERVED_37, record, changed, 0), -1);
    EXPECT_EQ(DoGetLastError(handle), 2);
    EXPECT_EQ(DoSetStatus(handle, STI_PAPER_SOURCE, nullptr, changed, 0), -1);
    EXPECT_EQ(DoGetLastError(handle), 5);
    EXPECT_EQ(DoGetStatus(handle, STI_PAPER_SOURCE, record, 2), -1);
    EXPECT_EQ(DoGetLastError(handle), 6);  // not the error of the call before
  }
  DoDisable(five);
  DoDisable(sixteen);
  EXPECT_TRUE(CachesEmpty());
}

TEST_F(ApiFrame, EnableReservesQualityEntry128NextToEntry0) {
  InstallApiPrinter();
  struct Case {
    const char16_t* entry0;
    const char16_t* entry128;  // null: not written
  };
  const Case cases[] = {
      {u"C:\\q\\Fine.kst", u"C:\\q\\Finy.kst"},
      {u"C:\\q\\a.b.kst", u"C:\\q\\a.y.kst"},
      {u".kst", u"y.kst"},  // nothing stands before the dot: the 'y' goes in front
      {u"NoDot", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry0, c.entry0 + std::char_traits<char16_t>::length(c.entry0)));
    DriverContext* handle = DoEnable(kPrinter);
    ASSERT_NE(handle, nullptr);
    const std::u16string ini = GetUserIniPath(handle);
    const std::u16string section = GetPrinterSectionName(handle);
    DoDisable(handle);
    root_.WriteFile(ini, "");  // the per-printer INI and its folder
    WritePrivateProfileStringW(section.c_str(), u"QualityList128", nullptr, ini.c_str());
    WritePrivateProfileStringW(section.c_str(), u"QualityList0", c.entry0, ini.c_str());
    handle = DoEnable(kPrinter);
    ASSERT_NE(handle, nullptr);
    WCHAR value[261] = {};
    GetPrivateProfileStringW(section.c_str(), u"QualityList128", u"<none>", value, 260, ini.c_str());
    EXPECT_EQ(std::u16string(value), c.entry128 ? std::u16string(c.entry128) : std::u16string(u"<none>"));
    DoDisable(handle);
  }
}

// The text of the entries an enable reserves for the API in a per-printer INI: the lines of
// quality entry 128 and its name, and the section of watermark entry 256.
std::string Reserved(const std::string& ini) {
  std::string lines;
  std::size_t at = 0;
  while (at < ini.size()) {
    std::size_t end = ini.find('\n', at);
    if (end == std::string::npos) end = ini.size();
    const std::string line = ini.substr(at, end - at);
    if (line.rfind("QualityList128", 0) == 0) lines += line + "\n";
    at = end + 1;
  }
  const std::size_t stamp = ini.find("[Stamp256us]");
  if (stamp != std::string::npos) lines += ini.substr(stamp, ini.find("\n[", stamp) - stamp);
  return lines;
}

// The entries an enable reserves for the API (quality entry 128 with its name, watermark entry
// 256) are all written, or the enable fails with the error of the call that failed and leaves
// the per-printer INI as it was: never a handle beside an entry missing. Each run starts from
// the INI without them: with the INI read-only, and with the driver's allocations or the
// platform's own failing over the whole enable (a spread, then each of the last ones); among
// them the runs whose watermark entry fails after the quality entry was written, which put the
// quality entry back. An INI that holds them already needs no write, read-only or not.
TEST_F(ApiFrame, AnEnableWritesEveryEntryItReservesOrFailsWithTheError) {
  // The UI library with the name of the API's quality entry.
  root_.WriteFile(u"C:\\drv\\KOVAUIUS.rc",
                  FixtureText(kPrinterUiScript) + "\r\nSTRINGTABLE\r\nBEGIN\r\n  922 \"API settings\"\r\nEND\r\n");
  InstallApiPrinter();
  WriteApiVersion(16);
  auto enable = [] { return GuardExport<DriverContext*>(nullptr, [] { return DoEnable(kPrinter); }); };
  DriverContext* handle = enable();
  ASSERT_NE(handle, nullptr);
  const std::u16string ini = GetUserIniPath(handle);
  const std::u16string section = GetPrinterSectionName(handle);
  DoDisable(handle);
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"QualityList0", u"C:\\q\\Fine.kst", ini.c_str()));
  WritePrivateProfileStringW(section.c_str(), u"QualityList128", nullptr, ini.c_str());
  WritePrivateProfileStringW(section.c_str(), u"QualityList128Name", nullptr, ini.c_str());
  WritePrivateProfileStringW(u"Stamp256us", nullptr, nullptr, ini.c_str());
  const std::string start = root_.ReadFile(ini);
  long driverTotal = 0, platformTotal = 0;
  {
    FailAllocation driver(0);
    FailPlatformAllocation platform(0);
    handle = enable();
    driverTotal = driver.Counted();
    platformTotal = platform.Counted();
  }
  ASSERT_NE(handle, nullptr);
  DoDisable(handle);
  const std::string sound = root_.ReadFile(ini);
  ASSERT_NE(sound.find("QualityList128Name=API settings"), std::string::npos);
  ASSERT_NE(sound.find("[Stamp256us]"), std::string::npos);
  ASSERT_TRUE(CachesEmpty());
  // One enable from the start: the sound run's INI with a handle, or no handle with an error
  // and the INI as it was.
  int failed = 0;
  auto judge = [&](DriverContext* answer, DWORD error) {
    const std::string now = root_.ReadFile(ini);
    if (answer) {
      EXPECT_EQ(Reserved(now), Reserved(sound)) << "a handle, but not every entry it reserves is stored";
      DoDisable(answer);
    } else {
      ++failed;
      EXPECT_NE(error, static_cast<DWORD>(ERROR_SUCCESS));
      EXPECT_TRUE(now == start) << "a failed enable changed the INI";
    }
    EXPECT_TRUE(CachesEmpty());
  };
  auto fromStart = [&] {
    SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    root_.WriteFile(ini, start);
    SetLastError(ERROR_SUCCESS);
  };

  {
    SCOPED_TRACE("the INI read-only");
    fromStart();
    ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
    DriverContext* answer = enable();
    const DWORD error = GetLastError();
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    judge(answer, error);
  }
  {
    SCOPED_TRACE("the entries there already, the INI read-only");
    SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    root_.WriteFile(ini, sound);
    ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
    DriverContext* answer = enable();
    EXPECT_NE(answer, nullptr);
    if (answer) DoDisable(answer);
    EXPECT_TRUE(root_.ReadFile(ini) == sound);
  }
  // The failing allocation: `points` spread over the whole enable, then each of its last `tail`.
  auto sweep = [](long total, long points, long tail) {
    std::vector<long> ks = AllocationsToFail(total - tail, 2, points);
    for (long k = std::max(1L, total - tail + 1); k <= total; ++k) ks.push_back(k);
    return ks;
  };
  for (const long k : sweep(driverTotal, 24, 40)) {
    SCOPED_TRACE("driver allocation " + std::to_string(k) + " of " + std::to_string(driverTotal));
    fromStart();
    DriverContext* answer = nullptr;
    {
      FailAllocation failing(k);
      answer = enable();
    }
    judge(answer, GetLastError());
  }
  for (const long k : sweep(platformTotal, 96, 120)) {
    SCOPED_TRACE("platform allocation " + std::to_string(k) + " of " + std::to_string(platformTotal));
    fromStart();
    DriverContext* answer = nullptr;
    {
      FailPlatformAllocation failing(k);
      answer = enable();
    }
    judge(answer, GetLastError());
  }
  fromStart();
  EXPECT_GT(failed, 0);
}

TEST_F(ApiFrame, NestedPrinterOpensPutBackTheOuterHandle) {
  InstallApiPrinter();
  DriverContext* handle = DoEnable(kPrinter);
  ASSERT_NE(handle, nullptr);
  ItemPrinterHandles outerSaved, innerSaved;
  HANDLE outer = nullptr, inner = nullptr;
  ASSERT_EQ(OpenItemPrinter(handle, &outer, nullptr, &outerSaved), 1);
  ASSERT_EQ(OpenItemPrinter(handle, &inner, nullptr, &innerSaved), 1);
  EXPECT_EQ(handle->hPrinter, inner);
  CloseItemPrinter(handle, inner, &innerSaved);
  EXPECT_EQ(handle->hPrinter, outer);  // the outer call still has a live printer
  EXPECT_EQ(handle->hPrinter2, outer);
  DWORD needed = 0;
  GetPrinterW(handle->hPrinter, 2, nullptr, 0, &needed);
  EXPECT_GT(needed, 0u);
  CloseItemPrinter(handle, outer, &outerSaved);
  EXPECT_EQ(handle->hPrinter, nullptr);
  DoDisable(handle);
}

// Giving a record back frees exactly what the API handed out for it: no other block of the
// process, whatever address the caller passes or writes into the record.
TEST_F(ApiFrame, CapabilityRecordFreeTakesOnlyRecordsTheApiHandedOut) {
  InstallApiPrinter();
  WriteApiVersion(16);
  DriverContext* handle = DoEnable(kPrinter);
  ASSERT_NE(handle, nullptr);
  const ApiInitInfo info{0, 16};
  ASSERT_EQ(DoInit(1, &info), 1);
  void* foreign = LowMemoryAlloc(812);  // a low block of someone else in the process
  void* other = LowMemoryAlloc(64);
  ASSERT_NE(foreign, nullptr);
  ASSERT_NE(other, nullptr);
  BYTE* record = NewCapabilityRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_LT(reinterpret_cast<UINT_PTR>(record), 0x80000000u);
  EXPECT_TRUE(IsLowMemoryBlock(record, kCapabilityRecordSize));
  void* bitmap = NewCapabilityRecordPart(record, 64);
  void* list = NewCapabilityRecordPart(record, 4 * 3);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(list, nullptr);
  // Parts belong to records handed out only.
  EXPECT_EQ(NewCapabilityRecordPart(foreign, 16), nullptr);
  EXPECT_EQ(NewCapabilityRecordPart(record, 0), nullptr);
  EXPECT_EQ(NewCapabilityRecordPart(nullptr, 16), nullptr);
  // The record's slots as the builder writes them, and one the caller overwrote with the
  // address of a block that is not the record's.
  const DWORD slots[] = {LowMemoryToSlot(bitmap), 3, LowMemoryToSlot(other)};
  std::memcpy(record, &slots[0], 4);
  std::memcpy(record + 8, &slots[1], 8);
  SetApiError(handle, 7);
  // Nothing the API did not hand out is freed: each answers 1 and every block stays.
  int local = 0;
  void* const strangers[] = {foreign, &local, static_cast<BYTE*>(other) + 8, record + 4, nullptr};
  for (void* address : strangers) {
    EXPECT_EQ(DoGetCaps(handle, 0x80000002u, address), 1) << address;
    EXPECT_TRUE(IsLowMemoryBlock(foreign, 812)) << address;
    EXPECT_TRUE(IsLowMemoryBlock(other, 64)) << address;
    EXPECT_TRUE(IsCapabilityRecord(record)) << address;
    EXPECT_TRUE(IsLowMemoryBlock(list, 12)) << address;
  }
  EXPECT_EQ(DoGetLastError(handle), 7);  // a free sets no error
  // The record goes with the parts made for it, not with what its slots hold.
  EXPECT_EQ(DoGetCaps(handle, 0x80000002u, record), 1);
  EXPECT_FALSE(IsCapabilityRecord(record));
  EXPECT_FALSE(IsLowMemoryBlock(record, 1));
  EXPECT_FALSE(IsLowMemoryBlock(bitmap, 1));
  EXPECT_FALSE(IsLowMemoryBlock(list, 1));
  EXPECT_TRUE(IsLowMemoryBlock(other, 64));
  // Given back twice: nothing more is freed.
  EXPECT_EQ(DoGetCaps(handle, 0x80000002u, record), 1);
  EXPECT_TRUE(IsLowMemoryBlock(foreign, 812));
  EXPECT_TRUE(IsLowMemoryBlock(other, 64));
  EXPECT_TRUE(LowMemoryFree(foreign));
  EXPECT_TRUE(LowMemoryFree(other));
  DoDisable(handle);
}

TEST_F(ApiFrame, RecordsStillHandedOutGoWithTheModuleState) {
  BYTE* first = NewCapabilityRecord();
  BYTE* second = NewCapabilityRecord();
  ASSERT_TRUE(first && second);
  void* part = NewCapabilityRecordPart(second, 260);
  ASSERT_NE(part, nullptr);
  ResetApiGlobals();
  EXPECT_FALSE(IsCapabilityRecord(first));
  EXPECT_FALSE(IsCapabilityRecord(second));
  EXPECT_FALSE(IsLowMemoryBlock(part, 1));
}

// The enable's reads of the printer's INI, counted (g_reads, by the file's name) and the
// g_failingRead-th one failing: the platform's first allocation inside it fails.
std::string g_readFile;
int g_reads = 0;
int g_failingRead = 0;
std::optional<FailPlatformAllocation> g_failingAlloc;
void CountAndFailReads(const char* step) {
  if (std::string(step) != "ini read " + g_readFile) return;
  if (++g_reads == g_failingRead && !g_failingAlloc) g_failingAlloc.emplace(1);
}

std::string HostBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The entries an enable reserves are not made again from a read that failed: with each of
// the enable's last reads of the printer's INI failing (where it looks at what it reserved),
// the INI stays as a sound enable leaves it; the reserved stamp is not made again from entry 0
// over its own.
TEST_F(ApiFrame, TheEnablesReservedEntriesAreNotRemadeFromAReadThatFailed) {
  InstallApiPrinter();
  WriteApiVersion(16);
  root_.WriteFile(u"C:\\_kova\\Dorvale.ini", "[Api Sample]\r\nQualityList0=quality0.kst\r\n");
  DriverContext* first = DoEnable(kPrinter);
  ASSERT_NE(first, nullptr);
  const std::u16string ini = GetUserIniPath(first);
  WCHAR section[64] = {};
  MakeStampSection(section, kSpareStampIndex, first);
  const WCHAR* kindKey = GetFieldName(first, fid::kdmWmKind);
  ASSERT_NE(kindKey, nullptr);
  // The reserved stamp holds its own kind, not entry 0's.
  ASSERT_TRUE(WritePrivateProfileStringW(section, kindKey, u"2", ini.c_str()));
  EXPECT_EQ(DoDisable(first), 1);
  const std::string host = root_.HostPath(ini);
  g_readFile = host.substr(host.find_last_of('/') + 1);
  const std::string start = HostBytes(host);
  // A sound enable: its reads counted; it leaves the INI as it was.
  g_reads = 0;
  g_failingRead = 0;
  plat::WatchTestSteps(&CountAndFailReads);
  DriverContext* sound = DoEnable(kPrinter);
  plat::WatchTestSteps(nullptr);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(DoDisable(sound), 1);
  const int reads = g_reads;
  ASSERT_GT(reads, 4);
  ASSERT_EQ(HostBytes(host), start);
  for (int k = reads; k > reads - 6; --k) {
    SCOPED_TRACE("read " + std::to_string(k) + " of " + std::to_string(reads));
    g_reads = 0;
    g_failingRead = k;
    g_failingAlloc.reset();
    plat::WatchTestSteps(&CountAndFailReads);
    DriverContext* handle = DoEnable(kPrinter);
    plat::WatchTestSteps(nullptr);
    const bool fired = g_failingAlloc && g_failingAlloc->Fired();
    g_failingAlloc.reset();
    EXPECT_TRUE(fired);
    if (handle) {
      EXPECT_EQ(DoDisable(handle), 1);
    }
    EXPECT_EQ(HostBytes(host), start);
  }
}

}  // namespace
}  // namespace kovatest
