// The merge of a configuration server's lists into a terminal-server user's per-printer INI,
// with the connector that serves from a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "build_paths.h"
#include "config_server_ini.h"
#include "context/context_create.h"
#include "file_snapshot.h"
#include "install_check.h"
#include "outside/bidi_cache.h"
#include "outside/config_connector.h"
#include "outside/config_connector_abi.h"
#include "plat/system.h"
#include "plat/users.h"
#include "stored/paths_and_names.h"
#include "terminal_server_fixture.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/spool.h"

namespace kovatest {
namespace config_server_ini_test {

class ConfigServerIni : public TerminalServerPrinterTest {
 protected:
  void SetUp() override {
    TerminalServerPrinterTest::SetUp();
    WCHAR system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    std::filesystem::create_directories(root_.HostPath(std::u16string(system, n)));
    std::filesystem::copy_file(BuiltFile("Srvbidi"), root_.HostPath(std::u16string(system, n) + u"\\Srvbidi.so"),
                               std::filesystem::copy_options::overwrite_existing);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kConnectorSwitchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    RegSetValueExW(key, kConnectorSwitch, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
    WCHAR windows[MAX_PATH] = {};
    const UINT w = GetWindowsDirectoryW(windows, MAX_PATH);
    const std::u16string serverFolder = std::u16string(windows, w) + u"\\Srvbidi";
    CreateDirectoryW(serverFolder.c_str(), nullptr);
    WritePrivateProfileStringW(u"Shared Printer", u"Type", u"17", (serverFolder + u"\\Srvbidi.ini").c_str());
    WritePrivateProfileStringW(u"Shared Printer", u"Printer", u"SRV-Office", (serverFolder + u"\\Srvbidi.ini").c_str());
  }
  void TearDown() override {
    if (ctx_user_) ReleaseContext(ctx_user_, CTXR_DESTROY);
    TerminalServerPrinterTest::TearDown();
  }
  // The user's context, the server folder with its INI and a fetched preset file.
  void Prepare(const std::string& serverIni) {
    ctx_user_ = Create(printer_);
    ASSERT_NE(ctx_user_, nullptr);
    WCHAR folder[MAX_PATH] = {};
    ASSERT_TRUE(GetServerFolder(ctx_user_, folder, MAX_PATH));
    folder_ = folder;
    WCHAR ini[MAX_PATH] = {};
    ASSERT_TRUE(GetServerFolderIni(ctx_user_, ini, MAX_PATH));
    serverIni_ = ini;
    root_.WriteFile(serverIni_, serverIni);
    root_.WriteFile(folder_ + u"\\srv0.ksp", "[SRV-Office]\r\nKstVersion=1\r\n");
  }
  // The folder of the user's per-printer INI, where the merged list files are stored.
  std::u16string UserFolder() const {
    const std::u16string user = GetUserIniPath(ctx_user_);
    return user.substr(0, user.rfind(u'\\'));
  }
  DWORD Marker(const char16_t* name) const {
    DWORD value = 0, type = 0, needed = 0;
    return GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(&value), 4, &needed) ==
                   ERROR_SUCCESS
               ? value
               : 0xFFFFFFFFu;
  }
  DriverContext* ctx_user_ = nullptr;
  std::u16string folder_;
  std::u16string serverIni_;
};

const char kServerLists[] =
    "[zevive]\r\nZeviveFlg=1\r\n"
    "[SRV-Office]\r\nCount=1000\r\nPresetList0=C:\\_kova\\srv0.ksp\r\nPresetList0Name=Server preset\r\n"
    "PresetList0Comment=From the server\r\nPresetList1=noslash.ksp\r\nPresetList1Name=Skipped\r\n"
    "QualityCount=1\r\nQualityList0=C:\\_kova\\q0.ksq\r\nQualityList0Name=Fine\r\n"
    "[us]\r\nFreeSizeCount=1000\r\nStampCount=-3\r\n";

TEST_F(ConfigServerIni, FetchedListsAreMergedOnceWithBoundedCounts) {
  plat::AsUser as(u"Anna");
  ASSERT_TRUE(as.ok());
  Prepare(kServerLists);
  const std::u16string user = GetUserIniPath(ctx_user_);
  const std::u16string mine = UserFolder();

  EXPECT_EQ(SyncConfigServerIni(ctx_user_, nullptr, nullptr), 1);
  EXPECT_EQ(Read(user, u"Shared Printer", u"Count"), u"16");
  EXPECT_EQ(Read(user, u"Shared Printer", u"PresetList0"), mine + u"\\srv0.ksp");
  EXPECT_NE(GetFileAttributesW((mine + u"\\srv0.ksp").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Read(user, u"Shared Printer", u"PresetList0Name"), u"Server preset");
  EXPECT_EQ(Read(user, u"Shared Printer", u"PresetList0Comment"), u"From the server");
  EXPECT_EQ(Read(user, u"Shared Printer", u"PresetList1Name"), u"<none>") << "a path without \\ is skipped";
  EXPECT_EQ(Read(user, u"Shared Printer", u"QualityList0"), mine + u"\\q0.ksq");
  EXPECT_EQ(Read(user, u"Shared Printer", u"QualityList0Name"), u"Fine");
  EXPECT_EQ(Read(user, u"us", u"FreeSizeCount"), u"10");
  EXPECT_EQ(Read(user, u"us", u"StampCount"), u"0");
  EXPECT_EQ(std::u16string(GetPrinterDisplayName(ctx_user_)), u"Shared Printer") << "the display name is restored";
  EXPECT_EQ(Marker(u"ZeviveConnection"), 1u);
  EXPECT_EQ(Marker(u"ZeviveIni"), 2u);
  EXPECT_EQ(Read(serverIni_, u"zevive", u"ZeviveFlg"), u"2");
  // Merged once: the next sheet does not merge again.
  EXPECT_EQ(SyncConfigServerIni(ctx_user_, nullptr, nullptr), 0);
}

// A fetched file that cannot be stored as the user's entry (the entry's own file, read-only)
// fails the merge with the save's error: the markers that say the merge is done are not
// written, so the next sheet merges again; once the file can be written it does.
TEST_F(ConfigServerIni, AFetchedFileThatCannotBeStoredLeavesTheMergeToBeDone) {
  plat::AsUser as(u"Anna");
  ASSERT_TRUE(as.ok());
  Prepare(kServerLists);
  const std::u16string user = GetUserIniPath(ctx_user_);
  const std::u16string target = UserFolder() + u"\\srv0.ksp";
  root_.WriteFile(target, "[Shared Printer]\r\nKstVersion=1\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"Shared Printer", u"PresetList0", target.c_str(), user.c_str()));
  const std::string before = root_.ReadFile(target);
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
  SetLastError(0);
  EXPECT_EQ(SyncConfigServerIni(ctx_user_, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(root_.ReadFile(target), before);
  EXPECT_NE(Marker(u"ZeviveIni"), 2u);
  EXPECT_EQ(Read(serverIni_, u"zevive", u"ZeviveFlg"), u"1");
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(SyncConfigServerIni(ctx_user_, nullptr, nullptr), 1);
  EXPECT_NE(root_.ReadFile(target), before);
  EXPECT_EQ(Marker(u"ZeviveIni"), 2u);
  EXPECT_EQ(Read(serverIni_, u"zevive", u"ZeviveFlg"), u"2");
}

// A list entry of the server folder INI whose file name is not a plain name is skipped: the
// user's list gets no path for it and no settings file is written outside the printer's
// folder and the user's settings folder.
TEST_F(ConfigServerIni, AHostileListEntryIsSkippedAndNothingOutsideTheTwoFoldersChanges) {
  struct Case {
    const char* name;
    std::u16string entry;
    const char16_t* name0;  // the file part the user's PresetList0 names, or none
  };
  const std::vector<Case> cases = {
      {"up to the parent folder", u"C:\\srv\\../Dorvale.ini", nullptr},
      {"a slash path", u"C:\\srv\\a/../x", nullptr},
      {"up a folder before the last backslash", u"C:\\..\\x", u"x"},
      {"a drive", u"C:\\srv\\C:x", nullptr},
      {"an absolute slash path", u"C:\\srv\\/abs", nullptr},
      {"300 characters", u"C:\\" + std::u16string(296, u'L'), nullptr},
  };
  plat::AsUser as(u"Anna");
  ASSERT_TRUE(as.ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZeviveConnection"));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZeviveIni"));
    if (ctx_user_) ReleaseContext(ctx_user_, CTXR_DESTROY);
    ctx_user_ = nullptr;
    Prepare("[zevive]\r\nZeviveFlg=1\r\n[SRV-Office]\r\nCount=2\r\nPresetList0=" + U8(c.entry) +
            "\r\nPresetList0Name=Hostile\r\nPresetList1=C:\\_kova\\srv0.ksp\r\nQualityCount=0\r\n");
    root_.WriteFile(folder_ + u"\\x", "[SRV-Office]\r\nKstVersion=1\r\n");
    const std::u16string user = GetUserIniPath(ctx_user_);
    WritePrivateProfileStringW(u"Shared Printer", u"PresetList0", nullptr, user.c_str());
    WCHAR root[MAX_PATH] = {};
    ASSERT_TRUE(GetSettingsRoot(root, MAX_PATH, ctx_user_));
    WCHAR cache[MAX_PATH] = {};
    ASSERT_TRUE(GetBidiCachePath(ctx_user_, cache, MAX_PATH));
    // Besides the two folders: the user's INI, the two-way cache and the driver package's
    // second model INI, where the install-time check keeps its state.
    const std::u16string mine = UserFolder();
    ASSERT_EQ(CheckPendingInstallWork(printer_, 0, nullptr, nullptr), 1);
    const std::vector<std::u16string> allowed = {folder_, mine, cache, GetSecondIniPath(ctx_user_)};
    const auto before = SnapshotFiles(root_, allowed);

    EXPECT_EQ(SyncConfigServerIni(ctx_user_, nullptr, nullptr), 1);
    EXPECT_EQ(SnapshotFiles(root_, allowed), before);
    EXPECT_EQ(Read(user, u"Shared Printer", u"PresetList0"),
              c.name0 ? mine + u"\\" + c.name0 : std::u16string(u"<none>"));
    EXPECT_EQ(Read(user, u"Shared Printer", u"PresetList1"), mine + u"\\srv0.ksp");
    DeleteFileW((mine + u"\\srv0.ksp").c_str());
    if (c.name0) DeleteFileW((mine + u"\\" + c.name0).c_str());
  }
}

// A served list entry is stored only in the user's settings folder, and never under the name
// of a file the driver keeps there: the per-printer INI, Fennic.ini, Fennicb.ini, another
// printer's preset. Such an entry is skipped and leaves every file as it was, outside the
// printer's and the user's folders and inside them; a new name is stored beside the INI.
TEST_F(ConfigServerIni, AServedNameNeverReplacesAFileTheDriverKeeps) {
  struct Case {
    const char* what;
    std::u16string name;  // the file part served; empty: the user's per-printer INI's own name
    bool stored;
  };
  const std::vector<Case> cases = {
      {"the per-printer INI", u"", false},
      {"the common INI", u"Fennic.ini", false},
      {"the two-way cache", u"Fennicb.ini", false},
      {"the common INI in other case", u"FENNIC.INI", false},
      {"another printer's preset", u"user0000.kst", false},
      {"a new name", u"x.ksp", true},
  };
  plat::AsUser as(u"Anna");
  ASSERT_TRUE(as.ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZeviveConnection"));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZeviveIni"));
    if (ctx_user_) ReleaseContext(ctx_user_, CTXR_DESTROY);
    Prepare("");
    const std::u16string user = GetUserIniPath(ctx_user_);
    const std::u16string mine = UserFolder();
    const std::u16string name = c.name.empty() ? user.substr(user.rfind(u'\\') + 1) : c.name;
    root_.WriteFile(serverIni_, "[zevive]\r\nZeviveFlg=1\r\n[SRV-Office]\r\nCount=1\r\nPresetList0=C:\\srv\\" +
                                    U8(name) + "\r\nPresetList0Name=Plain name\r\nQualityCount=0\r\n");
    // The fetched file; under the per-printer INI's name it is the server folder INI itself.
    if (folder_ + u"\\" + name != serverIni_) root_.WriteFile(folder_ + u"\\" + name, "[SRV-Office]\r\nKstVersion=1\r\n");
    // The user's files as the install-time check leaves them (it runs first in the sync), the
    // driver's own files in the user's folder, and another printer's preset there.
    ASSERT_EQ(CheckPendingInstallWork(printer_, 0, nullptr, nullptr), 1);
    WritePrivateProfileStringW(u"Shared Printer", u"MergeKey", u"kept", user.c_str());
    WritePrivateProfileStringW(u"Shared Printer", u"PresetList0", nullptr, user.c_str());
    for (const char16_t* own : {u"Fennic.ini", u"Fennicb.ini"})
      if (GetFileAttributesW((mine + u"\\" + own).c_str()) == INVALID_FILE_ATTRIBUTES)
        root_.WriteFile(mine + u"\\" + own, "[Other Printer]\r\nKept=1\r\n");
    root_.WriteFile(mine + u"\\user0000.kst", "[Other Printer]\r\nKstVersion=1\r\n");
    WCHAR cache[MAX_PATH] = {};
    ASSERT_TRUE(GetBidiCachePath(ctx_user_, cache, MAX_PATH));
    const std::vector<std::u16string> places = {folder_, mine, cache, GetSecondIniPath(ctx_user_)};
    const auto outside = SnapshotFiles(root_, places);
    // Inside the user's folder: every file but the INI the merge writes its lists to.
    auto inside = [&] {
      auto all = SnapshotFiles(root_, {folder_, user, cache, GetSecondIniPath(ctx_user_)});
      for (auto it = all.begin(); it != all.end();)
        it = it->first.rfind(root_.HostPath(mine) + "/", 0) == 0 ? std::next(it) : all.erase(it);
      return all;
    };
    const auto before = inside();

    EXPECT_EQ(SyncConfigServerIni(ctx_user_, nullptr, nullptr), 1);
    EXPECT_EQ(SnapshotFiles(root_, places), outside);
    EXPECT_EQ(Read(user, u"Shared Printer", u"MergeKey"), u"kept") << "the printer's keys stay";
    if (c.stored) {
      EXPECT_EQ(Read(user, u"Shared Printer", u"PresetList0"), mine + u"\\" + name);
      auto after = inside();
      EXPECT_EQ(after.erase(root_.HostPath(mine + u"\\" + name)), 1u) << "the new file is stored beside the INI";
      EXPECT_EQ(after, before);
      DeleteFileW((mine + u"\\" + name).c_str());
    } else {
      EXPECT_EQ(Read(user, u"Shared Printer", u"PresetList0"), u"<none>");
      EXPECT_EQ(inside(), before);
    }
  }
}

// The markers for what the server folder INI says.
struct MarkerCase {
  const char* name;
  const char* zevive;  // the [zevive] section
  int result;
  DWORD connection;
  DWORD ini;
};

TEST_F(ConfigServerIni, MarkersFollowTheServerFolder) {
  const std::vector<MarkerCase> cases = {
      {"nothing fetched", "", 0, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"already merged on another machine", "[zevive]\r\nZeviveFlg=2\r\n", 0, 1, 2},
  };
  plat::AsUser as(u"Anna");
  ASSERT_TRUE(as.ok());
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE(c.name);
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZeviveConnection"));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZeviveIni"));
    if (ctx_user_) ReleaseContext(ctx_user_, CTXR_DESTROY);
    Prepare(c.zevive);
    EXPECT_EQ(SyncConfigServerIni(ctx_user_, nullptr, nullptr), c.result);
    EXPECT_EQ(Marker(u"ZeviveConnection"), c.connection);
    EXPECT_EQ(Marker(u"ZeviveIni"), c.ini);
  }
}

// The server's lists with each read of the server folder INI failing in turn (the platform's
// own allocation failing inside it): a read that failed is never merged as an empty list or a
// zero count. The merge fails with the read's error and stays to be done.
std::optional<FailPlatformAllocation> g_failing;
std::string g_step;
int g_failingRead = 0;
int g_reads = 0;

void FailInTheRead(const char* step) {
  if (g_step != step || ++g_reads != g_failingRead) return;
  g_failing.emplace(1);
}

TEST_F(ConfigServerIni, AServerReadThatFailsIsNotMergedAndLeavesTheMergeToBeDone) {
  plat::AsUser as(u"Anna");
  ASSERT_TRUE(as.ok());
  Prepare(kServerLists);
  const std::u16string user = GetUserIniPath(ctx_user_);
  const std::u16string name = serverIni_.substr(serverIni_.rfind(u'\\') + 1);
  // The server folder INI bears the user INI's name: the reads of both fail in turn.
  g_step = "ini read " + std::string(name.begin(), name.end());
  int failed = 0;
  for (g_failingRead = 1;; ++g_failingRead) {
    SCOPED_TRACE("read " + std::to_string(g_failingRead));
    root_.WriteFile(serverIni_, kServerLists);
    DeleteFileW(user.c_str());
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZeviveConnection"));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZeviveIni"));
    g_reads = 0;
    plat::WatchTestSteps(&FailInTheRead);
    SetLastError(ERROR_SUCCESS);
    const int answer = SyncConfigServerIni(ctx_user_, nullptr, nullptr);
    const DWORD error = GetLastError();
    plat::WatchTestSteps(nullptr);
    const bool fired = g_failing && g_failing->Fired();
    g_failing.reset();
    if (g_reads < g_failingRead) break;
    if (!fired) continue;
    // A merge that answers success never carries a count taken from a read that failed: the
    // server's (held to its bounds) or none. One that failed is done again, whole.
    const std::u16string count = Read(user, u"Shared Printer", u"Count");
    const std::u16string freeSizes = Read(user, u"us", u"FreeSizeCount");
    if (answer != 0) {
      EXPECT_TRUE(count == u"<none>" || count == u"16") << U8(count);
      EXPECT_TRUE(freeSizes == u"<none>" || freeSizes == u"10") << U8(freeSizes);
    } else {
      EXPECT_EQ(Read(serverIni_, u"zevive", u"ZeviveFlg"), u"1") << "a merge that failed is to be done again";
      if (error == static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) ++failed;
    }
  }
  EXPECT_GT(failed, 2) << "fewer failed reads failed the merge";
  root_.WriteFile(serverIni_, kServerLists);
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZeviveConnection"));
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZeviveIni"));
  EXPECT_EQ(SyncConfigServerIni(ctx_user_, nullptr, nullptr), 1);
  EXPECT_EQ(Read(user, u"Shared Printer", u"Count"), u"16");
  EXPECT_EQ(Read(user, u"us", u"FreeSizeCount"), u"10");
}

}  // namespace config_server_ini_test
}  // namespace kovatest
