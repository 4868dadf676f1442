// The configuration-server connector against the connector that serves from a file: the
// switch and the library, the server types, the server's device-mode and printer data.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/build_switches.h"
#include "base/install_scope.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/system_checks.h"
#include "build_paths.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "file_snapshot.h"
#include "outside/bidi_cache.h"
#include "outside/config_connector.h"
#include "outside/config_connector_abi.h"
#include "outside/server_connector_switch.h"
#include "outside_fixture.h"
#include "plat/system.h"
#include "stored/paths_and_names.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/spool.h"

namespace kovatest {
namespace config_connector_test {

// Fixture for the connector tests. SetUp puts the built Srvbidi library in the system folder,
// turns the switch on and poses as a Windows 2000 SP4 terminal server. Serve writes the [Office]
// section of Srvbidi.ini in the Windows folder, and Served reads back keys the connector writes
// there, such as Cleared.
class ConfigConnector : public OutsideTest {
 protected:
  void SetUp() override {
    OutsideTest::SetUp();
    // The "no library" case deletes this file, so each loop that uses that case places it again at
    // the end of every row.
    Place(BuiltFile("Srvbidi"), SystemFolder() + u"\\Srvbidi.so");
    Switch(1);
    // A terminal server of the kind that answers from its version suite.
    plat::SetWindowsVersion(plat::WindowsVersion::Win2000Sp4);
    // ResetSystemTestCaches must follow the machine change, or the system checks keep their
    // earlier answer; the filled-printer test depends on this when it turns the terminal server
    // off.
    plat::Machine().terminalServer = true;
    ResetSystemTestCaches();
  }
  // The version and terminal-server flag are machine-wide state, so they go back to Win10 and
  // false before the base teardown runs.
  void TearDown() override {
    plat::SetWindowsVersion(plat::WindowsVersion::Win10);
    plat::Machine().terminalServer = false;
    OutsideTest::TearDown();
  }
  // A value of 0 makes every server query answer as if no server existed (state 0, type not
  // asked). The result of RegSetValueExW is not checked; only the key creation is asserted.
  static void Switch(DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kConnectorSwitchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, kConnectorSwitch, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  // The server folder sits under the Windows directory; a 260-character buffer is enough for the
  // directory name GetWindowsDirectoryW gives here.
  static std::u16string ServerFolder() {
    WCHAR folder[260] = {};
    GetWindowsDirectoryW(folder, 260);
    return std::u16string(folder) + u"\\Srvbidi";
  }
  // Creates the folder on every call, so a file can be written before anything else exists; the
  // failure when the folder already exists is ignored.
  static std::u16string ServerFile() {
    CreateDirectoryW(ServerFolder().c_str(), nullptr);
    return ServerFolder() + u"\\Srvbidi.ini";
  }
  // Writing a null key deletes the whole [Office] section first, so a key from an earlier row
  // (Fail, DevmodeSize, Cleared) cannot leak into the next one.
  static void Serve(const std::vector<std::pair<std::u16string, std::u16string>>& lines) {
    WritePrivateProfileStringW(u"Office", nullptr, nullptr, ServerFile().c_str());
    for (const auto& [key, value] : lines)
      WritePrivateProfileStringW(u"Office", key.c_str(), value.c_str(), ServerFile().c_str());
  }
  // A missing key reads as the empty default, which the tests use to mean "the connector never
  // wrote it".
  static std::u16string Served(const char16_t* key) {
    WCHAR value[64] = {};
    GetPrivateProfileStringW(u"Office", key, u"", value, 64, ServerFile().c_str());
    return value;
  }
};

// What the connector answers for the server types, the switch and the library.
struct TypeCase {
  const char* name;
  const char16_t* type;
  // Written with Switch before the calls of the row; 0 makes the type query answer FALSE.
  DWORD switchValue;
  // False deletes the .so before the calls, which has the same effect as switch 0.
  bool library;
  int check;        // CheckConfigServer
  BOOL asked;       // GetConfigServerType answered
  BYTE rawType;     // its type
  int state;        // GetConfigConnectorState
};

// Types 17 and 18 pass CheckConfigServer and leave Cleared=1 on the server. Types 19 and 5 fail
// the check but are still read back as their raw value with state 2. Switch off or no library: the
// type query fails, writes 0 over the 0xEE seed, and the state is 0.
TEST_F(ConfigConnector, ServerTypesSwitchAndLibrary) {
  const std::vector<TypeCase> cases = {
      {"type 17", u"17", 1, true, 1, TRUE, 17, 2},
      {"type 18", u"18", 1, true, 1, TRUE, 18, 2},
      {"type 19 clears nothing and never connects", u"19", 1, true, 0, TRUE, 19, 2},
      {"another type is no server", u"5", 1, true, 0, TRUE, 5, 2},
      {"switch off", u"17", 0, true, 0, FALSE, 0, 0},
      {"no library", u"17", 1, false, 0, FALSE, 0, 0},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Serve({{u"Type", c.type}, {u"Printer", u"SRV-Office"}});
    Switch(c.switchValue);
    if (!c.library) DeleteFileW((SystemFolder() + u"\\Srvbidi.so").c_str());
    EXPECT_EQ(CheckConfigServer(ctx_), c.check);
    // Cleared appears only on the rows where the check answered 1, so type 19 and other types
    // reach the server without clearing it.
    EXPECT_EQ(Served(u"Cleared"), c.check ? u"1" : u"");
    // Seeded with 0xEE so the expected 0 in the failing rows proves the query writes its type even
    // when it answers FALSE.
    BYTE type = 0xEE;
    EXPECT_EQ(GetConfigServerType(printer_, u"Office", &type), c.asked);
    EXPECT_EQ(type, c.rawType);
    EXPECT_EQ(GetConfigConnectorState(ctx_), c.state);
    Place(BuiltFile("Srvbidi"), SystemFolder() + u"\\Srvbidi.so");
  }
}

// ZeviveConnection = 1 in printer data marks the printer as already filled. While the machine is a
// terminal server the state is 1, and both the fetch and feature 7 answer 1 without fetching
// again.
TEST_F(ConfigConnector, AFilledPrinterIsConnectedAndNotAskedOverTheTwoWayLink) {
  Serve({{u"Type", u"17"}, {u"Printer", u"SRV-Office"}});
  const DWORD one = 1;
  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"ZeviveConnection"), REG_BINARY,
                  reinterpret_cast<BYTE*>(const_cast<DWORD*>(&one)), 4);
  EXPECT_EQ(GetConfigConnectorState(ctx_), 1);
  EXPECT_EQ(SyncFromConfigServerEx(ctx_), 1) << "a filled printer is not fetched again";
  EXPECT_EQ(RunServerConnectorIfEnabled(7, 0, ctx_), 1);
  plat::Machine().terminalServer = false;
  // Without this reset the cached terminal-server answer would still say true, and the state would
  // stay 1.
  ResetSystemTestCaches();
  EXPECT_EQ(GetConfigConnectorState(ctx_), 0) << "not a terminal server";
  EXPECT_EQ(SyncFromConfigServerEx(ctx_), 0);
}

// The server's device-mode: only type 18, only of the driver's total device-mode size.
struct DevmodeCase {
  const char* name;
  const char16_t* type;
  // Added to the driver's total size to form DevmodeSize; for example a total of 1000 with -1
  // serves "999".
  long sizeDelta;
  // Names a connector export that the served file makes fail; an empty text deletes nothing but
  // sets no failure.
  const char16_t* fail;
  BOOL delivered;
  // The type written back. Type 19 comes back as 17, so the caller never sees 19 here.
  BYTE serverType;
};

// Only type 18 with a DevmodeSize equal to GetTotalDevmodeSize delivers. Any other size, another
// type or a failing read answers FALSE, and the type is still written.
TEST_F(ConfigConnector, ServerDevmode) {
  const std::vector<DevmodeCase> cases = {
      {"type 18, the right size", u"18", 0, u"", TRUE, 18},
      {"a device-mode one byte longer", u"18", 1, u"", FALSE, 18},
      {"a device-mode one byte shorter", u"18", -1, u"", FALSE, 18},
      {"type 17 has none to give", u"17", 0, u"", FALSE, 17},
      {"type 19 is kept as 17", u"19", 0, u"", FALSE, 17},
      {"the device-mode read fails", u"18", 0, u"RMDevmode", FALSE, 18},
  };
  const DWORD total = GetTotalDevmodeSize();
  for (const DevmodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The digits are ASCII, so widening each char to char16_t one by one gives the same text.
    const std::u16string size = [&] {
      std::string digits = std::to_string(static_cast<long>(total) + c.sizeDelta);
      return std::u16string(digits.begin(), digits.end());
    }();
    Serve({{u"Type", c.type}, {u"Printer", u"SRV-Office"}, {u"DevmodeSize", size}, {u"Fail", c.fail}});
    // Sixteen bytes of 0xAB past the total catch any write beyond the device-mode at
    // buffer[total].
    std::vector<BYTE> buffer(total + 16, 0xAB);
    BYTE type = 0;
    EXPECT_EQ(GetServerDevmode(ctx_, buffer.data(), &type), c.delivered);
    EXPECT_EQ(type, c.serverType);
    EXPECT_EQ(buffer[total], 0xAB) << "nothing beyond the device-mode";
    if (c.delivered) {
      // The served device-mode is checked at both ends for byte i holding i & 0xFF: byte 1 is 1,
      // and with a total of 1500 the last byte (1499) is 0xDB.
      EXPECT_EQ(buffer[1], 1);
      EXPECT_EQ(buffer[total - 1], static_cast<BYTE>((total - 1) & 0xFF));
    }
  }
  // Null output pointers fail the call instead of being written.
  EXPECT_EQ(GetServerDevmode(ctx_, nullptr, nullptr), FALSE);
}

// DevmodeSize 10 is never the total size, so the device-mode fails while type 18 is still
// reported. The name query must then stop at 259 characters plus a NUL, even though the connector
// returned 260 characters with no terminator.
TEST_F(ConfigConnector, AServerPrinterNameThatFillsItsBufferEndsInside) {
  // 300 characters: the connector fills all 520 bytes without a NUL.
  Serve({{u"Type", u"18"}, {u"Printer", std::u16string(300, u'S')}, {u"DevmodeSize", u"10"}});
  std::vector<BYTE> buffer(GetTotalDevmodeSize(), 0);
  BYTE type = 0;
  EXPECT_EQ(GetServerDevmode(ctx_, buffer.data(), &type), FALSE);
  EXPECT_EQ(type, 18);
  WCHAR name[300];
  // Filled with 'x' so a missing terminator would show as extra characters in the u16string built
  // below.
  std::fill(std::begin(name), std::end(name), u'x');
  ASSERT_TRUE(GetServerPrinterName(ctx_, name, 300));
  EXPECT_EQ(std::u16string(name), std::u16string(259, u'S'));
}


// The fetch of a printer not yet filled from its server: the server folder holds the
// server's Fennicb.ini, its copy of the per-printer INI (whose lists name preset and quality
// files) and those files.
class ServerFetch : public ConfigConnector {
 protected:
  // Serves type 17 for SRV-Office plus four files: Fennicb.ini, a copy of the per-printer INI
  // under the local INI's own file name, and the preset and quality files its lists name. folder_
  // is the local folder that fetched files land in.
  void SetUp() override {
    ConfigConnector::SetUp();
    Serve({{u"Type", u"17"}, {u"Printer", u"SRV-Office"}});
    const std::u16string ini = GetUserIniPath(ctx_);
    // Only the file name after the last backslash is kept, because the server copy is looked up
    // under that name in the server folder.
    iniName_ = ini.substr(ini.rfind(u'\\') + 1);
    ServeFile(u"Fennicb.ini", "[SRV-Office]\r\nBidiFlag=1\r\nBidiFunc=3\r\n");
    ServeFile(iniName_, "[SRV-Office]\r\nCount=1\r\nPresetList0=C:\\_kova\\srv0.ksp\r\nQualityCount=1\r\n"
                        "QualityList0=C:\\_kova\\srvq0.ksq\r\n");
    ServeFile(u"srv0.ksp", "[SRV-Office]\r\nKstVersion=1\r\n");
    ServeFile(u"srvq0.ksq", "[SRV-Office]\r\nKstVersion=1\r\n");
    WCHAR folder[260] = {};
    ASSERT_TRUE(GetServerFolder(ctx_, folder, 260));
    folder_ = folder;
  }
  // Rows that turn the switch off leave it off, so it is turned back on before the base teardown.
  void TearDown() override {
    Switch(1);
    ConfigConnector::TearDown();
  }
  // ServerFile() is called only to create the server folder. CREATE_ALWAYS replaces an earlier
  // file, and empty bytes leave an empty file.
  static void ServeFile(const std::u16string& name, const std::string& bytes) {
    ServerFile();
    HANDLE file = CreateFileW((ServerFolder() + u"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    if (!bytes.empty()) WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  static void Unserve(const std::u16string& name) { DeleteFileW((ServerFolder() + u"\\" + name).c_str()); }
  static std::u16string ServedIn(const char16_t* section, const char16_t* key) {
    WCHAR value[300] = {};
    GetPrivateProfileStringW(section, key, u"", value, 300, ServerFile().c_str());
    return value;
  }
  // Reads 4 bytes of printer data; 0xFFFFFFFF stands for a value that is absent or cannot be read,
  // which the tests compare against.
  DWORD Marker(const char16_t* name) const {
    DWORD value = 0, type = 0, needed = 0;
    return GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(&value), 4, &needed) ==
                   ERROR_SUCCESS
               ? value
               : 0xFFFFFFFFu;
  }
  bool Fetched(const std::u16string& name) const {
    return GetFileAttributesW((folder_ + u"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  // ZeviveFlg is looked up in the [zevive] section of the fetched per-printer INI copy, not the
  // one on the server.
  std::u16string ZeviveFlg() const {
    WCHAR value[16] = {};
    GetPrivateProfileStringW(u"zevive", u"ZeviveFlg", u"", value, 16, (folder_ + u"\\" + iniName_).c_str());
    return value;
  }
  std::u16string iniName_;
  std::u16string folder_;
};

// The fetch of build feature 7 against the server types, the switch, the server's files and
// its failing exports.
struct FetchCase {
  const char* name;
  // An entry with the same key replaces the base line, and any other key is appended (see the
  // merge below).
  std::vector<std::pair<std::u16string, std::u16string>> serve;  // over Type=17, Printer=SRV-Office
  DWORD switchValue;
  const char16_t* unserved;  // a server file taken away
  // The expected SyncFromConfigServerEx result. Every marker, the served SetDevmode key and the
  // copied setting are expected only when it is 1.
  int result;
  bool cleared;              // the server's saved information was cleared
  const char16_t* serverFail;  // an export that fails for every printer
};

// Any failure after the connection also answers 0 and rolls back, as the missing-file and
// failed-disconnect rows show. In those rows Cleared is still 1, because the clear happened before
// the failure.
TEST_F(ServerFetch, FetchMarksThePrinterOnlyWhenEveryStepSucceeds) {
  const std::vector<FetchCase> cases = {
      {"type 17", {}, 1, nullptr, 1, true, nullptr},
      {"type 18", {{u"Type", u"18"}}, 1, nullptr, 1, true, nullptr},
      {"type 19 clears and never connects", {{u"Type", u"19"}}, 1, nullptr, 0, true, nullptr},
      {"another type is no server", {{u"Type", u"7"}}, 1, nullptr, 0, false, nullptr},
      {"switch off", {}, 0, nullptr, 0, false, nullptr},
      {"the clear fails", {{u"Fail", u"RMSaveInformationClear"}}, 1, nullptr, 0, false, nullptr},
      {"no Fennicb.ini on the server", {}, 1, u"Fennicb.ini", 0, true, nullptr},
      {"a preset file missing on the server", {}, 1, u"srv0.ksp", 0, true, nullptr},
      {"a quality file missing on the server", {}, 1, u"srvq0.ksq", 0, true, nullptr},
      {"the device-mode conversion refused", {{u"Fail", u"RMSetDevmode"}}, 1, nullptr, 0, true, nullptr},
      {"the disconnect fails", {}, 1, nullptr, 0, true, u"RMPrintConfigDisConnect"},
  };
  // A printer-side setting the server holds, of the setting's own size.
  SettingField* memory = FindFieldById(ctx_, fid::kdmPrinterMemory);
  ASSERT_NE(memory, nullptr);
  ASSERT_NE(memory->key, nullptr);
  std::u16string hex = u"40";
  // Little-endian hex for the value 0x40 in the field's own width; a 4-byte field gives
  // "40000000".
  for (DWORD i = 1; i < FieldSizeOf(memory->type); ++i) hex += u"00";
  const std::u16string userIni = GetUserIniPath(ctx_);
  for (const FetchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from the same base lines, with Data.<key> carrying the server's printer-side
    // value.
    std::vector<std::pair<std::u16string, std::u16string>> lines = {
        {u"Type", u"17"}, {u"Printer", u"SRV-Office"}, {u"Data." + std::u16string(memory->key), hex}};
    for (const auto& line : c.serve) {
      bool replaced = false;
      for (auto& l : lines)
        if (l.first == line.first) l.second = line.second, replaced = true;
      if (!replaced) lines.push_back(line);
    }
    Serve(lines);
    // A null value deletes the Fail key, so a failing export from an earlier row does not carry
    // over.
    WritePrivateProfileStringW(u"Server", u"Fail", c.serverFail, ServerFile().c_str());
    Switch(c.switchValue);
    // The file's bytes are saved before it is deleted so that it can be served again after the
    // row.
    const std::string keep = c.unserved ? root_.ReadFile(ServerFolder() + u"\\" + c.unserved) : "";
    if (c.unserved) Unserve(c.unserved);
    // The local INI copy, the markers, the copied value and PresetRefresh are removed each row, so
    // a success in an earlier row cannot make a later failure look like one.
    DeleteFileW((folder_ + u"\\" + iniName_).c_str());
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZeviveConnection"));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZeviveIni"));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(memory->key));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"PresetRefresh"));
    WriteFieldRawById(ctx_, fid::kdmPrinterMemory, 7);
    const auto data = AllPrinterData();
    const std::string ini = root_.ReadFile(userIni);

    EXPECT_EQ(SyncFromConfigServerEx(ctx_), c.result);
    EXPECT_EQ(Served(u"Cleared"), c.cleared ? u"1" : u"");
    EXPECT_EQ(Marker(u"ZeviveConnection"), c.result ? 1u : 0xFFFFFFFFu);
    EXPECT_EQ(Marker(u"ZeviveIni"), c.result ? 1u : 0xFFFFFFFFu);
    EXPECT_EQ(ZeviveFlg(), c.result ? u"1" : u"");
    // On success the connector is handed the driver directory plus Panelis.dll for its device-mode
    // conversion; on failure the key is never written.
    EXPECT_EQ(ServedIn(u"Office", u"SetDevmode"), c.result ? GetDriverDirectory(ctx_) + std::u16string(u"Panelis.dll")
                                                            : std::u16string());
    if (c.result) {
      EXPECT_TRUE(Fetched(u"Fennicb.ini"));
      EXPECT_TRUE(Fetched(u"srv0.ksp"));
      EXPECT_TRUE(Fetched(u"srvq0.ksq"));
      EXPECT_EQ(GetConfigConnectorState(ctx_), 1);
      EXPECT_EQ(ReadFieldRawById(ctx_, fid::kdmPrinterMemory), 0x40u);
      EXPECT_NE(Marker(memory->key), 0xFFFFFFFFu);
    } else {
      // A failed fetch leaves printer data, the per-printer INI and the printer-side
      // settings as they were.
      EXPECT_EQ(AllPrinterData(), data);
      EXPECT_EQ(root_.ReadFile(userIni), ini);
      EXPECT_EQ(ReadFieldRawById(ctx_, fid::kdmPrinterMemory), 7u);
    }
    if (c.unserved) ServeFile(c.unserved, keep);
  }
}

// A fetch whose printer-side values cannot be written to printer data (a user who may use
// the printer but not administer it) fails with the write's error; printer data and the
// context's printer-side settings stay as they were.
TEST_F(ServerFetch, ValuesThatCannotBeWrittenFailTheFetch) {
  // Same served value as above, but the context is built on a handle opened with use rights only.
  SettingField* memory = FindFieldById(ctx_, fid::kdmPrinterMemory);
  ASSERT_NE(memory, nullptr);
  ASSERT_NE(memory->key, nullptr);
  std::u16string hex = u"40";
  for (DWORD i = 1; i < FieldSizeOf(memory->type); ++i) hex += u"00";
  Serve({{u"Type", u"17"}, {u"Printer", u"SRV-Office"}, {u"Data." + std::u16string(memory->key), hex}});
  HANDLE user = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &user, &defaults));
  DriverContext* context = Create(user);
  ASSERT_NE(context, nullptr);
  WriteFieldRawById(context, fid::kdmPrinterMemory, 7);
  const auto data = AllPrinterData();
  // Cleared first, so the check below sees the error the fetch left and not an older one.
  SetLastError(0);
  EXPECT_EQ(SyncFromConfigServerEx(context), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(AllPrinterData(), data);
  EXPECT_EQ(ReadFieldRawById(context, fid::kdmPrinterMemory), 7u);
  // The context is released before the handle it was created on is closed.
  ReleaseContext(context, CTXR_DESTROY);
  ClosePrinter(user);
}

// Count=1000 is cut to 16 presets and a negative QualityCount fetches no quality file; the
// server's Files count of 18 is Fennicb.ini, the per-printer INI and p0 to p15.
TEST_F(ServerFetch, ListCountsAreBoundedByTheListsLimits) {
  std::string ini = "[SRV-Office]\r\nCount=1000\r\nQualityCount=-4\r\n";
  for (int i = 0; i < 20; ++i) {
    ini += "PresetList" + std::to_string(i) + "=C:\\_kova\\p" + std::to_string(i) + ".ksp\r\n";
  }
  ServeFile(iniName_, ini);
  for (int i = 0; i < 20; ++i) {
    const std::string digits = std::to_string(i);
    ServeFile(u"p" + std::u16string(digits.begin(), digits.end()) + u".ksp", "[SRV-Office]\r\n");
  }
  EXPECT_EQ(SyncFromConfigServerEx(ctx_), 1);
  // Fennicb.ini, the per-printer INI and 16 presets; no quality.
  EXPECT_EQ(ServedIn(u"Server", u"Files"), u"18");
  EXPECT_TRUE(Fetched(u"p15.ksp"));
  EXPECT_FALSE(Fetched(u"p16.ksp"));
}

TEST_F(ServerFetch, AnEmptyServerCacheEmptiesTheLocalCopyAndItsHandlerTheSection) {
  // An empty server cache, while a read-only local copy with a section and a local cache section
  // for Office exist.
  ServeFile(u"Fennicb.ini", "");
  // A stale copy and a local cache section of the printer.
  CreateSettingsRootForPrinter(ctx_);
  CreateDirectoryW(folder_.c_str(), nullptr);
  HANDLE stale = CreateFileW((folder_ + u"\\Fennicb.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_READONLY, nullptr);
  DWORD written = 0;
  WriteFile(stale, "[x]\r\n", 5, &written, nullptr);
  CloseHandle(stale);
  WCHAR cache[260] = {};
  ASSERT_TRUE(GetBidiCachePath(ctx_, cache, 260));
  WritePrivateProfileStringW(u"Office", u"BidiFlag", u"1", cache);
  ASSERT_EQ(HasBidiCacheIni(ctx_), 1);

  EXPECT_EQ(SyncFromConfigServerEx(ctx_), 1);
  // The read-only copy is still replaced by the empty one.
  EXPECT_EQ(root_.ReadFile(folder_ + u"\\Fennicb.ini"), "");
  // The handler then finds no section in the copy and removes the local cache section of the
  // printer.
  EXPECT_EQ(RunServerFileHandlersInServerFolder(ctx_, u"SRV-Office"), 1);
  EXPECT_EQ(HasBidiCacheIni(ctx_), 0);
}

// The cache the server keeps under SRV-Office is saved under the local name Office: BidiFunc=3
// from the served Fennicb.ini shows up there, and PresetRefresh is set to 1.
TEST_F(ServerFetch, TheServersCacheBecomesTheLocalPrintersUnderItsOwnName) {
  EXPECT_EQ(SyncFromConfigServerEx(ctx_), 1);
  EXPECT_EQ(RunServerFileHandlersInServerFolder(ctx_, u"SRV-Office"), 1);
  EXPECT_EQ(std::u16string(GetPrinterDisplayName(ctx_)), u"Office") << "the display name is restored";
  EXPECT_EQ(HasBidiCacheIni(ctx_), 1);
  EXPECT_EQ(IsBidiCacheIniSet(ctx_), TRUE);
  WCHAR cache[260] = {};
  ASSERT_TRUE(GetBidiCachePath(ctx_, cache, 260));
  EXPECT_EQ(GetPrivateProfileIntW(u"Office", u"BidiFunc", 0, cache), 3u);
  EXPECT_EQ(Marker(u"PresetRefresh"), 1u);
}

// A server cache that cannot be saved locally marks no preset refresh.
TEST_F(ServerFetch, AServerCacheThatCannotBeSavedMarksNoPresetRefresh) {
  EXPECT_EQ(SyncFromConfigServerEx(ctx_), 1);
  // Removed after the fetch, so that only the handler run below could set it.
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"PresetRefresh"));
  WCHAR cache[260] = {};
  ASSERT_TRUE(GetBidiCachePath(ctx_, cache, 260));
  WritePrivateProfileStringW(u"Office", u"BidiFlag", u"1", cache);
  const std::string before = root_.ReadFile(cache);
  // A read-only cache cannot be rewritten; the handler still answers 1 but leaves the file as it
  // was and sets no PresetRefresh.
  ASSERT_TRUE(SetFileAttributesW(cache, FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(RunServerFileHandlersInServerFolder(ctx_, u"SRV-Office"), 1);
  EXPECT_EQ(root_.ReadFile(cache), before);
  EXPECT_EQ(Marker(u"PresetRefresh"), 0xFFFFFFFFu);
  // The attribute is put back so the test root can be cleaned up.
  ASSERT_TRUE(SetFileAttributesW(cache, FILE_ATTRIBUTE_NORMAL));
}

// A printer-data value of the server is taken only when its size is the setting's.
TEST_F(ServerFetch, AServerValueOfAnotherSizeIsNotCopied) {
  // All three rows succeed as fetches; only a value of exactly FieldSizeOf bytes reaches the
  // setting and printer data, and otherwise the earlier 7 stays.
  SettingField* field = FindFieldById(ctx_, fid::kdmPrinterMemory);
  ASSERT_NE(field, nullptr);
  ASSERT_NE(field->key, nullptr);
  const DWORD size = FieldSizeOf(field->type);
  struct SizeCase {
    const char* name;
    DWORD bytes;
    bool copied;
  };
  for (const SizeCase& c : std::vector<SizeCase>{{"the setting's size", size, true},
                                                 {"one byte more", size + 1, false},
                                                 {"one byte less", size - 1, false}}) {
    SCOPED_TRACE(c.name);
    std::u16string hex = u"40";
    for (DWORD i = 1; i < c.bytes; ++i) hex += u"00";
    Serve({{u"Type", u"17"}, {u"Printer", u"SRV-Office"}, {u"Data." + std::u16string(field->key), hex}});
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(field->key));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZeviveConnection"));
    WriteFieldRawById(ctx_, fid::kdmPrinterMemory, 7);
    EXPECT_EQ(SyncFromConfigServerEx(ctx_), 1);
    EXPECT_EQ(ReadFieldRawById(ctx_, fid::kdmPrinterMemory), c.copied ? 0x40u : 7u);
    EXPECT_EQ(Marker(field->key) != 0xFFFFFFFFu, c.copied);
  }
}

// The basic fetch places Fennicb.ini in the kova folder under the settings root and sets
// ZeviveConnection, but not ZeviveIni.
TEST_F(ServerFetch, TheBasicFetchFillsTheSharedFolder) {
  EXPECT_EQ(SyncFromConfigServer(ctx_), 1);
  EXPECT_EQ(Marker(u"ZeviveConnection"), 1u);
  EXPECT_EQ(Marker(u"ZeviveIni"), 0xFFFFFFFFu) << "the basic fetch keeps no INI marker";
  WCHAR root[260] = {};
  ASSERT_TRUE(GetSettingsRoot(root, 260, ctx_));
  EXPECT_NE(GetFileAttributesW((std::u16string(root) + u"\\kova\\Fennicb.ini").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(HasBidiCacheIni(ctx_), 1) << "the handler ran on the fetched cache";
}

// A server list entry whose file name is not a plain name is skipped: the fetch goes on with
// the other entries and writes nothing outside the printer's folder (the per-printer INI
// keeps the other printers' keys).
TEST_F(ServerFetch, AHostileListEntryIsSkippedAndNothingOutsideThePrintersFolderChanges) {
  struct Case {
    const char* name;
    std::u16string entry;
    const char16_t* fetched;  // the file that lands in the printer's folder, or none
  };
  // After the last backslash this leaves "../" plus the INI name, which from the server folder
  // points at the file written in the Windows folder below.
  const std::u16string iniParent = u"C:\\srv\\../" + iniName_;
  const std::vector<Case> cases = {
      {"up to the per-printer INI", iniParent, nullptr},
      {"a slash path", u"a/../x", nullptr},
      {"up a folder before the last backslash", u"..\\x", u"x"},
      {"a drive", u"C:x", nullptr},
      {"an absolute slash path", u"/abs", nullptr},
      {"300 characters", u"C:\\" + std::u16string(296, u'L'), nullptr},
  };
  const std::u16string userIni = GetUserIniPath(ctx_);
  // Another printer's section in the local INI must survive every row.
  root_.WriteFile(userIni, "[Another Printer]\r\nKept=1\r\n");
  ASSERT_EQ(GetPrivateProfileIntW(u"Another Printer", u"Kept", 0, userIni.c_str()), 1u) << U8(userIni);
  // What a fetch that followed the names would have found on the server.
  WCHAR windows[260] = {};
  GetWindowsDirectoryW(windows, 260);
  root_.WriteFile(std::u16string(windows) + u"\\" + iniName_, "[SRV-Office]\r\nServed=1\r\n");
  ServeFile(u"x", "[SRV-Office]\r\n");
  ServeFile(u"a/../x", "[SRV-Office]\r\n");
  WCHAR cache[260] = {};
  ASSERT_TRUE(GetBidiCachePath(ctx_, cache, 260));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string lists = "[SRV-Office]\r\nCount=2\r\nPresetList0=" + U8(c.entry) +
                              "\r\nPresetList1=C:\\_kova\\srv0.ksp\r\nQualityCount=0\r\n";
    ServeFile(iniName_, lists);
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZeviveConnection"));
    // The x from an earlier row is removed so Fetched(x) reflects only this row.
    DeleteFileW((folder_ + u"\\x").c_str());
    // The fetch writes its folder, the server's own record, the PresetRefresh key of the
    // per-printer INI and the local cache; every other file stays as it was.
    const auto before = SnapshotFiles(root_, {folder_, ServerFolder(), userIni, cache});
    EXPECT_EQ(SyncFromConfigServerEx(ctx_), 1);
    EXPECT_EQ(SnapshotFiles(root_, {folder_, ServerFolder(), userIni, cache}), before);
    EXPECT_EQ(GetPrivateProfileIntW(u"Another Printer", u"Kept", 0, userIni.c_str()), 1u);
    // The second entry is still fetched after the first one is skipped.
    EXPECT_TRUE(Fetched(u"srv0.ksp"));
    if (c.fetched) {
      EXPECT_TRUE(Fetched(c.fetched));
    }
    EXPECT_FALSE(c.fetched == nullptr && Fetched(u"x"));
  }
}

TEST_F(ServerFetch, APrinterNameThatLeavesNoRoomForThePathFailsTheFetch) {
  // A display name of 260 characters: its server folder cannot be named.
  std::u16string name(260, u'N');
  // The served section is named after the long display name so the connector finds type 17 for it.
  WritePrivateProfileStringW(name.c_str(), u"Type", u"17", ServerFile().c_str());
  WritePrivateProfileStringW(name.c_str(), u"Printer", u"SRV-Office", ServerFile().c_str());
  {
    // The long name holds only inside this scope; afterwards the display name is Office again, as
    // checked at the end.
    ScopedDisplayName longName(ctx_, name.c_str());
    WCHAR folder[260] = {};
    EXPECT_FALSE(GetServerFolder(ctx_, folder, 260));
    // On failure the folder buffer is left as an empty string.
    EXPECT_EQ(folder[0], 0);
    EXPECT_EQ(SyncFromConfigServerEx(ctx_), 0);
  }
  // The connector was reached and cleared, yet no marker and no file count were written, because
  // the local folder could not be named.
  EXPECT_EQ(ServedIn(name.c_str(), u"Cleared"), u"1") << "the server was reached";
  EXPECT_EQ(Marker(u"ZeviveConnection"), 0xFFFFFFFFu);
  EXPECT_EQ(ServedIn(u"Server", u"Files"), u"");
  EXPECT_EQ(std::u16string(GetPrinterDisplayName(ctx_)), u"Office");
}

}  // namespace config_connector_test
}  // namespace kovatest
