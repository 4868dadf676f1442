#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/printer_paths.h"
#include "build_paths.h"
#include "context/free_size_load_save.h"
#include "context/job_control_hooks.h"
#include "context/settings_load_save.h"
#include "context/stamp_apply.h"
#include "context_fixture.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "model/model_name_lookup.h"
#include "model/option_lookup.h"
#include "plat/system.h"
#include "plat/ui_driver.h"
#include "stored/custom_media_guard.h"
#include "stored/free_size_list.h"
#include "stored/list_sections.h"
#include "stored/paths_and_names.h"
#include "stored/settings_file.h"
#include "stored/stamp_list.h"
#include "stored_files.h"
#include "win/devmode.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/spool.h"

namespace kovatest {
namespace settings_load_save_test {
namespace {

constexpr const char16_t* kFile = u"C:\\Users\\me\\mine.kst";

class SettingsLoadSave : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
    // An installed printer holds a cleared "BidiFlag": its data can be written back.
    PrinterSpec spec;
    spec.data.push_back({u"PrinterDriverData", u"BidiFlag", plat::spooler::kRegBinary, {0, 0, 0, 0}});
    StartContext(u"Office", std::move(spec));
  }
  DWORD Raw(WORD id) { return ReadFieldRawById(ctx_, id); }
  void SetRaw(WORD id, DWORD value) { WriteFieldRawById(ctx_, id, value); }
  static std::u16string Value(const char16_t* section, const char16_t* key) {
    WCHAR value[300] = {};
    GetPrivateProfileStringW(section, key, u"<missing>", value, 300, kFile);
    return value;
  }
  std::u16string Cached() { return ctx_->work->printerName; }
  std::vector<std::string> FolderNames(const std::u16string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_.HostPath(folder)))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

};

TEST_F(SettingsLoadSave, PlainSaveWritesTheModelSectionAndLeavesTheSettings) {
  const std::u16string printerName = Cached();
  const std::u16string model = GetModelName(ctx_);
  ASSERT_FALSE(model.empty());
  SetRaw(fid::dmCopies, 7);
  const std::vector<BYTE> before(ctx_->settings, ctx_->settings + GetSettingsBufferSize());
  EXPECT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  EXPECT_NE(Value(model.c_str(), u"KstVersion"), u"<missing>");
  EXPECT_EQ(Value(model.c_str(), u"dmCopies"), u"7");
  if (model != printerName) {
    EXPECT_EQ(Value(printerName.c_str(), u"KstVersion"), u"<missing>");
  }
  EXPECT_EQ(std::vector<BYTE>(ctx_->settings, ctx_->settings + GetSettingsBufferSize()), before);
  EXPECT_EQ(Cached(), printerName);
}

TEST_F(SettingsLoadSave, FileOfTheModelLoadsOnAnotherPrinterOfTheModel) {
  SetRaw(fid::dmCopies, 9);
  ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  HANDLE other = Install(u"Branch");
  DriverContext* second = Create(other);
  ASSERT_NE(second, nullptr);
  WriteFieldRawById(second, fid::dmCopies, 1);
  const std::u16string name = second->work->printerName;
  // Empty text values count as missing keys, so the answer is not asserted here.
  LoadSettingsFile(other, kFile, 0, second);
  EXPECT_EQ(GetSettingsFileStatus(second), SFS_OK);
  EXPECT_EQ(ReadFieldRawById(second, fid::dmCopies), 9u);
  EXPECT_EQ(ReadFieldRawById(second, fid::kdmPresetNo) & 0xFFu, 255u);
  EXPECT_EQ(std::u16string(second->work->printerName), name);
  ReleaseContext(second, CTXR_DESTROY);
}

TEST_F(SettingsLoadSave, FileWithThePrintersSectionStillLoads) {
  const std::u16string printerName = Cached();
  // A section named after the printer, as files had before model sections.
  SetRaw(fid::dmCopies, 4);
  ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  std::string text = root_.ReadFile(kFile);
  const std::string modelSection = "[" + U8(GetModelName(ctx_)) + "]";
  ASSERT_EQ(text.find(modelSection), 0u);
  text.replace(0, modelSection.size(), "[" + U8(printerName) + "]");
  root_.WriteFile(kFile, text);
  SetRaw(fid::dmCopies, 2);
  LoadSettingsFile(printer_, kFile, 0, ctx_);
  EXPECT_EQ(Raw(fid::dmCopies), 4u);
  EXPECT_EQ(Raw(fid::kdmPresetNo) & 0xFFu, 255u);
  EXPECT_EQ(Cached(), printerName);
}

TEST_F(SettingsLoadSave, MissingFileGivesZeroAndKeepsTheTransfersStatus) {
  SetRaw(fid::kdmPresetNo, 3);
  EXPECT_EQ(LoadSettingsFile(printer_, u"C:\\Users\\me\\none.kst", 0, ctx_), 0);
  EXPECT_NE(GetSettingsFileStatus(ctx_), SFS_OK);  // the transfer's status is kept
  EXPECT_EQ(Raw(fid::kdmPresetNo) & 0xFFu, 255u);   // and the follow-up ran
}

// A plain load keeps the stamp the file names when the stamp list holds it.
TEST_F(SettingsLoadSave, PlainLoadKeepsTheStampSelection) {
  SetRaw(fid::kdmFuncSelectWaterMark, 1);
  SetRaw(fid::kdmWmID, 3);
  SaveStamp(ctx_, 3);  // the list now holds entries 0 to 3
  ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  SetRaw(fid::kdmWmID, 0);
  LoadSettingsFile(printer_, kFile, 0, ctx_);
  EXPECT_EQ(Raw(fid::kdmFuncSelectWaterMark), 1u);
  EXPECT_EQ(Raw(fid::kdmWmID), 3u);
}

// A plain load stores what it brings in: the free size of its output paper, its stamp and its
// user quality. When the per-printer INI cannot take one (read-only) the load fails with the
// write's error and says so in a box (naming the INI for its lists), the INI as it was; with
// the INI writable the same load says nothing.
TEST_F(SettingsLoadSave, ALoadThatCannotStoreWhatItBringsInFailsAndSaysSo) {
  const std::u16string ini = GetUserIniPath(ctx_);
  for (int i = 0; i < 10; ++i) {
    SetFieldString(ctx_, FindFieldById(ctx_, fid::wdmFreeSizeName), u"Size");
    SetRaw(fid::wdmFreeSizeWidth, 5000);
    SetRaw(fid::wdmFreeSizeLength, 7000);
    ASSERT_TRUE(WriteFreeSizeSection(ctx_, i));
  }
  ASSERT_TRUE(WritePrivateProfileStringW(GetPrinterSectionName(ctx_), u"QualityList0", u"C:\\_kova\\q0.kst",
                                         ini.c_str()));
  const DWORD paper = Raw(fid::kdmOutPaperSize);
  struct Case {
    const char* what;
    std::function<void(bool)> set;  // the file's setting on, or back off
    bool namesIni;
  } const cases[] = {
      {"the free size of the output paper", [&](bool on) { SetRaw(fid::kdmOutPaperSize, on ? 388 : paper); }, true},
      {"the stamp",
       [&](bool on) {
         SetRaw(fid::kdmFuncSelectWaterMark, on ? 1 : 0);
         SetRaw(fid::kdmWmID, 0);
       },
       true},
      {"the user quality", [&](bool on) { SetRaw(fid::kdmUseUserMacro, on ? 1 : 0); }, false},
  };
  if (HasFatalFailure()) return;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set(true);
    if (c.what == cases[2].what) SetFieldValueById(ctx_, fid::kdmUserPrintMacro, 135);
    ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
    c.set(false);
    const std::string before = root_.ReadFile(ini);
    ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
    plat::ui::ClearMessageBoxes();
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadSettingsFile(printer_, kFile, 0, ctx_), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(root_.ReadFile(ini), before);
    const auto& boxes = plat::ui::MessageBoxes();
    EXPECT_EQ(boxes.size(), 1u);
    if (c.namesIni && !boxes.empty()) {
      EXPECT_EQ(boxes[0].text.rfind(ini + u"\r\n\r\n", 0), 0u);
    }
    // The sample's file lacks keys of its own, so a sound load's answer is its transfer's;
    // what it brings in is stored and nothing is said.
    plat::ui::ClearMessageBoxes();
    SetLastError(ERROR_SUCCESS);
    LoadSettingsFile(printer_, kFile, 0, ctx_);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(plat::ui::MessageBoxes().empty());
    c.set(false);
  }
  // With the three together (the quality's file made by the loads above) and only the
  // quality's file read-only, the free size and the stamp stored before it are put back: the
  // INI is as it was.
  {
    SCOPED_TRACE("all three, the quality's file read-only");
    for (const Case& c : cases) c.set(true);
    SetFieldValueById(ctx_, fid::kdmUserPrintMacro, 135);
    ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
    for (const Case& c : cases) c.set(false);
    // The stored entries changed since the file was saved: the load writes the file's over them.
    WCHAR freeSize[kListSectionChars], stamp[kListSectionChars];
    MakeFreeSizeSection(freeSize, 4, ctx_);
    MakeStampSection(stamp, 0, ctx_);
    ASSERT_TRUE(WritePrivateProfileStringW(freeSize, u"wdmFreeSizeWidth", u"6000", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(stamp, u"wdmWmChar", u"LATER", ini.c_str()));
    const std::string before = root_.ReadFile(ini);
    const std::u16string quality = u"C:\\_kova\\q0.kst";
    ASSERT_TRUE(SetFileAttributesW(quality.c_str(), FILE_ATTRIBUTE_READONLY));
    plat::ui::ClearMessageBoxes();
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadSettingsFile(printer_, kFile, 0, ctx_), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributesW(quality.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(root_.ReadFile(ini), before);
    EXPECT_EQ(plat::ui::MessageBoxes().size(), 1u);
    plat::ui::ClearMessageBoxes();
    for (const Case& c : cases) c.set(false);
  }
  plat::ui::ClearMessageBoxes();
}

// Where the profile reads of the file stand among a load's allocations.
std::vector<long> g_readsAt;
void NoteReadOfTheFile(const char* step) {
  if (std::string(step) == "ini read mine.kst") g_readsAt.push_back(AllocationsCountedSoFar());
}

// A load of another machine's file, or of a file that turned out unreadable after its first
// key was read, brings in no authentication mode: neither the field nor the printer's data
// takes the file's.
TEST_F(SettingsLoadSave, ALoadThatFailedBringsInNoAuthenticationMode) {
  const WORD id = fid::kdmPrnFuncAuthenticationMode;
  SettingField* field = FindFieldById(ctx_, id);
  ASSERT_NE(field, nullptr);
  // The printer's data under the field's own key (the sample's field has none: its value is
  // then what tells).
  const auto stored = [&] {
    if (!field->key) return std::string();
    BYTE value[16] = {};
    DWORD type = 0, needed = 0;
    const DWORD rc = GetPrinterDataW(printer_, const_cast<LPWSTR>(field->key), &type, value, sizeof value, &needed);
    return std::to_string(rc) + ":" + std::string(reinterpret_cast<const char*>(value), needed);
  };
  const std::u16string model = GetModelName(ctx_);
  SetRaw(id, 1);
  ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  {
    SCOPED_TRACE("another machine's file");
    ASSERT_TRUE(WritePrivateProfileStringW(model.c_str(), u"KstMachine", u"1", kFile));
    SetRaw(id, 0);
    const std::string before = stored();
    EXPECT_EQ(LoadSettingsFile(printer_, kFile, 0, ctx_), 1);
    EXPECT_EQ(GetSettingsFileStatus(ctx_), SFS_HEADER_MISMATCH);
    EXPECT_EQ(Raw(id), 0u);
    EXPECT_EQ(stored(), before);
  }
  SetRaw(id, 1);
  ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  // Each allocation of the load between its first read of the file and its next one failing
  // in turn: a load whose file turned out unreadable there brings in nothing.
  g_readsAt.clear();
  SetRaw(id, 0);
  {
    FailAllocation count(0);
    plat::WatchTestSteps(&NoteReadOfTheFile);
    LoadSettingsFile(printer_, kFile, 0, ctx_);
    plat::WatchTestSteps(nullptr);
  }
  ASSERT_EQ(GetSettingsFileStatus(ctx_), SFS_OK);
  ASSERT_EQ(Raw(id), 1u);  // the sound load brings it in
  ASSERT_GE(g_readsAt.size(), 2u);
  int unreadable = 0;
  for (long k = g_readsAt[0] + 1; k <= g_readsAt[1]; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k));
    SetRaw(id, 0);
    const std::string before = stored();
    CallWithAllocationFailing(k, [&] { return LoadSettingsFile(printer_, kFile, 0, ctx_); }, -1);
    if (GetSettingsFileStatus(ctx_) != SFS_UNREADABLE) continue;
    ++unreadable;
    EXPECT_EQ(Raw(id), 0u);
    EXPECT_EQ(stored(), before);
  }
  EXPECT_GT(unreadable, 0);
}

// The job-control library's calls as the tests see them: what a load hands it to store, and
// where among the load's allocations it read the items it keeps.
struct JobItemsSeen {
  int stores = 0;         // the items handed to be written or stored
  DWORD storeAnswer = 0;  // what the store answers (0: stored)
  long readAt = 0;        // the allocations counted when the items were read
};
JobItemsSeen g_items;
DWORD SeenRead(DriverContext*, DWORD) {
  g_items.readAt = AllocationsCountedSoFar();
  return 0;
}
DWORD SeenWrite(DriverContext*, DWORD) {
  ++g_items.stores;
  return 0;
}
DWORD SeenStore(DriverContext*, DWORD) {
  ++g_items.stores;
  if (g_items.storeAnswer) SetLastError(ERROR_ACCESS_DENIED);
  return g_items.storeAnswer;
}
DWORD SeenNothing(DriverContext*) { return 0; }
DWORD SeenNothingMasked(DriverContext*, DWORD) { return 0; }

// A load whose merge fails (allocations failing at points spread over it, most of them after
// the items were read, where the merge runs), or whose job-control items cannot be stored,
// stores none of the items, says that it failed, and leaves every file as it was; a load that
// succeeds stores them once and the files as the sound load leaves them.
TEST_F(SettingsLoadSave, ALoadThatFailsStoresNoJobItems) {
  const JobControlHooks kept = JobControlCalls();
  SetJobControlHooks({SeenNothing, SeenNothing, SeenRead, SeenWrite, SeenNothingMasked, SeenWrite, SeenNothingMasked,
                      SeenStore});
  struct HooksBack {
    JobControlHooks hooks;
    ~HooksBack() { SetJobControlHooks(hooks); }
  } back{kept};
  SetRaw(fid::kdmFuncSelectWaterMark, 1);
  SetRaw(fid::kdmWmID, 0);
  ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  SetRaw(fid::kdmFuncSelectWaterMark, 0);
  const std::vector<BYTE> settings(ctx_->settings, ctx_->settings + GetSettingsBufferSize());
  const StoredFiles raw = RawFilesOfRoot(root_.Host());
  const StoredFiles before = StoredFilesOfRoot(root_.Host());
  const auto setBack = [&] {
    PutBackRawFiles(root_.Host(), raw);
    std::memcpy(ctx_->settings, settings.data(), settings.size());
    g_items = JobItemsSeen{};
    plat::ui::ClearMessageBoxes();
  };
  LoadFailure failed = LoadFailure::kNone;
  const auto load = [&] { return LoadSettingsFile(printer_, kFile, 0, ctx_, &failed); };
  long total = 0;
  setBack();
  {
    FailAllocation count(0);
    load();
    total = count.Counted();
  }
  ASSERT_EQ(failed, LoadFailure::kNone);
  ASSERT_EQ(g_items.stores, 1);
  const long readAt = g_items.readAt;
  ASSERT_GT(readAt, 0);
  const StoredFiles sound = StoredFilesOfRoot(root_.Host());
  ASSERT_NE(sound, before) << "the sound load stores nothing";
  std::vector<long> ks = AllocationsToFail(readAt, 2, 4);
  for (long n = 1; n <= 12; ++n) ks.push_back(readAt + (total - readAt) * n / 12);
  int failures = 0;
  for (const long k : ks) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total) + ", the items read at " +
                 std::to_string(readAt));
    setBack();
    failed = LoadFailure::kNone;
    const bool escaped = CallWithAllocationFailing(k, [&] { return load() >= 0; }, false) == false;
    const StoredFiles now = StoredFilesOfRoot(root_.Host());
    if (escaped || failed != LoadFailure::kNone) {
      ++failures;
      EXPECT_EQ(g_items.stores, 0);
      EXPECT_TRUE(now == before) << (escaped ? "escaped\n" : "failed\n") << StoredFileDifferences(before, now);
      // The load's box says what it could not store; a file it could not read its caller says.
      if (!escaped) {
        EXPECT_EQ(plat::ui::MessageBoxes().size(), failed == LoadFailure::kSaid ? 1u : 0u);
      }
    } else {
      EXPECT_EQ(g_items.stores, 1);
      EXPECT_TRUE(now == sound) << StoredFileDifferences(sound, now);
    }
  }
  EXPECT_GT(failures, 0);
  {
    SCOPED_TRACE("the items cannot be stored");
    setBack();
    g_items.storeAnswer = ERROR_ACCESS_DENIED;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(failed, LoadFailure::kSaid);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(plat::ui::MessageBoxes().size(), 1u);
    const StoredFiles now = StoredFilesOfRoot(root_.Host());
    EXPECT_TRUE(now == before) << StoredFileDifferences(before, now);
  }
  setBack();
}

TEST_F(SettingsLoadSave, OldSystemKindForcesTheColourMatchingDefaults) {
  ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  WritePrivateProfileStringW(GetModelName(ctx_), u"dmICMMethod", u"3", kFile);
  WritePrivateProfileStringW(GetModelName(ctx_), u"kdmColorMatching", u"1", kFile);
  SetStateByte(ctx_, 707, 1);
  LoadSettingsFile(printer_, kFile, 0, ctx_);
  EXPECT_EQ(Raw(fid::dmICMMethod), 1u);
  EXPECT_EQ(Raw(28), 1u);
  EXPECT_EQ(Raw(fid::kdmColorMatching), 0u);
  EXPECT_EQ(Raw(fid::dmFields) & (DM_ICMMETHOD | DM_ICMINTENT | DM_MEDIATYPE), 0u);
  EXPECT_EQ(GetStateByte(ctx_, 707), 1u);
}

// Without the copy that undoes the pre-save work nothing is saved and nothing is touched.
TEST_F(SettingsLoadSave, SaveWithoutItsCopyLeavesTheSettingsAlone) {
  SetRaw(fid::dmCopies, 7);
  SetRaw(fid::dmPaperSize, 0);  // inconsistent with the form: the pre-save work derives it
  const std::vector<BYTE> before(ctx_->settings, ctx_->settings + GetSettingsBufferSize());
  plat::FailAllocationsOfSize(GetSettingsBufferSize());
  const int saved = SaveSettingsFile(printer_, kFile, 0, ctx_);
  plat::FailAllocationsOfSize(0);
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(std::vector<BYTE>(ctx_->settings, ctx_->settings + GetSettingsBufferSize()), before);
  EXPECT_EQ(Value(GetModelName(ctx_), u"dmCopies"), u"<missing>");
}

// A file whose numbers are all out of range loads no value beyond its field's type or value
// map: the settings come out as a load of the file as it was saved leaves them.
TEST_F(SettingsLoadSave, OutOfRangeNumbersOfAFileAreNotTaken) {
  ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  const std::string saved = root_.ReadFile(kFile);
  LoadSettingsFile(printer_, kFile, 0, ctx_);
  const WORD ids[] = {fid::kdmUIModeChange,     fid::kdmLanguageID,    fid::dmCopies,
                      fid::kdmFuncSelectDuplex, fid::kdmFuncSelectNup, fid::kdmFuncSelectWaterMark,
                      fid::kdmFuncSelectStaple, fid::kdmMediaType,     fid::dmPaperSize};
  std::vector<DWORD> clean;
  for (WORD id : ids) clean.push_back(Raw(id));
  // Every number but the header's becomes 99999999999999999999.
  std::string hostile;
  std::size_t at = 0;
  while (at < saved.size()) {
    std::size_t end = saved.find('\n', at);
    end = end == std::string::npos ? saved.size() : end + 1;
    std::string line = saved.substr(at, end - at);
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos && line.compare(0, 3, "Kst") != 0 && line.size() > equals + 1 &&
        (std::isdigit(static_cast<unsigned char>(line[equals + 1])) || line[equals + 1] == '-'))
      line = line.substr(0, equals + 1) + "99999999999999999999\r\n";
    hostile += line;
    at = end;
  }
  root_.WriteFile(kFile, hostile);
  LoadSettingsFile(printer_, kFile, 0, ctx_);
  for (std::size_t i = 0; i < std::size(ids); ++i) EXPECT_EQ(Raw(ids[i]), clean[i]) << ids[i];
}

// A printer of the sample model, whose options the loads check values against.
class SettingsLoadOfTheSample : public SettingsLoadSave {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    std::ifstream in(SourceDir() + "/samples/KOVA1.KMD", std::ios::binary);
    root_.WriteFile(kDataFile, std::string(std::istreambuf_iterator<char>(in), {}));
    root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
    StartContext(u"Office");
    ASSERT_NE(ctx_->model, nullptr);
  }
};

// A value of the field's type that the field's value map does not know, read from a settings
// file, takes the model's default (a value of the map stays), whether a merge follows the load (a plain load) or not (a
// preset's load, whose choices the sheet keeps).
TEST_F(SettingsLoadOfTheSample, OutOfMapValuesOfAFileTakeTheDefault) {
  struct Case {
    WORD id;
    const char16_t* key;
    const char16_t* value;
    DWORD kept;  // the stored value a value of the map keeps; 0: the default
  } const cases[] = {
      {fid::kdmMediaType, u"kdmMediaType", u"1000", 0},
      {fid::kdmMediaType, u"kdmMediaType", u"4294967295", 0},
      {fid::kdmMediaType, u"kdmMediaType", u"2", 2},
      {fid::dmDefaultSource, u"dmDefaultSource", u"999", 0},
      {fid::dmDefaultSource, u"dmDefaultSource", u"4294967295", 0},
      {fid::dmDefaultSource, u"dmDefaultSource", u"257", 257},
      {fid::kdmOutputTrayID, u"kdmOutputTrayID", u"999", 0},
      {fid::kdmOutputTrayID, u"kdmOutputTrayID", u"4294967295", 0},
      {fid::kdmOutputTrayID, u"kdmOutputTrayID", u"1", 1},
  };
  const struct Load {
    const char* name;
    DWORD flags;
  } loads[] = {{"plain", 0}, {"preset", SFT_PRESET | SFT_QUIET}};
  const std::u16string model = GetModelName(ctx_);
  for (const Load& load : loads) {
    // A preset's file is saved as a preset, in the printer's section.
    const DWORD save = load.flags & SFT_PRESET;
    const std::u16string section = save ? Cached() : model;
    DeleteFileW(kFile);
    for (const Case& c : cases) SetFieldValueById(ctx_, c.id, GetOptionDefaultValue(c.id, ctx_));
    ASSERT_EQ(SaveSettingsFile(printer_, kFile, save, ctx_), 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << load.name << " " << c.id << "=" << U8(c.value));
      // The stored value of the model's default, through the field's map.
      SetFieldValueById(ctx_, c.id, GetOptionDefaultValue(c.id, ctx_));
      const DWORD byDefault = Raw(c.id);
      const std::u16string saved = Value(section.c_str(), c.key);
      ASSERT_NE(saved, u"<missing>");
      ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), c.key, c.value, kFile));
      SetRaw(c.id, 12345);
      LoadSettingsFile(printer_, kFile, load.flags, ctx_);
      EXPECT_EQ(Raw(c.id), c.kept ? c.kept : byDefault);
      ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), c.key, saved.c_str(), kFile));
    }
  }
}

// A full disk refuses a save: the file stays as it was (or absent) and the error shown is
// the disk's, not that of whatever call ran after the failing write.
TEST_F(SettingsLoadSave, SaveOnAFullDiskLeavesTheFileAndReportsTheDiskFull) {
  struct Case {
    const char* name;
    bool existing;
  } const cases[] = {{"an older file", true}, {"no file yet", false}};
  const std::string old = "[Other]\r\nKeep=1\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.existing) root_.WriteFile(kFile, old);
    else DeleteFileW(kFile);
    SetRaw(fid::dmCopies, 7);
    // Room for the keys written one by one, not for the whole settings section.
    plat::FailWritesPastSize(4096);
    SetLastError(0);
    const int saved = SaveSettingsFile(printer_, kFile, 0, ctx_);
    const DWORD error = GetLastError();
    plat::FailWritesPastSize(0);
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(error, ERROR_DISK_FULL);
    if (c.existing) EXPECT_EQ(root_.ReadFile(kFile), old);
    else EXPECT_EQ(GetFileAttributesW(kFile), INVALID_FILE_ATTRIBUTES);
    // No copy is left beside the file.
    const std::vector<std::string> names =
        c.existing ? std::vector<std::string>{"keep.txt", "mine.kst"} : std::vector<std::string>{"keep.txt"};
    EXPECT_EQ(FolderNames(u"C:\\Users\\me"), names);
  }
  // With room again the same save goes through.
  ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  EXPECT_EQ(Value(GetModelName(ctx_), u"dmCopies"), u"7");
}

TEST_F(SettingsLoadSave, CustomMediaIdsAreSavedAsPlainMediaAndKept) {
  ctx_->work->specialModelMask |= 1u;
  SetRaw(fid::kdmHidden2Func21, 0);
  SetRaw(fid::kdmMediaType, 1030);
  ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  EXPECT_EQ(Raw(fid::kdmMediaType), 1030u);
  EXPECT_NE(Value(GetModelName(ctx_), u"kdmMediaType"), u"1030");
  // Without the model bit the value goes as it is.
  ctx_->work->specialModelMask &= ~1u;
  ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  EXPECT_EQ(Value(GetModelName(ctx_), u"kdmMediaType"), u"1030");
}

TEST_F(SettingsLoadSave, ProtectAndRestorePutBackOnlyTheReplacedRows) {
  SetRaw(fid::kdmMediaType, 1025);
  SetRaw(fid::kdmCoverMediaType, 1041);
  ASSERT_EQ(ProtectCustomMediaValues(ctx_), 1);
  EXPECT_NE(Raw(fid::kdmMediaType), 1025u);
  EXPECT_EQ(Raw(fid::kdmCoverMediaType), 1041u);
  SetRaw(fid::kdmCoverMediaType, 5);
  RestoreCustomMediaValues(ctx_);
  EXPECT_EQ(Raw(fid::kdmMediaType), 1025u);
  EXPECT_EQ(Raw(fid::kdmCoverMediaType), 5u);
  RestoreCustomMediaValues(ctx_);  // nothing held: nothing changes
  EXPECT_EQ(Raw(fid::kdmMediaType), 1025u);
}

TEST_F(SettingsLoadSave, LanguageSectionSaveUsesTheLanguageCode) {
  SetRaw(fid::kdmLanguageID, 1);
  SetRaw(fid::dmCopies, 3);
  ASSERT_EQ(SaveSettingsFile(printer_, kFile, SFT_LANGSECTION, ctx_), 1);
  EXPECT_EQ(Value(u"us", u"dmCopies"), u"3");
}

// A save with allocation k failing, for k spread over every allocation it makes, plain, of
// the language section and of a model with custom media: the save answers, never throws; it
// fails with the failing call's error and the file as it was, or saves what the save with
// nothing failing saves. Either way the context keeps its settings and its printer name,
// which the save puts aside for the section it writes: a later save of that context writes
// under the printer's own name.
TEST_F(SettingsLoadSave, ASaveThatRunsOutOfMemoryLeavesTheSettingsAndThePrinterNameAsTheyWere) {
  const struct Case {
    const char* name;
    DWORD flags;
    bool customMedia;
  } cases[] = {{"plain", 0, false}, {"language section", SFT_LANGSECTION, false}, {"custom media", 0, true}};
  const std::string start = "[old]\r\nkept=1\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRaw(fid::kdmLanguageID, 1);
    SetRaw(fid::dmCopies, 6);
    if (c.customMedia) {
      ctx_->work->specialModelMask |= 1u;
      SetRaw(fid::kdmHidden2Func21, 0);
      SetRaw(fid::kdmMediaType, 1030);
    }
    const std::u16string name = Cached();
    ASSERT_NE(name, u"");
    const std::vector<BYTE> settings(ctx_->settings, ctx_->settings + GetSettingsBufferSize());
    root_.WriteFile(kFile, start);
    long total = 0;
    {
      FailAllocation count(0);
      ASSERT_EQ(SaveSettingsFile(printer_, kFile, c.flags, ctx_), 1);
      total = count.Counted();
    }
    const std::string sound = root_.ReadFile(kFile);
    ASSERT_GT(total, 0);
    int failed = 0;
    for (const long k : AllocationsToFail(total, 8, 48)) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
      root_.WriteFile(kFile, start);
      int saved = -1;
      SetLastError(ERROR_SUCCESS);
      try {
        FailAllocation failing(k);
        saved = SaveSettingsFile(printer_, kFile, c.flags, ctx_);
      } catch (...) {
        ADD_FAILURE() << "the failure left the save";
      }
      if (saved == 0) {
        ++failed;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_EQ(root_.ReadFile(kFile), start);
      } else if (saved == 1) {
        EXPECT_EQ(root_.ReadFile(kFile), sound);
      }
      EXPECT_EQ(Cached(), name);
      EXPECT_TRUE(std::vector<BYTE>(ctx_->settings, ctx_->settings + GetSettingsBufferSize()) == settings);
    }
    EXPECT_GT(failed, 0);
    ctx_->work->specialModelMask &= ~1u;
  }
}

// A load of a file written for the model puts the model's name in the printer name's place
// while it reads; a load that runs out of memory part way gives the printer its name back.
TEST_F(SettingsLoadSave, ALoadThatRunsOutOfMemoryGivesThePrinterItsNameBack) {
  SetRaw(fid::dmCopies, 4);
  ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  ASSERT_NE(Value(GetModelName(ctx_), u"KstVersion"), u"<missing>");
  const std::u16string name = Cached();
  SetRaw(fid::dmCopies, 2);
  long total = 0;
  {
    // Empty text values count as missing keys, so the answer is not asserted here.
    FailAllocation count(0);
    LoadSettingsFile(printer_, kFile, 0, ctx_);
    total = count.Counted();
  }
  ASSERT_EQ(Raw(fid::dmCopies), 4u);
  ASSERT_GT(total, 0);
  for (const long k : AllocationsToFail(total, 8, 48)) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
    CallWithAllocationFailing(k, [&] { return LoadSettingsFile(printer_, kFile, 0, ctx_); }, 0);
    EXPECT_EQ(Cached(), name);
  }
}

}  // namespace
}  // namespace settings_load_save_test
}  // namespace kovatest
