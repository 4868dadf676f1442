// The modes of opening a framework page: a sub-dialog or a page group, with a settings
// snapshot that Cancel restores.
#pragma once

#include "win/types.h"
#include "win/window.h"

struct DriverContext;

constexpr int SHOWPAGE_SUBDIALOG = 4;
constexpr int SHOWPAGE_GROUP_10 = 0x10;
