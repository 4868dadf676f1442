// The sample printer's password edits keep what is typed to themselves: the print type's
// password and stored-print password, the dialog that asks for the password again and the
// device sheet's network key show a mask in the picture and in drvhost's listing, and the
// dialog that asks again says so in words.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace drvhost_sample_passwords_test {
namespace {

using kovatest::HostRun;
using kovatest::Slurp;

class DrvhostSamplePasswordsTest : public kovatest::SampleHostTest {
 protected:
  // The sheet driven with `secret` typed where the actions say "%s", a picture after each
  // action into the folder `pictures`.
  HostRun Drive(const char* sheet, const std::vector<std::string>& actions, const std::string& secret,
                const std::string& pictures) {
    std::filesystem::create_directories(dir_ / pictures);
    std::vector<std::string> args{"sheet", root_, "Kova Sample Printer", sheet};
    for (std::string a : actions) {
      const std::size_t at = a.find("%s");
      if (at != std::string::npos) a.replace(at, 2, secret);
      args.push_back(a);
    }
    args.insert(args.end(), {"--png", (dir_ / pictures / "p%d.png").string()});
    return Host(args);
  }
};

TEST_F(DrvhostSamplePasswordsTest, EveryPasswordShowsMaskedInThePictureAndTheListing) {
  const struct {
    const char* sheet;
    std::vector<std::string> actions;
    std::vector<int> edits;  // the password edits the actions typed into
  } cases[] = {
      // OK with a password asks for it again.
      {"document",
       {"--page", "1001", "--click", "2033", "--type", "2245=%s", "--type", "2533=%s", "--ok", "--type", "2527=%s",
        "--cancel", "--cancel", "--cancel"},
       {2245, 2533, 2527}},
      {"device", {"--page", "4019", "--type", "2988=%s", "--cancel"}, {2988}},
  };
  // Two passwords of one length that differ in every character and in their width.
  const std::string one = "Wsecret1", other = "iiiiiiii";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    const std::string a = std::string(c.sheet) + "-a", b = std::string(c.sheet) + "-b";
    HostRun first = Drive(c.sheet, c.actions, one, a);
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    HostRun second = Drive(c.sheet, c.actions, other, b);
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    // The listing shows the mask, never the password.
    EXPECT_EQ(first.out.find(one), std::string::npos) << first.out;
    for (int id : c.edits) {
      EXPECT_NE(first.out.find("   " + std::to_string(id) + " Edit       \"********\""), std::string::npos)
          << id << first.out;
      EXPECT_NE(first.out.find("--type " + std::to_string(id) + "=********\n"), std::string::npos) << id;
    }
    // Each picture is the same whichever password was typed.
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / a)) {
      const std::filesystem::path twin = dir_ / b / entry.path().filename();
      ASSERT_TRUE(std::filesystem::exists(twin)) << twin;
      EXPECT_TRUE(Slurp(entry.path()) == Slurp(twin)) << entry.path().filename() << " shows the password";
      ++pictures;
    }
    EXPECT_GT(pictures, 1);
  }
}

// The dialog that asks for the password again says what to type.
TEST_F(DrvhostSamplePasswordsTest, ThePasswordIsAskedForAgainInWords) {
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1001", "--click", "2033",
                      "--type", "2245=1234", "--ok", "--cancel", "--cancel", "--cancel"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string head = "dialog 4005 \"Password\" (opened)\n";
  const std::size_t opened = run.out.find(head);
  ASSERT_NE(opened, std::string::npos) << run.out;
  // A label right above the edit.
  EXPECT_EQ(run.out.find("     -1 Static     \"Type the password again:\"", opened), opened + head.size()) << run.out;
  EXPECT_NE(run.out.find("\"Type the password again:\"               enabled visible\n   2527 Edit", opened),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace drvhost_sample_passwords_test
