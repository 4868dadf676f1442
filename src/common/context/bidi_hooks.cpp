/*
 * Holds the two-way query table; a null hook put in falls back to the query that answers 0.
 */
#include "context/bidi_hooks.h"

namespace {

int NoQuery(DriverContext*) { return 0; }

BidiHooks g_bidiHooks = {NoQuery};

}  // namespace

const BidiHooks& BidiCalls() { return g_bidiHooks; }

void SetBidiHooks(const BidiHooks& hooks) { g_bidiHooks.querySilent = hooks.querySilent ? hooks.querySilent : NoQuery; }
