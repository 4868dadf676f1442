// What the settings API refuses on a terminal server, and to whom.
#include <gtest/gtest.h>

#include "field_fixture.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "plat/system.h"
#include "terminal_server_limits.h"

namespace terminal_server_limits_test {
namespace {

// Checks, over a table of platform, terminal-server and administrator state bytes, that
// IsTerminalServerRestricted reports a restriction whenever the terminal-server byte is set on a
// platform other than 9x, and that IsRestrictedNonAdmin reports one only when that holds and the
// administrator byte is clear.
TEST(TerminalServerLimits, RestrictedOnATerminalServerAndForANonAdministratorThere) {
  struct Case {
    bool win9x;
    DWORD terminalServer, administrator;
    int restricted, nonAdmin;
  };
  const Case cases[] = {
      {false, 0, 0, 0, 0}, {false, 0, 1, 0, 0}, {false, 1, 1, 1, 0},
      {false, 1, 0, 1, 1}, {true, 1, 0, 0, 0},  // Windows 9x is never a terminal server
  };
  const plat::MachineSettings saved = plat::Machine();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "9x " << c.win9x << ", TSE " << c.terminalServer << ", admin "
                                    << c.administrator);
    // A platform id of 1 stands for Windows 9x here and 2 for the other family; the real machine
    // settings, saved above, are put back after the loop.
    plat::Machine().platformId = c.win9x ? 1 : 2;
    kovatest::FieldContext context;
    SetStateByte(context.get(), fid::KPD_kdmTSE, c.terminalServer);
    SetStateByte(context.get(), fid::KPD_kdmAdmin, c.administrator);
    EXPECT_EQ(IsTerminalServerRestricted(context.get()), c.restricted);
    EXPECT_EQ(IsRestrictedNonAdmin(context.get()), c.nonAdmin);
  }
  plat::Machine() = saved;
}

}  // namespace
}  // namespace terminal_server_limits_test
