/*
 * Holds this thread's install mark, zero until a scope sets it.
 */
#include "base/install_scope.h"

#include <cstdio>
#include <cstring>

#include "base/driver_context.h"
#include "win/kernel.h"

thread_local std::int32_t InstallInProgress = 0;
