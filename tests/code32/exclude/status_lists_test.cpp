// The settings file, preset and chapter page status items, and the chapter-list service.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/page_records.h"
#include "base/printer_paths.h"
#include "failing_step.h"
#include "context/preset_apply.h"
#include "context/settings_load_save.h"
#include "job_control_double_log.h"
#include "status_fixture.h"
#include "status_item_ids.h"
#include "status_jobs.h"
#include "status_lists.h"
#include "stored/custom_media_guard.h"
#include "fields/languages.h"
#include "stored/list_keys.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/profile.h"

namespace kovatest {
namespace status_lists_test {
namespace {

using StatusLists = StatusPrinterTest;

std::vector<BYTE> ChapterRecord(std::vector<std::pair<DWORD, DWORD>> words) {
  std::vector<BYTE> record(40, 0);
  for (const auto& [offset, value] : words) std::memcpy(record.data() + offset, &value, 4);
  return record;
}

// The chapter limits the chapter module reads from the per-printer INI: ten entries, three
// trays.
void AllowChapters(DriverContext* handle) {
  const WCHAR* ini = nullptr;
  const WCHAR* section = nullptr;
  ASSERT_TRUE(UserListLocation(handle, ini, section));
  std::u16string folder(ini);
  folder.resize(folder.rfind(u'\\'));
  CreateDirectoryW(folder.c_str(), nullptr);
  WritePrivateProfileStringW(section, u"ChapterMax", u"10", ini);
  WritePrivateProfileStringW(section, u"ChapterTrayMax", u"3", ini);
  ReadChapterLimits(handle);
}

// Inserts page `first` (kind 1) through the item; the answer.
std::int32_t InsertPage(DriverContext* handle, DWORD first) {
  std::vector<BYTE> record = ChapterRecord({{0, 1}, {4, 1}, {8, 1}, {20, first}, {24, 1}});
  return DoSetStatus(handle, STI_CHAPTER_PAGES, record.data(), nullptr, 0);
}

std::vector<DWORD> Pages(DriverContext* handle) {
  std::vector<DWORD> pages;
  int capacity = 0;
  const ChapterEntry* list = ChapterArray(handle, &capacity);
  for (DWORD i = 0; i < ReadFieldRawById(handle, fid::wdmChapterNum) && static_cast<int>(i) < capacity; ++i)
    pages.push_back(list[i].pageNumber);
  return pages;
}

// Chapter pages through item 67: an insert keeps the list sorted, a page inserted again
// replaces its entry, deleting the last entry or clearing the list switches chapters off.
TEST_F(StatusLists, ChapterPagesInsertReplaceDeleteAndClear) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  AllowChapters(handle);
  ASSERT_EQ(InsertPage(handle, 5), 0);
  EXPECT_EQ(ReadFieldRawById(handle, fid::kdmFuncSelectChapter), 1u);
  ASSERT_EQ(InsertPage(handle, 11), 0);
  ASSERT_EQ(InsertPage(handle, 5), 0);
  ASSERT_EQ(InsertPage(handle, 3), 0);
  EXPECT_EQ(Pages(handle), (std::vector<DWORD>{3, 5, 11}));
  std::vector<BYTE> read = ChapterRecord({{16, 3}});
  ASSERT_EQ(DoGetStatus(handle, STI_CHAPTER_PAGES, read.data(), 2), 40);
  EXPECT_EQ(Word(read, 4), 1u);
  EXPECT_EQ(Word(read, 12), 3u);
  EXPECT_EQ(Word(read, 20), 11u);
  EXPECT_EQ(Word(read, 24), 1u);
  EXPECT_EQ(Word(read, 36), 11u);  // a single page is its own last page
  read = ChapterRecord({{16, 4}});
  EXPECT_EQ(DoGetStatus(handle, STI_CHAPTER_PAGES, read.data(), 2), -1);
  EXPECT_EQ(DoGetLastError(handle), 7);

  std::vector<BYTE> remove = ChapterRecord({{0, 2}, {4, 1}, {8, 2}, {16, 2}});
  ASSERT_EQ(DoSetStatus(handle, STI_CHAPTER_PAGES, remove.data(), nullptr, 0), 0);
  EXPECT_EQ(Pages(handle), (std::vector<DWORD>{3, 11}));
  std::vector<BYTE> clear = ChapterRecord({{0, 2}, {4, 1}, {8, 3}});
  ASSERT_EQ(DoSetStatus(handle, STI_CHAPTER_PAGES, clear.data(), nullptr, 0), 0);
  EXPECT_EQ(Pages(handle), std::vector<DWORD>{});
  EXPECT_EQ(ReadFieldRawById(handle, fid::kdmFuncSelectChapter), 0u);

  ASSERT_EQ(InsertPage(handle, 7), 0);
  remove = ChapterRecord({{0, 2}, {4, 1}, {8, 2}, {16, 1}});
  ASSERT_EQ(DoSetStatus(handle, STI_CHAPTER_PAGES, remove.data(), nullptr, 0), 0);
  EXPECT_EQ(Pages(handle), std::vector<DWORD>{});
  EXPECT_EQ(ReadFieldRawById(handle, fid::kdmFuncSelectChapter), 0u);

  // Switching chapters on with an empty list leaves them off, and the change stands.
  std::vector<BYTE> on = ChapterRecord({{0, 2}, {4, 1}, {8, 0}});
  EXPECT_EQ(DoSetStatus(handle, STI_CHAPTER_PAGES, on.data(), nullptr, 0), 0);
  EXPECT_EQ(ReadFieldRawById(handle, fid::kdmFuncSelectChapter), 0u);
  DoDisable(handle);
}

// Refused chapter changes leave the device-mode, area 3 and the chapter list byte for byte.
TEST_F(StatusLists, RefusedChapterChangesLeaveEverything) {
  struct Case {
    const char* name;
    std::int32_t version;
    std::vector<std::pair<DWORD, DWORD>> record;
    std::int32_t error;
  };
  const Case cases[] = {
      {"delete past the list", 16, {{0, 2}, {4, 1}, {8, 2}, {16, 3}}, 7},
      {"delete of entry 0", 16, {{0, 2}, {4, 1}, {8, 2}, {16, 0}}, 7},
      {"page 0", 16, {{0, 2}, {4, 1}, {8, 1}, {20, 0}, {24, 1}}, 7},
      {"page past 30000", 16, {{0, 2}, {4, 1}, {8, 1}, {20, 30001}, {24, 1}}, 7},
      {"chapter kind 2", 16, {{0, 2}, {4, 1}, {8, 1}, {20, 4}, {24, 2}}, 7},
      {"a page range below version 15", 14, {{0, 1}, {4, 1}, {8, 1}, {20, 4}, {24, 3}}, 7},
      {"a function other than 0 and 1", 16, {{0, 2}, {4, 2}, {8, 0}}, 7},
      {"an operation past clear", 16, {{0, 2}, {4, 1}, {8, 4}}, 7},
      {"kind 2 below its version", 14, {{0, 2}, {4, 1}, {8, 3}}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverContext* handle = EnableEdited(c.version);
    ASSERT_NE(handle, nullptr);
    AllowChapters(handle);
    ASSERT_EQ(InsertPage(handle, 5), 0);
    ASSERT_EQ(InsertPage(handle, 9), 0);
    const std::vector<BYTE> devmode = Devmode(handle);
    const std::vector<BYTE> work = WorkFields(handle);
    const std::vector<BYTE> chapters = Chapters(handle);
    std::vector<BYTE> record = ChapterRecord(c.record);
    EXPECT_EQ(DoSetStatus(handle, STI_CHAPTER_PAGES, record.data(), nullptr, 0), -1);
    EXPECT_EQ(DoGetLastError(handle), c.error);
    EXPECT_EQ(Devmode(handle), devmode);
    EXPECT_EQ(WorkFields(handle), work);
    EXPECT_EQ(Chapters(handle), chapters);
    DoDisable(handle);
  }
}

// The service's count of profiles (operation 0): the stored count, or, when it cannot be read
// (one of the platform's allocations failing in the read), a failure with the read's error,
// never a count of 0.
TEST_F(StatusLists, ServiceProfileCountThatCannotBeReadFails) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  const std::u16string ini = GetUserIniPath(handle);
  const WCHAR* code = GetLanguageCodeOfSetting(handle);
  ASSERT_TRUE(WritePrivateProfileStringW(code && code[0] ? code : u"us", u"CmmCount", u"3", ini.c_str()));
  ChapterListRequest request{};
  ASSERT_EQ(ChapterListService(handle, 0, &request), 1);
  EXPECT_EQ(request.words[0], 3u);
  const std::string host = root_.HostPath(ini);
  request = ChapterListRequest{};
  {
    FailAtStep failing("ini read " + host.substr(host.find_last_of('/') + 1));
    EXPECT_EQ(ChapterListService(handle, 0, &request), 0);
    EXPECT_TRUE(failing.Fired());
  }
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  DoDisable(handle);
}

// The service's insert by the chapter fields: a range that overlaps a range of the list is
// refused and the list stays as it was; a page after it goes in sorted.
TEST_F(StatusLists, ServiceInsertsPageRangesWithoutOverlap) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  AllowChapters(handle);
  WriteFieldRawById(handle, fid::wdmChapterKind, 3);
  ChapterListRequest request{};
  request.words[0] = 5;
  request.words[2] = 9;
  request.words[3] = 7;
  ASSERT_EQ(ChapterListService(handle, 2, &request), 1);
  EXPECT_EQ(request.words[3], 0u);
  const std::vector<BYTE> chapters = Chapters(handle);
  request.words[0] = 3;
  request.words[2] = 7;
  ASSERT_EQ(ChapterListService(handle, 2, &request), 1);
  EXPECT_EQ(request.words[3], 1u);
  EXPECT_EQ(Chapters(handle), chapters);
  request.words[0] = 11;
  request.words[2] = 0;
  ASSERT_EQ(ChapterListService(handle, 2, &request), 1);
  EXPECT_EQ(request.words[3], 0u);
  EXPECT_EQ(Pages(handle), (std::vector<DWORD>{5, 11}));
  int capacity = 0;
  const ChapterEntry* list = ChapterArray(handle, &capacity);
  EXPECT_EQ(std::u16string(list[0].rangeText), u"5-9");
  // Operation 6 compares lists entry by entry up to the count.
  std::vector<ChapterEntry> copy(list, list + capacity);
  request = ChapterListRequest{};
  request.listA = copy.data();
  request.listB = list;
  ASSERT_EQ(ChapterListService(handle, 6, &request), 1);
  EXPECT_EQ(request.words[2], 0u);
  copy[1].trayValue = 9;
  ASSERT_EQ(ChapterListService(handle, 6, &request), 1);
  EXPECT_EQ(request.words[2], 1u);
  request.listA = nullptr;
  ASSERT_EQ(ChapterListService(handle, 6, &request), 1);
  EXPECT_EQ(request.words[2], 1u);
  EXPECT_EQ(ChapterListService(handle, 7, &request), 0);
  DoDisable(handle);
}

// Reading a preset's name needs the preset capability; a settings file path must be
// absolute and name a file.
TEST_F(StatusLists, SettingsFilePathsMustBeAbsoluteAndExist) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  const std::vector<BYTE> devmode = Devmode(handle);
  for (const char* path : {"settings.kst", "C:\\missing.kst", "C:\\", ""}) {
    SCOPED_TRACE(path);
    std::vector<BYTE> record(824, 0);
    std::memcpy(record.data() + 4, path, std::strlen(path));
    EXPECT_EQ(DoSetStatus(handle, STI_SETTINGS_FILE, record.data(), nullptr, 0), -1);
    EXPECT_EQ(DoGetLastError(handle), 10);
    EXPECT_EQ(DoGetStatus(handle, STI_SETTINGS_FILE, record.data(), 1), -1);
    EXPECT_EQ(DoGetLastError(handle), 10);
  }
  // A path filling its slot without a NUL.
  std::vector<BYTE> record(824, 0);
  std::memset(record.data() + 4, 'a', 260);
  EXPECT_EQ(DoSetStatus(handle, STI_SETTINGS_FILE, record.data(), nullptr, 0), -1);
  EXPECT_EQ(DoGetLastError(handle), 10);
  EXPECT_EQ(Devmode(handle), devmode);
  DoDisable(handle);
}

// Loading a settings file brings its settings; reading it shows its preset name and comment
// and changes nothing. A stored job (print method 3) refuses the load.
TEST_F(StatusLists, SettingsFileLoadsAndShowsItsName) {
  // A model that offers the stored job.
  const std::string stored = "*KPD_IDC_PRESET_CHOICE_PRINTTYPE KDMPRNMETHOD_2: \"@PJL SET HOLD=STORE<0D0A>\"";
  DriverContext* handle =
      EnableEdited(16, {{stored, stored + "\r\n*KPD_IDC_PRESET_CHOICE_PRINTTYPE KDMPRNMETHOD_3: \"@PJL SET HOLD=STORE<0D0A>\""}});
  ASSERT_NE(handle, nullptr);
  WriteFieldRawById(handle, fid::dmCopies, 7);
  ASSERT_EQ(SaveSettingsFile(handle->hPrinter, u"C:\\seven.kst", 0, handle), 1);
  const WCHAR* section = GetPrinterDisplayName(handle);
  WritePrivateProfileStringW(section, u"wdmPresetName", u"Seven copies", u"C:\\seven.kst");
  WritePrivateProfileStringW(section, u"wdmPresetComment", u"one\\ntwo", u"C:\\seven.kst");
  WriteFieldRawById(handle, fid::dmCopies, 2);
  const std::vector<BYTE> devmode = Devmode(handle);
  std::vector<BYTE> record(824, 0);
  const char path[] = "C:\\seven.kst";
  std::memcpy(record.data() + 4, path, sizeof path);
  ASSERT_EQ(DoGetStatus(handle, STI_SETTINGS_FILE, record.data(), 1), 824) << DoGetLastError(handle);
  EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 264), "Seven copies");
  EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 301), "one\r\ntwo");
  EXPECT_EQ(Devmode(handle), devmode);
  SetPrintMethod(handle, 3);
  EXPECT_EQ(DoSetStatus(handle, STI_SETTINGS_FILE, record.data(), nullptr, 0), -1);
  SetPrintMethod(handle, 0);
  ASSERT_EQ(DoSetStatus(handle, STI_SETTINGS_FILE, record.data(), nullptr, 0), 0);
  EXPECT_EQ(ReadFieldRawById(handle, fid::dmCopies), 7u);
  DoDisable(handle);
}

// The job-control library refuses the printer's items as the load of a settings file stores
// the file's job items: the load fails with an internal failure, never a success with the
// items lost.
TEST_F(StatusLists, ASettingsFileWhoseJobItemsAreNotStoredIsRefused) {
  HMODULE library = LoadJobControlDouble();
  ASSERT_NE(library, nullptr);
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(SaveSettingsFile(handle->hPrinter, u"C:\\seven.kst", 0, handle), 1);
  const JobControlDoubleConfig refusing{0x105, TRUE, TRUE, 0};
  ProcCast<JobControlDoubleConfigureProc>(GetProcAddress(library, "JobControlDoubleConfigure"))(&refusing);
  std::vector<BYTE> record(824, 0);
  const char path[] = "C:\\seven.kst";
  std::memcpy(record.data() + 4, path, sizeof path);
  EXPECT_EQ(DoSetStatus(handle, STI_SETTINGS_FILE, record.data(), nullptr, 0), -1);
  EXPECT_EQ(DoGetLastError(handle), 100);
  DoDisable(handle);
  ProcCast<JobControlDoubleResetProc>(GetProcAddress(library, "JobControlDoubleReset"))();
  FreeLibrary(library);
}

// A settings file whose locked value could not be read is not one that breaks the lock: the
// load fails as an internal failure with the read's error, the settings as they were.
TEST_F(StatusLists, ASettingsFileWhoseLockedValueCannotBeReadIsAnInternalFailure) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  WriteFieldRawById(handle, fid::dmCopies, 7);
  ASSERT_EQ(SaveSettingsFile(handle->hPrinter, u"C:\\seven.kst", 0, handle), 1);
  WriteFieldRawById(handle, fid::dmCopies, 2);
  WriteFieldRawById(handle, 10419, 1);  // the tray lock
  std::vector<BYTE> record(824, 0);
  const char path[] = "C:\\seven.kst";
  std::memcpy(record.data() + 4, path, sizeof path);
  std::int32_t answer = 0;
  bool fired = false;
  {
    FailAtStep failing("ini read seven.kst");
    answer = DoSetStatus(handle, STI_SETTINGS_FILE, record.data(), nullptr, 0);
    fired = failing.Fired();
  }
  ASSERT_TRUE(fired);
  EXPECT_EQ(answer, -1);
  EXPECT_EQ(DoGetLastError(handle), 100);
  EXPECT_EQ(ReadFieldRawById(handle, fid::dmCopies), 2u);
  DoDisable(handle);
}

// A preset is applied by its 1-based number within the saved presets; kind 1 has no layout.
TEST_F(StatusLists, PresetNumbersOutsideTheListAreRefused) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  const std::vector<BYTE> devmode = Devmode(handle);
  for (const auto& [kind, number] : {std::pair<DWORD, DWORD>{1, 1}, {2, 0}, {2, 1}, {2, 17}}) {
    SCOPED_TRACE(number);
    std::vector<BYTE> record(824, 0);
    std::memcpy(record.data(), &kind, 4);
    std::memcpy(record.data() + 816, &number, 4);
    EXPECT_EQ(DoSetStatus(handle, STI_PRESET, record.data(), nullptr, 0), -1);
    EXPECT_EQ(DoGetLastError(handle), 7);
    EXPECT_EQ(Devmode(handle), devmode);
  }
  DoDisable(handle);
}

// Presets saved under the printer are applied through the item by their 1-based number; the
// change holds, and a read with number 0 names the preset now in force.
TEST_F(StatusLists, AppliedPresetReadsBackAsTheCurrentOne) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  const WCHAR* ini = nullptr;
  const WCHAR* section = nullptr;
  ASSERT_TRUE(UserListLocation(handle, ini, section));
  std::u16string folder(ini);
  folder.resize(folder.rfind(u'\\'));
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::u16string names[] = {u"Standard", u"Second"};
  for (int i = 0; i < 2; ++i) {
    const std::u16string key = u"PresetList" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    const std::u16string file = folder + u"\\p" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".kst";
    WritePrivateProfileStringW(section, key.c_str(), file.c_str(), ini);
    SetFieldString(handle, FindFieldById(handle, fid::wdmPresetName), names[i].c_str());
    SavePresetByIndex(handle, i);
  }
  WritePrivateProfileStringW(section, u"Count", u"2", ini);
  const char* expected[] = {"Standard", "Second"};
  for (DWORD number : {2u, 1u}) {
    SCOPED_TRACE(number);
    std::vector<BYTE> record = MakeRecord(824, {{0, 2}, {816, number}});
    EXPECT_EQ(DoSetStatus(handle, STI_PRESET, record.data(), nullptr, 0), 0);
    EXPECT_EQ(ReadFieldRawById(handle, fid::kdmPresetNo), number - 1);
    std::vector<BYTE> current = MakeRecord(824, {{0, 2}, {816, 0}});
    EXPECT_EQ(DoGetStatus(handle, STI_PRESET, current.data(), 2), 824);
    EXPECT_EQ(RecordText(current, 264), expected[number - 1]);
  }
  DoDisable(handle);
}

}  // namespace
}  // namespace status_lists_test
}  // namespace kovatest
