// The kept default device-mode of a cached context: a take that copies it back leaves the
// context as a full build does, and every change of what the build reads (printer data,
// the printer and driver records, the registry, the printer's INI file, the machine
// answers) is seen by the next take.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/printer_paths.h"
#include "context/devmode_defaults.h"
#include "context/kept_devmode.h"
#include "context_fixture.h"
#include "devmode_outcome.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/languages.h"
#include "fields/product_record.h"
#include "model/model_name_lookup.h"
#include "plat/system.h"
#include "stored/paths_and_names.h"
#include "win/devmode.h"
#include "win/profile.h"
#include "win/registry.h"

namespace {

using Outcome = kovatest::DevmodeOutcome;

// The rebuild a take of a cached context makes (a printer without a stored device-mode).
Outcome Rebuild(DriverContext* ctx) { return kovatest::BuildDevmodeOutcome(ctx, 0); }

void Put(DriverContext* ctx, DWORD flags, std::int32_t dirty, WORD marks) {
  kovatest::PutContextWords(ctx, flags, dirty, marks);
}

class KeptDevmodeTest : public kovatest::ContextTest {
 protected:
  // Takes the cached context of the printer twice (the second take keeps the outcome)
  // and answers it taken a third time, copied back.
  DriverContext* Warm(HANDLE printer) {
    DriverContext* context = Create(printer);
    EXPECT_NE(context, nullptr);
    Tag(context, 41);
    for (int i = 0; i < 2; ++i) {
      ReleaseContextToCache(context);
      context = Create(printer);
      EXPECT_EQ(TagOf(context), 41u);
    }
    EXPECT_TRUE(HasKeptDevmode(context));
    return context;
  }
};

TEST_F(KeptDevmodeTest, ACopiedBackBuildLeavesTheContextAsAFullBuildDoes) {
  const struct {
    const char* name;
    DWORD flags;
    std::int32_t dirty;
    WORD marks;
  } cases[] = {
      {"cleared words", 0, 0, 0},
      {"every flag raised, marks set", 0xFFFFFFFFu, 1, 0x3},
      {"high flags only, other mark bits", 0x12340000u, 0, 0xFFF0},
      {"low flags only", 0x0000BEEFu, 7, 0x2},
  };
  HANDLE printer = Install(u"Kept");
  DriverContext* ctx = Warm(printer);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(ctx, c.flags, c.dirty, c.marks);
    const Outcome copied = Rebuild(ctx);
    ASSERT_TRUE(HasKeptDevmode(ctx));
    FreeKeptDevmode(ctx->keptDevmode);
    ctx->keptDevmode = nullptr;
    Put(ctx, c.flags, c.dirty, c.marks);
    const Outcome full = Rebuild(ctx);
    EXPECT_TRUE(copied.settings == full.settings);
    EXPECT_EQ(copied.marks, full.marks);
    EXPECT_EQ(copied.changeFlags, full.changeFlags);
    EXPECT_EQ(copied.dirty, full.dirty);
    ASSERT_TRUE(HasKeptDevmode(ctx));  // the full build kept its outcome again
  }
  ReleaseContext(ctx, CTXR_DESTROY);
}

// A take that copies the kept build back rebuilds the device-mode part only, as a take
// that builds afresh does: areas 2 and 3 of the context carry over to the next caller.
TEST_F(KeptDevmodeTest, ACopiedBackBuildLeavesAreasTwoAndThreeAsTheContextHadThem) {
  HANDLE printer = Install(u"Areas");
  DriverContext* context = Warm(printer);
  const DWORD devmodeSize = GetTotalDevmodeSize();
  std::vector<BYTE> rest(GetSettingsBufferSize() - devmodeSize);
  for (std::size_t i = 0; i < rest.size(); ++i) rest[i] = static_cast<BYTE>(i * 7 + 3);
  std::memcpy(context->settings + devmodeSize, rest.data(), rest.size());
  context->settings[100] = 0xAB;  // the device-mode part is rebuilt
  ReleaseContextToCache(context);
  context = Create(printer);
  ASSERT_EQ(TagOf(context), 41u);
  ASSERT_TRUE(HasKeptDevmode(context));
  EXPECT_NE(context->settings[100], 0xAB);
  EXPECT_EQ(std::memcmp(context->settings + devmodeSize, rest.data(), rest.size()), 0);
  ReleaseContext(context, CTXR_DESTROY);
}

TEST_F(KeptDevmodeTest, ChangeMarksClearedBetweenTakesAreSetAgain) {
  struct Case {
    const char* name;
    std::function<void(DriverContext* context)> clear;
  } cases[] = {
      {"every field's marks", [](DriverContext* context) { ClearAllFieldChangeMarks(context); }},
      {"one field's mark",
       [](DriverContext* context) {
         for (int i = 0; i < context->fields.count; ++i) {
           if (GetFieldChangeMark(&context->fields.records[i])) {
             SetFieldChangeMark(&context->fields.records[i], 0);
             break;
           }
         }
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE printer = Install(u"Marks " + std::u16string(1, static_cast<char16_t>(u'A' + n++)));
    DriverContext* context = Warm(printer);
    ASSERT_TRUE(AnyFieldChangeMarked(context));
    c.clear(context);
    ReleaseContextToCache(context);
    context = Create(printer);
    ASSERT_EQ(TagOf(context), 41u);
    ASSERT_TRUE(HasKeptDevmode(context));
    std::vector<WORD> copied;
    for (int i = 0; i < context->fields.count; ++i) copied.push_back(context->fields.records[i].marks);
    // What a full build leaves after the same clearing.
    c.clear(context);
    FreeKeptDevmode(context->keptDevmode);
    context->keptDevmode = nullptr;
    EXPECT_EQ(Rebuild(context).marks, copied);
    ReleaseContext(context, CTXR_DESTROY);
  }
}

TEST_F(KeptDevmodeTest, ATakeSeesEveryChangeOfWhatTheBuildReads) {
  const WCHAR* kFrenchHelp = u"C:\\drv\\KOVAFR.HLP";
  struct Case {
    const char* name;
    std::function<void(HANDLE printer, DriverContext* context)> change;
    std::function<void(DriverContext* context)> check;
  };
  const Case cases[] = {
      {"printer data: the help-file value",
       [&](HANDLE printer, DriverContext*) {
         const DWORD bytes = static_cast<DWORD>((std::char_traits<char16_t>::length(kFrenchHelp) + 1) * 2);
         ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"HelpFileName"), REG_SZ,
                                   reinterpret_cast<LPBYTE>(const_cast<WCHAR*>(kFrenchHelp)), bytes),
                   static_cast<DWORD>(ERROR_SUCCESS));
       },
       [&](DriverContext* context) {
         EXPECT_EQ(ReadFieldRawById(context, fid::kdmLanguageID), LanguageIdFromFileName(kFrenchHelp));
       }},
      {"the printer record: a stored device-mode",
       [](HANDLE printer, DriverContext* context) {
         std::vector<BYTE> devmode(context->settings, context->settings + GetTotalDevmodeSize());
         reinterpret_cast<DEVMODEW*>(devmode.data())->dmCopies = 3;
         DWORD needed = 0;
         GetPrinterW(printer, 2, nullptr, 0, &needed);
         std::vector<BYTE> info(needed);
         ASSERT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
         auto* info2 = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
         info2->pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
         info2->pSecurityDescriptor = nullptr;
         ASSERT_TRUE(SetPrinterW(printer, 2, info.data(), 0));
       },
       [](DriverContext* context) { EXPECT_EQ(ReadFieldRawById(context, fid::dmCopies), 3u); }},
      {"the registry: a suite tool installed",
       [](HANDLE, DriverContext*) {
         HKEY key = nullptr;
         ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VANTE\\Suitemix\\Jobfold", 0, nullptr, 0,
                                   KEY_ALL_ACCESS, nullptr, &key, nullptr),
                   ERROR_SUCCESS);
         const DWORD count = 1;
         ASSERT_EQ(RegSetValueExW(key, u"INSTALL_COUNT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                                  sizeof count),
                   ERROR_SUCCESS);
         RegCloseKey(key);
       },
       [](DriverContext* context) { EXPECT_EQ(GetStateByte(context, 717), 1u); }},
      {"the printer's INI file: the driver id",
       [](HANDLE, DriverContext* context) {
         ASSERT_TRUE(WritePrivateProfileStringW(GetModelName(context), u"DriverID", u"77",
                                                GetSecondIniPath(context)));
       },
       [](DriverContext* context) { EXPECT_EQ(ReadFieldRawById(context, fid::kdmDriverID), 77u); }},
      {"the machine's answers asked again: not an administrator",
       [](HANDLE, DriverContext*) {
         plat::Machine().administrator = false;
         ResetSystemTestCaches();
       },
       [](DriverContext* context) { EXPECT_EQ(GetStateByte(context, 721), 0u); }},
      {"the machine's system: NT 4 now, with nothing forgotten",
       [](HANDLE, DriverContext*) { plat::Machine().majorVersion = 4; },
       [](DriverContext* context) { EXPECT_EQ(GetStateByte(context, 707), 1u); }},
  };
  const DWORD major = plat::Machine().majorVersion;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string name = u"Watched " + std::u16string(1, static_cast<char16_t>(u'A' + n++));
    HANDLE printer = Install(name);
    DriverContext* context = Warm(printer);
    const Outcome before = Rebuild(context);
    c.change(printer, context);
    ReleaseContextToCache(context);
    context = Create(printer);
    ASSERT_EQ(TagOf(context), 41u);
    c.check(context);
    const Outcome after = Rebuild(context);
    EXPECT_FALSE(after.settings == before.settings);
    ReleaseContext(context, CTXR_DESTROY);
    plat::Machine().administrator = true;
    plat::Machine().majorVersion = major;
    ResetSystemTestCaches();
  }
}

// The build buffer a context keeps for its rebuilds is lent zero-filled, whatever the
// build before wrote into it and however much of that it owned up to.
TEST_F(KeptDevmodeTest, TheBuildBufferIsLentZeroFilled) {
  HANDLE printer = Install(u"Buffer");
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  const DWORD size = GetSettingsBufferSize();
  const std::vector<BYTE> zero(size, 0);
  struct Case {
    const char* name;
    DWORD written;  // bytes scribbled over
    bool returned;  // given back, naming them
  } cases[] = {
      {"the device-mode part written and given back", GetTotalDevmodeSize(), true},
      {"every byte written and given back", size, true},
      {"every byte written, never given back", size, false},
      {"a few bytes written, never given back", 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BYTE* buffer = BorrowBuildBuffer(context, size);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(std::memcmp(buffer, zero.data(), size), 0);
    std::memset(buffer, 0xCD, c.written);
    if (c.returned) ReturnBuildBuffer(context, c.written);
    buffer = BorrowBuildBuffer(context, size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::memcmp(buffer, zero.data(), size), 0);
    ReturnBuildBuffer(context, 0);
  }
  ReleaseContext(context, CTXR_DESTROY);
}

// Takes of a cached context whose printer's stored device-mode comes and changes: each take's
// device-mode part is that of a build in a new buffer, though the rebuilds share one buffer
// that a build from the defaults filled whole.
TEST_F(KeptDevmodeTest, EachTakeRebuildsTheDeviceModePartAsANewBufferWould) {
  HANDLE printer = Install(u"Shared Buffer");
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  Tag(context, 41);
  const DWORD part = GetTotalDevmodeSize();
  auto store = [&](short copies) {
    std::vector<BYTE> devmode(context->settings, context->settings + part);
    reinterpret_cast<DEVMODEW*>(devmode.data())->dmCopies = copies;
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
    auto* info2 = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    info2->pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
    info2->pSecurityDescriptor = nullptr;
    ASSERT_TRUE(SetPrinterW(printer, 2, info.data(), 0));
  };
  const short steps[] = {0, 3, 5, 2};  // 0: no stored device-mode (the defaults)
  for (short copies : steps) {
    SCOPED_TRACE(copies);
    if (copies) store(copies);
    ReleaseContextToCache(context);
    context = Create(printer);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(TagOf(context), 41u);
    if (copies) {
      EXPECT_EQ(ReadFieldRawById(context, fid::dmCopies), static_cast<DWORD>(copies));
    }
    BYTE* fresh = BuildDefaultDevmode(context, 0, nullptr, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(std::memcmp(context->settings, fresh, part), 0);
    FreeMem(fresh);
  }
  ReleaseContext(context, CTXR_DESTROY);
}

// A person edits the printer's INI file with a program that knows nothing of the driver
// (no call of the platform announces it): the next take sees the new value.
TEST_F(KeptDevmodeTest, ATakeSeesTheIniFileEditedByAnotherProgram) {
  HANDLE printer = Install(u"Edited");
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  Tag(context, 41);
  ASSERT_TRUE(WritePrivateProfileStringW(GetModelName(context), u"DriverID", u"77", GetSecondIniPath(context)));
  for (int i = 0; i < 2; ++i) {  // the second take keeps the outcome
    ReleaseContextToCache(context);
    context = Create(printer);
  }
  ASSERT_EQ(TagOf(context), 41u);
  ASSERT_TRUE(HasKeptDevmode(context));
  ASSERT_EQ(ReadFieldRawById(context, fid::kdmDriverID), 77u);

  const std::u16string ini = GetSecondIniPath(context);
  std::string host = plat::DriveFolder('c');
  for (char16_t c : ini.substr(2)) host.push_back(c == u'\\' ? '/' : static_cast<char>(c));
  std::string text;
  {
    std::ifstream in(host, std::ios::binary);
    ASSERT_TRUE(in) << host;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t at = text.find("DriverID=77");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 11, "DriverID=78");
  {
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good());
  }

  ReleaseContextToCache(context);
  context = Create(printer);
  ASSERT_EQ(TagOf(context), 41u);
  EXPECT_EQ(ReadFieldRawById(context, fid::kdmDriverID), 78u);
  ReleaseContext(context, CTXR_DESTROY);
}

}  // namespace
