// A document sheet's OK stores what the sheet changed over what is stored when it stores:
// sheet A is held after its opening (KOVA_TEST_HOLD_AT_STEP), another command stores a
// print type with its job items whole (the settings API's SET, or a second sheet's OK), then
// A types the owner, the document name and the user id and presses OK. What A did not change
// (the print type, the job password) stays as the other stored it; what A typed is stored.
// Judged by the printer's settings (Dorvale.ini) and the job-control store (Jobcora32.ini).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ini_text.h"
#include "started_command.h"

namespace fs = std::filesystem;

namespace drvhost_ok_over_stored_test {
namespace {

using kovatest::HostRun;
using kovatest::IniValue;
using kovatest::Slurp;
using kovatest::Started;

// A job item's text as the job-control store keeps it ("T" and each character in hex).
std::string Item(const std::string& text) {
  std::string kept = "T";
  char hex[8];
  for (const char c : text) {
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned char>(c));
    kept += hex;
  }
  return kept;
}

class DrvhostOkOverStoredTest : public kovatest::HeldCommandTest {
 protected:
  void SetUp() override {
    HeldCommandTest::SetUp();
    if (HasFatalFailure()) return;
    // The items the person stored earlier, normal print.
    const HostRun typed = Host({"sheet", root_, kHeldPrinter, "document", "--click", "2033", "--type", "2423=Anna",
                                "--type", "2532=Report", "--type", "2241=A01", "--ok", "--ok"});
    ASSERT_EQ(typed.exitCode, 0) << typed.out << typed.err;
    ASSERT_EQ(PrintType(), "0");
    script_ = (dir_ / "set.txt").string();
    std::ofstream(script_) << "enable\ninit 1 16\nset 10 3 4=1 8=0x3 12=\"B02\" 21=\"1234\"\ndisable\n";
  }
  fs::path Settings() const { return fs::path(root_) / "drives/c/_kova/Dorvale.ini"; }
  fs::path Items() const { return fs::path(root_) / "drives/c/Windows/Jobcora32.ini"; }
  std::string PrintType() const { return IniValue(Slurp(Settings()), "PrnMethod"); }
  std::string StoredItem(int item) const { return IniValue(Slurp(Items()), "Item" + std::to_string(item)); }

  std::string script_;
};

TEST_F(DrvhostOkOverStoredTest, AnOkKeepsThePrintTypeAndItemsAnotherCommandStoredMeanwhile) {
  const std::vector<std::string> proofByApi{"api", root_, kHeldPrinter, script_};
  const std::vector<std::string> proofBySheet{
      "sheet", root_, kHeldPrinter, "document", "--click", "2033", "--select", "2244=Proof print", "--type",
      "2241=B02", "--type", "2245=1234", "--ok", "--type", "2527=1234", "--ok", "--ok"};
  const std::vector<std::string> typedItems{"--click", "2033", "--type", "2423=Bob", "--type",
                                            "2532=Memo", "--type", "2241=C03", "--ok"};
  struct Case {
    const char* name;
    std::vector<std::string> other;  // the command that stores whole while A is held
    std::vector<std::string> held;   // A's actions, before its OK
    const char* printType;           // the print type stored after A's OK
    const char* password;            // the job password stored after A's OK
  };
  std::vector<std::string> ownProof{"--click", "2033", "--select", "2244=Proof print", "--type", "2423=Bob",
                                    "--type", "2532=Memo", "--type", "2241=C03", "--type", "2245=5678", "--ok",
                                    "--type", "2527=5678", "--ok"};
  const Case cases[] = {
      {"beside the settings API's SET of proof print", proofByApi, typedItems, "1", "1234"},
      {"beside a second sheet's proof print", proofBySheet, typedItems, "1", "1234"},
      // A chose proof print itself with its own password: its print type and items go together.
      {"A's own proof print beside the SET", proofByApi, ownProof, "1", "5678"},
  };
  const fs::path base = dir_ / "base";
  fs::copy(root_, base, fs::copy_options::recursive);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_);
    fs::copy(base, root_, fs::copy_options::recursive);
    std::vector<std::string> held{"sheet", root_, kHeldPrinter, "document"};
    held.insert(held.end(), c.held.begin(), c.held.end());
    held.push_back("--ok");
    Started sheet(held, dir_, "held", HoldAt("sheet action 1"));
    ASSERT_TRUE(Held(sheet)) << sheet.said();
    const HostRun other = Host(c.other);
    ASSERT_EQ(other.exitCode, 0) << other.out << other.err;
    ASSERT_EQ(PrintType(), "1") << other.out;
    LetGo();
    EXPECT_EQ(sheet.Wait(), 0) << sheet.said();
    EXPECT_NE(sheet.out().find("sheet: OK"), std::string::npos) << sheet.said();
    EXPECT_EQ(PrintType(), c.printType);
    EXPECT_EQ(StoredItem(3), Item(c.password)) << Slurp(Items());
    // What A typed is stored.
    EXPECT_EQ(StoredItem(2), Item("Bob")) << Slurp(Items());
    EXPECT_EQ(StoredItem(4), Item("C03")) << Slurp(Items());
    EXPECT_EQ(StoredItem(5), Item("Memo")) << Slurp(Items());
  }
  fs::remove_all(base);
}

}  // namespace
}  // namespace drvhost_ok_over_stored_test
