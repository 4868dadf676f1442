// The page code's own message handler that the page engine calls for particular pages, and
// the (page, control) pairs of the re-initialisation lists.
#pragma once

#include <cstdint>

#include "base/page_records.h"
#include "fields/dictionary_pages.h"
#include "win/types.h"

struct DriverContext;

// One (page, control) pair of a re-initialisation list; a list ends with page id 0.
struct PageControlPair {
  WORD pageId;
  WORD controlId;
};

// The page code's own handling of a page message: the stamp check box's text on page 1003
// and the feed-direction labels on page 1011 at WM_INITDIALOG. Always 0, so the modules
// still see the message.
std::int32_t HandleKnownPageMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                    WPARAM wParam, LPARAM lParam);
