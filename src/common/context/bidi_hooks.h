// The two-way queries are made on the floor of the outside libraries; the common settings
// block asks for one through this table, which the library fills when it starts
// (pages/library_start.h).
#pragma once

struct DriverContext;

struct BidiHooks {
  // A query of the printer without a progress window (outside/bidi_query.h); nonzero
  // when the printer answered.
  int (*querySilent)(DriverContext* context);
};

// The table in use: until the library fills it, a query answers 0 (no answer).
const BidiHooks& BidiCalls();
void SetBidiHooks(const BidiHooks& hooks);
