// The colour-profile chooser: OK takes only a colour profile, found by the typed name joined
// to the folder the dialog shows, or by a whole drive or network path; a path that does not
// fit is refused as a whole rather than cut.
#include <string>
#include <vector>

#include "base/printer_paths.h"
#include "modules/profile_list.h"
#include "page_engine_fixture.h"
#include "pages/file_pages.h"
#include "pages/page_opening.h"
#include "stored/paths_and_names.h"
#include "stored/show_page_modes.h"
#include "win/files.h"
#include "win/profile.h"

namespace kovatest {
namespace profile_dialog_test {
namespace {

constexpr const char16_t* kNotAProfile = u"The file is not a colour profile.";

// Builds a string of `size` zero bytes with a four-byte tag at each listed offset, cutting a tag
// that runs past the end; with size 51 the tags at 4, 12, 20 and 36 are whole, but the one at 48
// keeps only three bytes.
std::string ProfileHeader(std::size_t size = 128) {
  std::string bytes(size, '\0');
  const struct {
    std::size_t at;
    const char* text;
  } fields[] = {{4, "KCMS"}, {12, "prtr"}, {20, "RGB "}, {36, "acsp"}, {48, "VANT"}};
  for (const auto& f : fields)
    for (std::size_t k = 0; k < 4 && f.at + k < size; ++k) bytes[f.at + k] = f.text[k];
  return bytes;
}

class ProfileDialog : public PageEngineTest {
 protected:
  void SetUp() override {
    PageEngineTest::SetUp();
    // Appends string 10077 to the page scripts so the refusal box reads exactly kNotAProfile.
    root_.WriteFile(u"C:\\drv\\KOVAUIUS.rc", ReadFixtureFile("pages/page_engine.rc") + "\n" +
                                                 ReadFixtureFile("pages/file_pages.rc") +
                                                 "\nSTRINGTABLE\nBEGIN\n  10077 \"The file is not a colour profile.\"\nEND\n");
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    root_.WriteFile(u"C:\\Users\\me\\good.kcm", ProfileHeader());
    root_.WriteFile(u"C:\\Users\\me\\plain.kcm", "plain text, no profile header at all, long enough to be read");
    root_.WriteFile(u"C:\\Users\\me\\short.kcm", ProfileHeader(51));
    root_.WriteFile(u"C:\\Other\\good.kcm", ProfileHeader());
    // A profile where a network path would land if it were joined to the folder.
    root_.WriteFile(u"C:\\Users\\me\\srv\\share\\good.kcm", ProfileHeader());
  }
  static std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (const auto& box : plat::ui::MessageBoxes()) texts.push_back(box.text);
    return texts;
  }
};

TEST_F(ProfileDialog, OkTakesOnlyAColourProfile) {
  struct Case {
    const char* name;
    std::u16string typed;
    const char16_t* chosen;  // the profile path shown afterwards; null: the dialog stayed open
    bool box = true;         // whether a refusal names the reason
  };
  // 250 letters plus ".kcm" make 254 characters; joined to "C:\Users\me\" (12 characters) the path
  // is 266, past 260.
  const std::u16string longName = std::u16string(250, u'p') + u".kcm";
  const Case cases[] = {
      {"a name in the folder", u"good.kcm", u"C:\\Users\\me\\good.kcm"},
      {"a drive path", u"C:\\Other\\good.kcm", u"C:\\Other\\good.kcm"},
      {"a file without the header", u"plain.kcm", nullptr},
      {"a file shorter than the header", u"short.kcm", nullptr},
      {"a missing file", u"gone.kcm", nullptr},
      {"a joined path over 260 characters", longName, nullptr},
      {"a network path is not joined", u"\\\\srv\\share\\good.kcm", nullptr},
      {"a pattern is the dialog's", u"*.kcm", nullptr, false},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case binds a printer name of its own, "Profile Printer a" through "h", so no case
    // starts from another's stored state.
    DriverContext* context = Bound(u"Profile Printer " + std::u16string(1, static_cast<char16_t>(u'a' + index++)));
    ASSERT_NE(context, nullptr);
    PageRecord* page = FindPageById(context, 4003);
    ASSERT_NE(page, nullptr);
    // The page's flags are set for the case here and put back to 0x400 at the end of each pass.
    page->flags = 0x4400;
    // The folder the dialog shows is stored under the printer's display name in the user ini, so a
    // typed "good.kcm" resolves to C:\Users\me\good.kcm.
    ASSERT_TRUE(WritePrivateProfileStringW(GetPrinterDisplayName(context), u"RefFile2Path", u"C:\\Users\\me",
                                           GetUserIniPath(context)));
    SetShownProfilePath(context, u"");
    plat::ui::ClearMessageBoxes();
    plat::ui::QueueFileDialogPath(c.typed);
    bool open = false;
    // For a refused path, a queued step runs while the dialog is still modal, records that it
    // stayed open, then cancels it, so ShowPage returns 0; an accepted path queues nothing and
    // closes the dialog by itself.
    if (!c.chosen) {
      plat::ui::QueueStep([&open] {
        HWND dialog = plat::ui::ActiveModal();
        open = dialog != nullptr;
        if (dialog) SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      });
    }
    EXPECT_EQ(ShowPage(context, 4, 4003, nullptr), c.chosen ? 1 : 0);
    // A step left queued means the dialog closed before the step could run.
    EXPECT_EQ(plat::ui::PendingSteps(), 0u);
    EXPECT_EQ(open, c.chosen == nullptr);
    // A box is expected only for a refused case whose box flag holds; the pattern case refuses
    // without one.
    EXPECT_EQ(BoxTexts(), c.chosen || !c.box ? std::vector<std::u16string>{} : std::vector<std::u16string>{kNotAProfile});
    WCHAR shown[kProfileTextChars] = {};
    GetShownProfilePath(context, shown, kProfileTextChars);
    // An empty shown path proves a refused case stored nothing, since it was cleared before the
    // dialog opened.
    EXPECT_EQ(std::u16string(shown), c.chosen ? c.chosen : u"");
    page->flags = 0x400;
  }
}

}  // namespace
}  // namespace profile_dialog_test
}  // namespace kovatest
