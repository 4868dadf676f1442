// A drvhost command that an interrupt reaches while it changes a root, whatever the
// machine's speed: SIGINT is held back and made pending before drvhost starts, so that it
// comes as soon as drvhost lets signals in again.
#pragma once

#include <string>

#include "build_paths.h"
#include "host_fixture.h"

namespace kovatest {

// The prefix of a HostTest::Host call that runs the command so.
inline std::string InterruptPending() {
  return Quote(PythonInterpreter()) + " -c " + Quote("import os, signal, sys; signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT}); "
                               "os.kill(os.getpid(), signal.SIGINT); os.execv(sys.argv[1], sys.argv[1:])");
}

}  // namespace kovatest
