// The print method, job text, authentication and service status items: the texts each
// method needs, read within their slots, and the service commands with the caller's
// low-memory block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "failing_step.h"
#include "base/printer_paths.h"
#include "api_frame.h"
#include "fields/field_table.h"
#include "plat/system.h"
#include "status_fixture.h"
#include "status_item_ids.h"
#include "status_jobs.h"
#include "win/lowmem.h"

namespace kovatest {
namespace status_jobs_test {
namespace {

using StatusJobs = StatusPrinterTest;

// Print methods 3 (stored job) and 5 (job merge) beside the unit model's 0 to 2.
const std::pair<std::string, std::string> kStoredMethod = {
    "*KPD_IDC_PRESET_CHOICE_PRINTTYPE KDMPRNMETHOD_2: \"@PJL SET HOLD=STORE<0D0A>\"",
    "*KPD_IDC_PRESET_CHOICE_PRINTTYPE KDMPRNMETHOD_2: \"@PJL SET HOLD=STORE<0D0A>\"\r\n"
    "*KPD_IDC_PRESET_CHOICE_PRINTTYPE KDMPRNMETHOD_3: \"@PJL SET HOLD=STORE<0D0A>\"\r\n"
    "*KPD_IDC_PRESET_CHOICE_PRINTTYPE KDMPRNMETHOD_5: \"@PJL SET HOLD=MERGE<0D0A>\""};

std::string FieldText(DriverContext* handle, WORD field) {
  SettingField* descriptor = FindFieldById(handle, field);
  WCHAR wide[300] = {};
  if (!descriptor || !GetFieldString(handle, descriptor, wide, 300)) return {};
  std::string out;
  for (int i = 0; wide[i]; ++i) out += static_cast<char>(wide[i] < 0x80 ? wide[i] : '?');
  return out;
}

// Item 10: the method with the texts it needs. Every refusal leaves the device-mode, area 3
// and the chapter list as they were.
TEST_F(StatusJobs, PrintMethodTextsAndTheirRules) {
  struct Case {
    const char* name;
    std::vector<std::pair<DWORD, DWORD>> words;  // kind, method, flags...
    std::vector<RecordBytes> texts;
    std::int32_t answer;
    std::int32_t error;
    WORD field;  // a text field that holds `expected` afterwards (0: none)
    const char* expected;
  };
  const std::string fullUserId(9, 'A');  // no NUL within its 9-byte slot
  const Case cases[] = {
      {"normal printing with a user ID", {{0, 1}, {4, 0}, {8, 0x1}}, {{12, "ABC12"}}, 0, 0, fid::kdmUserID, "ABC12"},
      {"normal printing with a user ID that is not alphanumeric", {{0, 1}, {4, 0}, {8, 0x1}}, {{12, "A-B"}}, -1, 7, 0, ""},
      {"a user ID filling its slot without a NUL", {{0, 1}, {4, 0}, {8, 0x1}}, {{12, fullUserId}}, -1, 7, 0, ""},
      {"sample print with user ID and a 4-digit password", {{0, 1}, {4, 1}, {8, 0x3}}, {{12, "USER"}, {21, "1234"}},
       0, 0, fid::kdmJOBPassword, "1234"},
      {"sample print with a 3-digit password", {{0, 1}, {4, 1}, {8, 0x3}}, {{12, "USER"}, {21, "123"}}, -1, 7, 0, ""},
      {"sample print with a password of letters", {{0, 1}, {4, 1}, {8, 0x3}}, {{12, "USER"}, {21, "12a4"}}, -1, 7, 0, ""},
      {"sample print with a 4-digit long password", {{0, 2}, {4, 1}, {8, 0x81}}, {{12, "USER"}, {390, "1234"}}, 0, 0,
       fid::kdmJOBPassword, "1234"},
      // The model's print-method family (capability 83) is 4: long passwords have 4 digits.
      {"sample print with a 5-digit long password", {{0, 2}, {4, 1}, {8, 0x81}}, {{12, "USER"}, {390, "12345"}}, -1, 7,
       0, ""},
      {"sample print with a 9-byte long password slot without NUL", {{0, 2}, {4, 1}, {8, 0x81}},
       {{12, "USER"}, {390, "123456789"}}, -1, 7, 0, ""},
      // A kind-1 record carries no long slots: its flag 0x80 is ignored, so the current
      // (empty) job password refuses the method.
      {"kind 1 with the long-password flag", {{0, 1}, {4, 1}, {8, 0x81}}, {{12, "USER"}, {390, "123456"}}, -1, 7, 0,
       ""},
      {"sample print with an empty user ID", {{0, 1}, {4, 1}, {8, 0x3}}, {{21, "1234"}}, -1, 7, 0, ""},
      {"stored job with an empty long password", {{0, 2}, {4, 3}, {8, 0x101}}, {{12, "USER"}}, 0, 0,
       fid::kdmStoredPassword, ""},
      {"stored job with a 4-digit password", {{0, 1}, {4, 3}, {8, 0x5}}, {{12, "USER"}, {26, "4321"}}, 0, 0,
       fid::kdmStoredPassword, "4321"},
      {"stored job with a 5-digit short password", {{0, 1}, {4, 3}, {8, 0x5}}, {{12, "USER"}, {26, "43210"}}, -1, 7, 0,
       ""},
      {"stored job with a document name holding a quote", {{0, 1}, {4, 3}, {8, 0x11}},
       {{12, "USER"}, {48, "say \"hi\""}}, -1, 7, 0, ""},
      {"stored job with a document name", {{0, 1}, {4, 3}, {8, 0x11}}, {{12, "USER"}, {48, "report"}}, 0, 0,
       fid::kdmDocumentName, "report"},
      {"stored job with a 17-byte document name slot without NUL", {{0, 1}, {4, 3}, {8, 0x11}},
       {{12, "USER"}, {48, std::string(17, 'd')}}, -1, 7, 0, ""},
      {"job merge with its file", {{0, 2}, {4, 5}, {8, 0x20}}, {{65, "form1"}}, 0, 0, fid::kdmMergeFileName, "form1"},
      // A job merge names the file it merges into, or none is made.
      {"job merge without a file", {{0, 2}, {4, 5}, {8, 0x20}}, {}, -1, 7, 0, ""},
      {"job merge without the file flag nor a kept file", {{0, 2}, {4, 5}}, {}, -1, 7, 0, ""},
      {"a method the model lacks", {{0, 1}, {4, 4}}, {}, -1, 7, 0, ""},
      {"kind 3 below its version", {{0, 3}, {4, 0}}, {}, -1, 7, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverContext* handle = EnableEdited(c.words[0].second == 3 ? 13 : 16, {kStoredMethod});
    ASSERT_NE(handle, nullptr);
    FillChapters(handle, 1);
    const std::vector<BYTE> devmode = Devmode(handle);
    const std::vector<BYTE> work = WorkFields(handle);
    const std::vector<BYTE> chapters = Chapters(handle);
    std::vector<BYTE> record = MakeRecord(484, c.words, c.texts);
    EXPECT_EQ(DoSetStatus(handle, STI_PRINT_METHOD, record.data(), nullptr, 0), c.answer);
    if (c.answer == -1) {
      EXPECT_EQ(DoGetLastError(handle), c.error);
      EXPECT_EQ(Devmode(handle), devmode);
      EXPECT_EQ(WorkFields(handle), work);
      EXPECT_EQ(Chapters(handle), chapters);
    } else {
      EXPECT_EQ(ReadFieldRawById(handle, fid::kdmPrnMethod), c.words[1].second);
    }
    if (c.field) {
      EXPECT_EQ(FieldText(handle, c.field), c.expected);
    }
    DoDisable(handle);
  }
}

// Reading the method: the flags and slots of the record's kind, nothing beyond its size.
TEST_F(StatusJobs, PrintMethodReadsTheSlotsOfItsKind) {
  DriverContext* handle = EnableEdited(16, {kStoredMethod});
  ASSERT_NE(handle, nullptr);
  std::vector<BYTE> record = MakeRecord(484, {{0, 2}, {4, 1}, {8, 0x81}}, {{12, "USER"}, {390, "1234"}});
  ASSERT_EQ(DoSetStatus(handle, STI_PRINT_METHOD, record.data(), nullptr, 0), 0);
  struct Case {
    DWORD kind;
    std::int32_t size;
    DWORD flags;
  };
  for (const Case& c : {Case{1, 392, 0x7F}, Case{2, 408, 0x1F9}, Case{3, 484, 0x7FF9}}) {
    SCOPED_TRACE(c.kind);
    std::vector<BYTE> read(600, 0xEE);
    EXPECT_EQ(DoGetStatus(handle, STI_PRINT_METHOD, read.data(), static_cast<std::int32_t>(c.kind)), c.size);
    EXPECT_EQ(Word(read, 4), 1u);
    EXPECT_EQ(Word(read, 8), c.flags);
    EXPECT_EQ(RecordText(read, 12), "USER");
    // Kind 1 reads the password into the 4-digit slot, later kinds into the long slot.
    EXPECT_EQ(RecordText(read, 21), c.kind == 1 ? "1234" : "");
    if (c.kind >= 2) {
      EXPECT_EQ(RecordText(read, 390), "1234");
    }
    for (std::size_t i = static_cast<std::size_t>(c.size); i < read.size(); ++i) ASSERT_EQ(read[i], 0xEE) << i;
  }
  DoDisable(handle);
}

// Item 26: the user ID alone; under code page 932 a double-byte name is not alphanumeric.
TEST_F(StatusJobs, UserIdAlone) {
  plat::Machine().ansiCodePage = 932;
  struct Case {
    const char* name;
    std::string userId;
    DWORD method;
    std::int32_t answer;
  };
  const Case cases[] = {
      {"letters and digits", "Abc123", 0, 0},
      {"empty with normal printing", "", 0, 0},
      {"empty with sample print", "", 1, -1},
      {"double-byte characters", "\x82\xa0\x82\xa2", 0, -1},
      {"nine bytes without a NUL", std::string(9, 'a'), 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverContext* handle = EnableEdited(16);
    ASSERT_NE(handle, nullptr);
    SetPrintMethod(handle, c.method);
    const std::vector<BYTE> devmode = Devmode(handle);
    std::vector<BYTE> record = MakeRecord(392, {{0, 1}}, {{12, c.userId}});
    EXPECT_EQ(DoSetStatus(handle, STI_USER_ID, record.data(), nullptr, 0), c.answer);
    if (c.answer == 0) {
      std::vector<BYTE> read(392, 0);
      EXPECT_EQ(DoGetStatus(handle, STI_USER_ID, read.data(), 1), 392);
      EXPECT_EQ(RecordText(read, 12), c.userId);
      EXPECT_EQ(Word(read, 8), c.userId.empty() ? 0u : 1u);
    } else {
      EXPECT_EQ(Devmode(handle), devmode);
    }
    DoDisable(handle);
  }
  plat::Machine().ansiCodePage = 1252;
}

// The authentication items need their capabilities, which the unit model lacks: every
// change is refused and leaves the settings as they were.
TEST_F(StatusJobs, AuthenticationNeedsItsCapabilities) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  const std::vector<BYTE> devmode = Devmode(handle);
  std::vector<BYTE> user = MakeRecord(524, {{0, 1}}, {{8, "anna"}, {265, "secret"}});
  EXPECT_EQ(DoSetStatus(handle, STI_AUTHENTICATION, user.data(), nullptr, 0), -1);
  std::vector<BYTE> key = MakeRecord(44, {{0, 1}, {4, 2}}, {{8, "network"}});
  EXPECT_EQ(DoSetStatus(handle, STI_NETWORK_KEY, key.data(), nullptr, 0), -1);
  EXPECT_EQ(Devmode(handle), devmode);
  std::vector<BYTE> read(32, 0);
  EXPECT_EQ(DoGetStatus(handle, STI_AUTHENTICATION_MODE, read.data(), 1), -1);
  WriteFieldRawById(handle, fid::kdmPrnFuncAuthenticationMode, 1);
  WriteFieldRawById(handle, fid::kdmPrnFuncAuthenticationSecureMode, 1);
  std::vector<BYTE> mode(524, 0);
  EXPECT_EQ(DoGetStatus(handle, STI_AUTHENTICATION, mode.data(), 1), 524);
  EXPECT_EQ(Word(mode, 4), 2u);
  DoDisable(handle);
}

// Item 50: the version texts, the track id, and the commands that only read or only set.
TEST_F(StatusJobs, ServiceCommands) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  std::vector<BYTE> read = MakeRecord(300, {{4, 0}});
  EXPECT_EQ(DoGetStatus(handle, STI_SERVICE, read.data(), 1), 300);
  EXPECT_EQ(RecordText(read, 40), "6.657");
  EXPECT_FALSE(RecordText(read, 8).empty());

  std::vector<BYTE> track = MakeRecord(300, {{0, 1}, {4, 256}}, {{40, "TRACK-0123456789-ABCDEFG"}});
  EXPECT_EQ(DoSetStatus(handle, STI_SERVICE, track.data(), nullptr, 0), 0);
  read = MakeRecord(300, {{4, 256}});
  EXPECT_EQ(DoGetStatus(handle, STI_SERVICE, read.data(), 1), 300);
  EXPECT_EQ(RecordText(read, 40), "TRACK-0123456789-ABC");

  std::vector<BYTE> names = MakeRecord(300, {{0, 1}, {4, 249}});
  EXPECT_EQ(DoSetStatus(handle, STI_SERVICE, names.data(), nullptr, 0), -1);
  EXPECT_EQ(DoGetLastError(handle), 12);
  read = MakeRecord(300, {{4, 247}});
  EXPECT_EQ(DoGetStatus(handle, STI_SERVICE, read.data(), 1), -1);
  EXPECT_EQ(DoGetLastError(handle), 13);
  DoDisable(handle);
}

// Command 248: value 0 asks the size of the names; value 1 fills the caller's block, which
// must be a live low-memory block of that size. A stack address or a value other than 0 and
// 1 is refused with error 7.
TEST_F(StatusJobs, ValueNamesGoOnlyIntoALowMemoryBlock) {
  DriverContext* handle = EnableEdited(16);
  ASSERT_NE(handle, nullptr);
  std::vector<BYTE> read = MakeRecord(300, {{4, 248}, {24, 0}, {28, 77}});
  ASSERT_EQ(DoGetStatus(handle, STI_SERVICE, read.data(), 1), 300);
  const DWORD needed = Word(read, 28);
  void* block = LowMemoryAlloc(needed + 1);
  ASSERT_NE(block, nullptr);
  char onStack[64] = {};
  struct Case {
    const char* name;
    DWORD value;
    DWORD slot;
    std::int32_t answer;
  };
  const Case cases[] = {
      {"the low-memory block", 1, LowMemoryToSlot(block), 300},
      {"a stack address", 1, static_cast<DWORD>(reinterpret_cast<UINT_PTR>(onStack)), -1},
      {"no address", 1, 0, -1},
      {"a value other than 0 and 1", 2, LowMemoryToSlot(block), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    read = MakeRecord(300, {{4, 248}, {24, c.value}, {28, c.slot}});
    EXPECT_EQ(DoGetStatus(handle, STI_SERVICE, read.data(), 1), c.answer);
    if (c.answer == -1) {
      EXPECT_EQ(DoGetLastError(handle), 7);
    }
  }
  LowMemoryFree(block);
  DoDisable(handle);
}

// The block check itself: a live low-memory block at least the size needed now.
TEST(StatusJobsBlock, CallerNamesBlockNeedsALiveLowBlockOfTheSize) {
  void* block = LowMemoryAlloc(16);
  ASSERT_NE(block, nullptr);
  char onStack[32] = {};
  const DWORD slot = LowMemoryToSlot(block);
  EXPECT_EQ(CallerNamesBlock(slot, 16), block);
  EXPECT_EQ(CallerNamesBlock(slot, 0), block);
  EXPECT_EQ(CallerNamesBlock(slot, 1 << 20), nullptr);  // a block too small
  EXPECT_EQ(CallerNamesBlock(slot + 4090, 16), nullptr);  // runs past the block (of a page)
  EXPECT_EQ(CallerNamesBlock(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(onStack)), 1), nullptr);
  EXPECT_EQ(CallerNamesBlock(0, 0), nullptr);
  LowMemoryFree(block);
  EXPECT_EQ(CallerNamesBlock(slot, 1), nullptr);  // freed
}

// Texts of a caller's slot are read within the slot.
TEST(StatusJobsSlots, SlotTextsStayInsideTheirSlots) {
  const char record[12] = {'a', 'b', 'c', 0, 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'};
  std::string text;
  EXPECT_TRUE(ReadSlotText(record, 0, 4, &text));
  EXPECT_EQ(text, "abc");
  EXPECT_FALSE(ReadSlotText(record, 4, 8, &text));
  EXPECT_EQ(text.size(), 7u);
  char out[8];
  std::memset(out, 'x', sizeof out);
  PutSlotText(out, 2, 4, "abcd");  // too long for 4 bytes with its NUL: empty slot
  EXPECT_EQ(std::string(out, 8), std::string("xx\0\0\0\0xx", 8));
  PutSlotText(out, 2, 4, "abc");
  EXPECT_EQ(std::string(out, 8), std::string("xxabc\0xx", 8));
}

// Item 10 read with each read of the user's INI failing in turn as on an exhausted address
// space: the stored method, or -1 with the internal error; never the handle's own method
// answered for the stored one.
TEST_F(StatusJobs, AGetOfAMethodWhoseStoreCannotBeReadFails) {
  DriverContext* handle = EnableEdited(16, {kStoredMethod});
  ASSERT_NE(handle, nullptr);
  std::vector<BYTE> set = MakeRecord(484, {{0, 2}, {4, 1}, {8, 0x3}}, {{12, "USER"}, {21, "1234"}});
  ASSERT_EQ(DoSetStatus(handle, STI_PRINT_METHOD, set.data(), nullptr, 0), 0);
  const std::u16string ini = GetUserIniPath(handle);
  const std::string step = "ini read " + U8(ini.substr(ini.rfind(u'\\') + 1));
  int reads = 0;
  {
    FailAtStep count(step, 0);
    WriteFieldRawById(handle, fid::kdmPrnMethod, 0);
    std::vector<BYTE> record = MakeRecord(484, {{0, 2}});
    ASSERT_GT(DoGetStatus(handle, STI_PRINT_METHOD, record.data(), 2), 0);
    ASSERT_EQ(Word(record, 4), 1u);
    reads = count.Seen();
  }
  ASSERT_GT(reads, 0);
  int failed = 0;
  for (int n = 1; n <= reads; ++n) {
    SCOPED_TRACE(step + " #" + std::to_string(n) + " of " + std::to_string(reads));
    WriteFieldRawById(handle, fid::kdmPrnMethod, 0);
    std::vector<BYTE> record = MakeRecord(484, {{0, 2}});
    std::int32_t answer = 0;
    {
      FailAtStep failing(step, n);
      answer = DoGetStatus(handle, STI_PRINT_METHOD, record.data(), 2);
    }
    if (answer > 0) {
      EXPECT_EQ(Word(record, 4), 1u);
      continue;
    }
    ++failed;
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(DoGetLastError(handle), API_INTERNAL);
  }
  EXPECT_GT(failed, 0);
  DoDisable(handle);
}

}  // namespace
}  // namespace status_jobs_test
}  // namespace kovatest
