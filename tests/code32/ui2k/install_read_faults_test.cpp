// Roads of the install that write stored settings, with a read of the INI they decide from
// failing (the platform's own allocation failing inside it): each fails with the read's error
// and leaves the files as they were, never taking the failed read for a key that is not there.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "failing_step.h"
#include "context/context_create.h"
#include "first_run_defaults.h"
#include "install_ini.h"
#include "model_ini_copy.h"
#include "panelis_fixture.h"
#include "plat/system.h"
#include "stored/paths_and_names.h"
#include "user_list_repair.h"
#include "win/errors.h"
#include "win/files.h"

namespace kovatest {
namespace {

// The platform's first allocation after the `g_failingRead`-th look at the INI named
// `g_step` began fails: an allocation inside that read.
std::optional<FailPlatformAllocation> g_failing;
std::string g_step;
int g_failingRead = 0;
int g_reads = 0;

void FailInTheRead(const char* step) {
  if (g_step != step || ++g_reads != g_failingRead) return;
  g_failing.emplace(1);
}

class InstallReadFaults : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    printer_ = Install(u"Read Faults");
    context_ = Create(printer_);
    ASSERT_NE(context_, nullptr);
  }
  void TearDown() override {
    plat::WatchTestSteps(nullptr);
    g_failing.reset();
    ReleaseContext(context_, CTXR_DESTROY);
    SamplePrinterTest::TearDown();
  }
  std::u16string Folder(const std::u16string& path) { return path.substr(0, path.rfind(u'\\')); }
  std::string FileName(const std::u16string& path) {
    const std::u16string name = path.substr(path.rfind(u'\\') + 1);
    return std::string(name.begin(), name.end());
  }
  HANDLE printer_ = nullptr;
  DriverContext* context_ = nullptr;
};

TEST_F(InstallReadFaults, AReadThatFailsWritesNothingAndFailsTheRoad) {
  const std::u16string l16 = GetLanguageSectionName(context_);
  const std::string lang(l16.begin(), l16.end());
  WCHAR fennic[261] = {};
  MakeSettingsPath(fennic, 261, u"Fennic.ini", context_);
  const std::u16string userIni = GetUserIniPath(context_);
  WCHAR printerIni[MAX_PATH + 1] = {};
  GetIniPathInSettingsDirFor(printerIni, 0, 0, printer_, nullptr);
  ASSERT_TRUE(fennic[0] && !userIni.empty() && printerIni[0]);
  std::string stamp = "[Stamp0" + lang + "]\r\n";
  for (const char* key : {"kdmWmKind=1", "wdmWmOpaque=0", "wdmWmUnit=0", "wdmWmDensity=0", "wdmWmEffect=0",
                          "wdmWmPosi=0", "wdmWmPosiTile=0", "wdmWmPage=0", "wdmWmStartPage=0", "wdmWmEndPage=0",
                          "wdmWmAngle=0", "kdmWmID=0", "wdmWmFontName=A", "wdmWmFontPoint=0", "wdmWmColor=0",
                          "wdmWmColorR=0", "wdmWmColorG=0", "wdmWmColorB=0", "wdmWmFontStyle=0",
                          "wdmWmFontScale=0", "wdmWmFont=0", "wdmWMFuncSelectOrder=0", "wdmWmChar=MINE",
                          "wdmWmCharName=MINE"})
    stamp += std::string(key) + "\r\n";
  struct Road {
    const char* what;
    std::u16string file;     // the INI whose reads fail, and which must stay as it was
    std::string text;        // its content
    std::function<bool()> call;  // true when the road answered success
    bool settled;  // the text is first brought to what a sound run stores (which it then keeps)
  };
  // A printer's quality copy beside the shipped quality file it was made from.
  WCHAR settingsDir[MAX_PATH] = {};
  ASSERT_GT(GetSettingsDir(settingsDir, MAX_PATH, context_), 0u);
  CreateDirectoryW(settingsDir, nullptr);
  const std::u16string qualities = u"C:\\drv\\qualities.ksb";
  root_.WriteFile(qualities, "[" + lang + "]\r\nNumDefqualityfiles=1\r\nDefqualityfiles1=%sysdir%fine.ksq\r\n");
  root_.WriteFile(std::u16string(settingsDir) + u"\\fine.ksq", "[" + lang + "]\r\nqualityname=Fine\r\ndmCopies=1\r\n");
  const std::u16string printerSection = GetPrinterSectionName(context_);
  const Road roads[] = {
      // Not yet applied installer values: a failed read must not be taken for "none", which
      // writes the locale defaults over them.
      {"the first-run defaults", fennic, "[First Run]\r\nKovaInstDone=0\r\nDispLang=1\r\nUserCode=1\r\n",
       [&] { return LoadInstallDefaults(u"First Run", context_); }, false},
      // A whole stamp list: a failed read must not be taken for a broken list, which rebuilds
      // it from the package's over the user's stamps.
      {"the list repair", userIni, "[" + lang + "]\r\nStampCount=1\r\n" + stamp,
       [&] { return RepairUserLists(context_) != 0; }, true},
      // The printer's lists of this settings series: a version that failed to read must not be
      // taken for another series, which copies the package's lists over the printer's.
      {"the model INI copy", printerIni, "[" + lang + "]\r\nKstVersion=322\r\nStampCount=1\r\n" + stamp,
       [&] { return CopyModelIniToPrinterIni(printer_, kModelIniFull, context_, nullptr, nullptr) == 1; }, true},
      // The printer's quality copy: a version that failed to read must not be taken for a copy
      // without one, which imports the shipped file over the printer's quality.
      {"the quality copies", std::u16string(settingsDir) + u"\\fine.ksr",
       "[" + U8(printerSection) + "]\r\nKstVersion=322\r\ndmCopies=7\r\n",
       [&] { return InstallDefaultQualities(qualities.c_str(), l16.c_str(), 2 | 0x100, context_) == 1; }, false},
  };
  root_.WriteFile(u"C:\\drv\\Dorvale2.ini", "[" + lang + "]\r\nStampCount=1\r\n[Stamp0" + lang +
                                                "]\r\nkdmWmKind=1\r\nwdmWmChar=SHARED\r\nwdmWmCharName=SHARED\r\n");
  for (const Road& road : roads) {
    CreateDirectoryW(Folder(road.file).c_str(), nullptr);
    std::string text = road.text;
    if (road.settled) {
      root_.WriteFile(road.file, text);
      ASSERT_TRUE(road.call()) << road.what;
      text = root_.ReadFile(road.file);
      ASSERT_NE(text.find("wdmWmChar=MINE"), std::string::npos) << road.what;
    }
    g_step = "ini read " + FileName(road.file);
    // Each read of the file the road makes, failing in turn, until the road makes no more.
    int refused = 0;
    for (g_failingRead = 1;; ++g_failingRead) {
      SCOPED_TRACE(std::string(road.what) + ", read " + std::to_string(g_failingRead));
      root_.WriteFile(road.file, text);
      g_reads = 0;
      plat::WatchTestSteps(&FailInTheRead);
      SetLastError(ERROR_SUCCESS);
      const bool answered = road.call();
      const DWORD error = GetLastError();
      plat::WatchTestSteps(nullptr);
      const bool fired = g_failing && g_failing->Fired();
      g_failing.reset();
      if (g_reads < g_failingRead) break;
      if (!fired) continue;  // the read made no allocation of its own after the step
      EXPECT_EQ(root_.ReadFile(road.file), text) << "written from a read that failed";
      if (!answered) {
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        ++refused;
      }
      // A road may still go through when the failed read was one whose default is meant
      // (its answer decides nothing written); the files above tell.
    }
    EXPECT_GT(g_failingRead, 1) << road.what << ": the road never read the file";
    EXPECT_GT(refused, 0) << road.what << ": no failed read failed the road";
  }
}

// The model INI copied into the printer's INI with each write of it, and the driver folder's
// mark that the copy was made, failing in turn as on an exhausted address space: the copy
// answers success with the files a sound copy leaves, or failure with the write's error.
TEST_F(InstallReadFaults, AWriteThatFailsFailsTheModelIniCopy) {
  const std::u16string l16 = GetLanguageSectionName(context_);
  const std::string lang(l16.begin(), l16.end());
  WCHAR printerIni[MAX_PATH + 1] = {};
  GetIniPathInSettingsDirFor(printerIni, 0, 0, printer_, nullptr);
  ASSERT_TRUE(printerIni[0]);
  CreateDirectoryW(Folder(printerIni).c_str(), nullptr);
  const std::u16string second = u"C:\\drv\\Dorvale2.ini";
  const std::string secondText = "[" + lang + "]\r\nKstVersion=322\r\nFreeSizeCount=1\r\n[FreeSize0" + lang +
                                 "]\r\nKstVersion=322\r\nwdmFreeSizeName=Card\r\nwdmFreeSizeWidth=9921\r\n";
  const std::string start = "[" + lang + "]\r\nKstVersion=100\r\n";
  const auto call = [&] { return CopyModelIniToPrinterIni(printer_, kModelIniFull, context_, nullptr, nullptr); };
  root_.WriteFile(printerIni, start);
  root_.WriteFile(second, secondText);
  ASSERT_EQ(call(), 1);
  const std::string soundIni = root_.ReadFile(printerIni), soundSecond = root_.ReadFile(second);
  ASSERT_NE(soundIni.find("wdmFreeSizeWidth=9921"), std::string::npos) << soundIni;
  ASSERT_NE(soundSecond.find("BatchInstallDone=1"), std::string::npos) << soundSecond;
  for (const std::u16string& file : {std::u16string(printerIni), second}) {
    const std::string step = "ini write " + FileName(file);
    int writes = 0;
    {
      root_.WriteFile(printerIni, start);
      root_.WriteFile(second, secondText);
      FailAtStep count(step, 0);
      ASSERT_EQ(call(), 1);
      writes = count.Seen();
    }
    ASSERT_GT(writes, 0) << step;
    int failed = 0;
    for (int n = 1; n <= writes; ++n) {
      SCOPED_TRACE(step + " #" + std::to_string(n) + " of " + std::to_string(writes));
      root_.WriteFile(printerIni, start);
      root_.WriteFile(second, secondText);
      int answer = 0;
      DWORD error = ERROR_SUCCESS;
      {
        FailAtStep failing(step, n);
        answer = call();
        error = GetLastError();
      }
      if (answer == 1) {
        EXPECT_EQ(root_.ReadFile(printerIni), soundIni);
        EXPECT_EQ(root_.ReadFile(second), soundSecond);
        continue;
      }
      ++failed;
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    }
    EXPECT_GT(failed, 0) << step;
  }
}

}  // namespace
}  // namespace kovatest
