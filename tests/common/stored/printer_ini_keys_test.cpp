// The per-printer install keys copied into the printer's section of the per-printer INI.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "allocation_faults.h"
#include "base/ini_files.h"
#include "base/install_scope.h"
#include "base/printer_paths.h"
#include "build_paths.h"
#include "context_fixture.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "stored/paths_and_names.h"
#include "stored/printer_ini_keys.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"

namespace kovatest {
namespace printer_ini_keys_test {
namespace {

std::string SampleModel() {
  std::ifstream in(kovatest::SourceDir() + "/samples/KOVA1.KMD", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PrinterIniKeysTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    root_.WriteFile(kDataFile, SampleModel());
    root_.WriteFile(u"C:\\drv\\KOVAUIUS.rc", "");
    printer_ = Install(u"Keys Printer");
    context_ = Create(printer_);
    ASSERT_NE(context_, nullptr);
    ini_ = GetUserIniPath(context_);
    ASSERT_FALSE(ini_.empty());
    CreateDirectoryW(ini_.substr(0, ini_.rfind(u'\\')).c_str(), nullptr);
    language_ = GetLanguageSectionName(context_);
    ASSERT_FALSE(language_.empty());
  }
  void TearDown() override {
    ReleaseContext(context_, CTXR_DESTROY);
    ContextTest::TearDown();
  }
  std::u16string Key(const WCHAR* key) {
    WCHAR value[128] = {};
    ReadIniString(u"Keys Printer", key, u"<none>", value, 128, ini_.c_str());
    return value;
  }
  void SecondIni(const std::string& keys) {
    root_.WriteFile(u"C:\\drv\\Dorvale2.ini", "[" + std::string(language_.begin(), language_.end()) + "]\r\n" + keys);
  }
  HANDLE printer_ = nullptr;
  DriverContext* context_ = nullptr;
  std::u16string ini_;
  std::u16string language_;
};

TEST_F(PrinterIniKeysTest, TheModelKeysGoToThePrintersSection) {
  SecondIni("MergeKey=K1\r\nDrvDefJobMergePath=old\r\nDrvDefJobMergePath2k=C:\\merge\r\nDrvDefPreviewPath2k=C:\\pv\r\n");
  root_.WriteFile(ini_, "[Keys Printer]\r\nMergeKey=mine\r\nMergeSubKey=mine\r\n");
  ASSERT_EQ(CopyPrinterIniKeys(context_, 0, nullptr), 1);
  EXPECT_EQ(Key(u"MergeKey"), u"K1");
  EXPECT_EQ(Key(u"MergeSubKey"), u"") << "a key the model INI lacks is emptied";
  EXPECT_EQ(Key(u"DrvDefJobMergePath"), u"C:\\merge") << "the path keys have their own names per system";
  EXPECT_EQ(Key(u"DrvDefPreviewPath"), u"C:\\pv");
  EXPECT_EQ(Key(u"PresetRefresh"), u"0");
}

TEST_F(PrinterIniKeysTest, ModeTwoOnlyClearsWhatTheModelLeavesEmpty) {
  SecondIni("MergeKey=K1\r\n");
  root_.WriteFile(ini_, "[Keys Printer]\r\nMergeKey=mine\r\nMergeSubKey=mine\r\n");
  ASSERT_EQ(CopyPrinterIniKeys(context_, 2, nullptr), 1);
  EXPECT_EQ(Key(u"MergeKey"), u"mine");
  EXPECT_EQ(Key(u"MergeSubKey"), u"");
  EXPECT_EQ(Key(u"PresetRefresh"), u"1");
}

// The package may give its printers chapter limits in the language section of the second
// model INI; the install copies them into the printer's section (and the context, whose
// device settings are saved after the copy). A limit it does not give stays as the printer
// has it; the repair mode leaves them alone.
TEST_F(PrinterIniKeysTest, ThePackagesChapterLimitsGoToThePrinter) {
  struct Case {
    const char* name;
    int mode;
    std::string package;
    std::u16string max, trayMax;
  } const cases[] = {
      {"both given", 0, "ChapterMax=12\r\nChapterTrayMax=3\r\n", u"12", u"3"},
      {"one given", 0, "ChapterTrayMax=2\r\n", u"5", u"2"},
      {"none given", 0, "", u"5", u"1"},
      {"not a count", 0, "ChapterMax=-4\r\n", u"5", u"1"},
      {"repair mode", 2, "ChapterMax=12\r\n", u"5", u"1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SecondIni("MergeKey=K1\r\n" + c.package);
    root_.WriteFile(ini_, "[Keys Printer]\r\nChapterMax=5\r\nChapterTrayMax=1\r\n");
    // The context holds what the printer has, as a load of its device settings leaves it.
    WriteFieldRawById(context_, fid::wdmChapterMax, 5);
    WriteFieldRawById(context_, fid::wdmChapterTrayMax, 1);
    ASSERT_EQ(CopyPrinterIniKeys(context_, c.mode, nullptr), 1);
    EXPECT_EQ(Key(u"ChapterMax"), c.max);
    EXPECT_EQ(Key(u"ChapterTrayMax"), c.trayMax);
    EXPECT_EQ(std::to_string(ReadFieldRawById(context_, fid::wdmChapterMax)),
              std::string(c.max.begin(), c.max.end()));
  }
}

TEST_F(PrinterIniKeysTest, ValueModesSetOrDeleteTheirKeysOnly) {
  struct Case {
    int mode;
    const WCHAR* value;
    std::u16string defaultKst, batchInstKst;
  };
  const Case cases[] = {
      {1, u"C:\\a.ksb", u"C:\\a.ksb", u"B"},
      {3, u"C:\\b.ksb", u"C:\\b.ksb", u"C:\\b.ksb"},
      {4, u"C:\\c.ksb", u"D", u"C:\\c.ksb"},
      {4, nullptr, u"D", u"<none>"},
      {3, nullptr, u"<none>", u"<none>"},
  };
  for (const Case& c : cases) {
    root_.WriteFile(ini_, "[Keys Printer]\r\nDefaultKst=D\r\nBatchInstKst=B\r\nMergeKey=M\r\n");
    EXPECT_EQ(CopyPrinterIniKeys(context_, c.mode, c.value), 1) << c.mode;
    EXPECT_EQ(Key(u"DefaultKst"), c.defaultKst) << c.mode;
    EXPECT_EQ(Key(u"BatchInstKst"), c.batchInstKst) << c.mode;
    EXPECT_EQ(Key(u"MergeKey"), u"M") << c.mode;
  }
  EXPECT_EQ(CopyPrinterIniKeys(context_, 5, u"x"), 0);
  EXPECT_EQ(CopyPrinterIniKeys(nullptr, 1, u"x"), 0);
}


// The keys of a mode (1: the package's "DefaultKst"; 0: the model keys and the device
// settings saved after them) with the k-th allocation failing, for k spread over every
// allocation of the call: the call answers failure, or success with every key the call with
// nothing failing writes; a failure never leaves only the old keys behind a success.
TEST_F(PrinterIniKeysTest, AFailedWriteOfTheKeysAnswersFailure) {
  SecondIni("MergeKey=K1\r\nDrvDefJobMergePath2k=C:\\merge\r\n");
  const std::string start = "[Keys Printer]\r\nMergeKey=mine\r\nDefaultKst=D\r\n";
  for (const int mode : {1, 0}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const WCHAR* value = mode == 1 ? u"C:\\drv\\pack.ksb" : nullptr;
    root_.WriteFile(ini_, start);
    long total = 0;
    {
      FailAllocation count(0);
      ASSERT_EQ(CopyPrinterIniKeys(context_, mode, value), 1);
      total = count.Counted();
    }
    const std::string sound = root_.ReadFile(ini_);
    ASSERT_NE(sound, start);
    ASSERT_GT(total, 0);
    int failed = 0;
    for (const long k : AllocationsToFail(total, 0, 96)) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
      root_.WriteFile(ini_, start);
      if (CallWithAllocationFailing(k, [&] { return CopyPrinterIniKeys(context_, mode, value); }, 0)) {
        EXPECT_EQ(root_.ReadFile(ini_), sound);
      } else {
        ++failed;
      }
    }
    EXPECT_GT(failed, 0);
  }
}

// A read of the model INI or of the printer's data that fails inside the system is not an
// empty value: the keys are not written from it, and the copy fails with the read's error.
TEST_F(PrinterIniKeysTest, AReadThatFailsWritesNothing) {
  SecondIni("MergeKey=K1\r\nDrvDefJobMergePath2k=C:\\merge\r\nChapterMax=7\r\n");
  const std::string start = "[Keys Printer]\r\nMergeKey=mine\r\nDefaultKst=D\r\n";
  for (const int mode : {0, 2}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    // A first copy takes the package's chapter limits into the context; the runs compared
    // start from there.
    ASSERT_EQ(CopyPrinterIniKeys(context_, mode, nullptr), 1);
    root_.WriteFile(ini_, start);
    long total = 0;
    {
      FailPlatformAllocation count(0);
      ASSERT_EQ(CopyPrinterIniKeys(context_, mode, nullptr), 1);
      total = count.Counted();
    }
    const std::string sound = root_.ReadFile(ini_);
    ASSERT_NE(sound, start);
    ASSERT_GT(total, 0);
    int failed = 0;
    // The reads come before the one write, within the call's first quarter of allocations:
    // each of the first ones, then some spread over that quarter.
    for (const long k : AllocationsToFail(total / 4, 40, 16)) {
      SCOPED_TRACE("platform allocation " + std::to_string(k) + " of " + std::to_string(total));
      root_.WriteFile(ini_, start);
      SetLastError(ERROR_SUCCESS);
      int copied = 0;
      {
        FailPlatformAllocation failing(k);
        copied = CopyPrinterIniKeys(context_, mode, nullptr);
      }
      if (copied) {
        EXPECT_EQ(root_.ReadFile(ini_), sound);
      } else {
        ++failed;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_EQ(root_.ReadFile(ini_), start);
      }
    }
    EXPECT_GT(failed, 0);
  }
}

}  // namespace
}  // namespace printer_ini_keys_test
}  // namespace kovatest
