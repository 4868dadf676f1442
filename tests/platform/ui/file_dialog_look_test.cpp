// The file dialogs' looks at the chosen name, failing: a look that could not be made (the
// platform's own allocation failing inside it) is never taken for a name that is free. The
// person is told why and the dialog stays; a save over a file never goes unasked.
#include <optional>
#include <string>

#include "allocation_faults.h"
#include "plat/system.h"
#include "ui_fixture.h"
#include "win/commdlg.h"
#include "win/msgbox.h"

namespace {

using kovatest::UiTest;
namespace ui = plat::ui;

// The platform's first allocation after the `g_failingLook`-th look at "old.kst" began (one
// inside the look: its later ones may come after it, in the dialog, which answers no failure)
// fails.
std::optional<kovatest::FailPlatformAllocation> g_failing;
int g_failingLook = 0;
int g_looks = 0;

void FailInTheLook(const char* step) {
  if (std::string(step) != "file look old.kst" || ++g_looks != g_failingLook) return;
  g_failing.emplace(1);
}

class UiFileDialogLook : public UiTest {
 protected:
  void TearDown() override {
    plat::WatchTestSteps(nullptr);
    g_failing.reset();
    UiTest::TearDown();
  }
};

TEST_F(UiFileDialogLook, ASaveOverAFileWhoseLookFailsIsNeverAnsweredUnasked) {
  root_.WriteFile(u"C:\\Data\\old.kst", "x");
  // Each look the dialog makes at the name (whether it names a folder, then a file) failing.
  for (g_failingLook = 1; g_failingLook <= 2; ++g_failingLook) {
    SCOPED_TRACE("look " + std::to_string(g_failingLook));
    ui::ClearMessageBoxes();
    WCHAR file[MAX_PATH] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = u"C:\\Data";
    ofn.Flags = OFN_OVERWRITEPROMPT;
    g_looks = 0;
    plat::WatchTestSteps(&FailInTheLook);
    ui::QueueFileDialogPath(u"C:\\Data\\old.kst");
    ui::QueueStep([] {
      if (HWND dlg = ui::ActiveModal()) ui::ClickId(dlg, IDCANCEL);
    });
    const BOOL chosen = GetSaveFileNameW(&ofn);
    plat::WatchTestSteps(nullptr);
    const bool fired = g_failing && g_failing->Fired();
    g_failing.reset();
    ASSERT_GE(g_looks, g_failingLook) << "the dialog made fewer looks at the file";
    // The person was asked about the file that is there, or told why the name could not be
    // looked at; never a silent choice.
    ASSERT_FALSE(ui::MessageBoxes().empty()) << "chosen: " << chosen;
    const std::u16string& text = ui::MessageBoxes()[0].text;
    EXPECT_EQ(text.rfind(u"C:\\Data\\old.kst", 0), 0u) << kovatest::U8(text);
    ASSERT_TRUE(fired);
    EXPECT_FALSE(chosen) << kovatest::U8(text);
  }
  EXPECT_EQ(ui::StalledLoops(), 0);
}

}  // namespace
