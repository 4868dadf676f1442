// A fresh root with the sample printer "P" (HeldCommandTest) and a device-mode of it that
// selects no preset (none_), from which a sheet saves a new preset.
#pragma once

#include <string>

#include "started_command.h"

namespace kovatest {

class NoPresetSheetTest : public HeldCommandTest {
 protected:
  void SetUp() override {
    HeldCommandTest::SetUp();
    if (HasFatalFailure()) return;
    const std::string start = (dir_ / "start.dm").string();
    none_ = (dir_ / "none.dm").string();
    ASSERT_EQ(Host({"sheet", root_, kHeldPrinter, "document", "--out", start}).exitCode, 0);
    ASSERT_EQ(Host({"devmode", start, "--set", "kdmPresetNo=-1", "--out", none_}).exitCode, 0);
  }

  std::string none_;
};

}  // namespace kovatest
