// The configuration-server steps run when their build switch is on.
#pragma once

#include "base/build_switches.h"

// With the feature bit set, bit 0 runs the configuration-server synchronisation and bit 7
// the upload step, and answers its result; otherwise, and for other bits, 0.
int RunServerConnectorIfEnabled(DWORD bit, DWORD reserved, DriverContext* context);
