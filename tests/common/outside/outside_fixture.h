// A root with a printer of the sample driver, a context for it, and the outside libraries
// of the tests (job control, plug-ins, print notification, user-code provider) placed
// where the driver looks for them, steered through HKLM\Software\KovaTest.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "context_fixture.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "win/registry.h"
#include "win/spool.h"

namespace kovatest {

// Fixture for tests that place the test libraries into the root and steer them through registry
// values under HKLM\Software\KovaTest\<name>; each test starts with a context already started.
class OutsideTest : public ContextTest {
 protected:
  void SetUp() override {
    // The base fixture's SetUp runs first, so whatever it prepares is in place before the context
    // is started.
    ContextTest::SetUp();
    StartContext(u"Office");
  }

  static std::string Bytes(const char* hostPath) {
    // A file that cannot be opened gives an empty string, and that empty string would then be
    // placed as the library.
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Copies a built library into the root under a Windows path (X.dll is found as X.so).
  void Place(const char* hostPath, const std::u16string& winPathSo) { root_.WriteFile(winPathSo, Bytes(hostPath)); }
  static std::u16string SystemFolder() { return plat::SystemDirectory(); }

  // Creates the key if it is absent. A failed create stops this helper only, not the calling test,
  // and the result of the value write is not checked.
  static void Steer(const char16_t* double_, const char16_t* value, DWORD number) {
    HKEY key = nullptr;
    const std::u16string path = std::u16string(u"Software\\KovaTest\\") + double_;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
  }
  static void SteerText(const char16_t* double_, const char16_t* value, const std::u16string& text) {
    HKEY key = nullptr;
    const std::u16string path = std::u16string(u"Software\\KovaTest\\") + double_;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and counts the terminator: "abc" is written as (3 + 1) * 2 = 8 bytes.
    RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
  }
  static DWORD Answer(const char16_t* double_, const char16_t* value) {
    DWORD v = 0;
    DWORD size = sizeof v;
    const std::u16string path = std::u16string(u"Software\\KovaTest\\") + double_;
    // 0xFFFFFFFF marks a value that is missing or is not a DWORD, so a stored 0 can be told apart
    // from "never written".
    return RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), value, RRF_RT_REG_DWORD, nullptr, &v, &size) == ERROR_SUCCESS
               ? v
               : 0xFFFFFFFFu;
  }
  static std::u16string AnswerText(const char16_t* double_, const char16_t* value) {
    char16_t text[512] = {};
    DWORD size = sizeof text - sizeof(char16_t);
    const std::u16string path = std::u16string(u"Software\\KovaTest\\") + double_;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), value, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) {
      return u"<none>";
    }
    return text;
  }

  // Every printer-data value of the printer: name -> its bytes, then its type.
  std::map<std::u16string, std::vector<BYTE>> AllPrinterData() const {
    std::map<std::u16string, std::vector<BYTE>> all;
    // Indexes are asked for in turn until the first call that does not succeed. Each value must
    // fit in 8192 bytes.
    for (DWORD i = 0;; ++i) {
      WCHAR name[300] = {};
      DWORD nameBytes = 0, type = 0, dataBytes = 0;
      std::vector<BYTE> data(8192, 0);
      if (EnumPrinterDataW(printer_, i, name, sizeof name, &nameBytes, &type, data.data(),
                           static_cast<DWORD>(data.size()), &dataBytes) != ERROR_SUCCESS)
        break;
      data.resize(dataBytes);
      // Only the low byte of the type is kept. A REG_DWORD value becomes its 4 data bytes followed
      // by the byte 4.
      data.push_back(static_cast<BYTE>(type));
      all[name] = data;
    }
    return all;
  }

  std::u16string Text(WORD id) const { return TextOf(ctx_, id); }
  static std::u16string TextOf(DriverContext* context, WORD id) {
    WCHAR text[300] = {};
    // An unknown id leaves the buffer zeroed, so the result is empty. Longer text is cut to fit
    // the 300-character buffer.
    if (SettingField* f = FindFieldById(context, id)) GetFieldString(context, f, text, 300);
    return text;
  }
  void SetText(WORD id, const std::u16string& text) { SetTextOf(ctx_, id, text); }
  static void SetTextOf(DriverContext* context, WORD id, const std::u16string& text) {
    // An unknown id is ignored without an error.
    if (SettingField* f = FindFieldById(context, id)) SetFieldString(context, f, text.c_str());
  }

};

}  // namespace kovatest
