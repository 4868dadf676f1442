// A caller's device-mode at the driver's doors: how much of one handed in may be read, and
// how much of a caller's output may be written. Every entry point that takes or fills a
// caller's device-mode asks these two; the driver's device-mode reaches a caller's output
// only through CopyDevmodeShaped (context/devmode_convert.h), within what they allow.
#pragma once

#include "win/devmode.h"
#include "win/types.h"

struct DriverContext;

// A caller's size that the call does not carry: the device-mode's own dmSize +
// dmDriverExtra is all there is to go by for an input, and an output holds the whole
// device-mode whose size the call answers first.
constexpr DWORD kCallerSizeNotGiven = 0xFFFFFFFFu;

// The smallest public part the driver takes from a caller of another system: the DEVMODEW
// of version 0x320, which holds every public member the driver reads or writes in a
// caller's device-mode. The driver's own public part of the running system (148 bytes on
// Windows 9x) is taken too.
constexpr DWORD kCallerPublicMinimum = DEVMODEW_SIZE_0320;

// The bytes of a device-mode a caller hands in that may be read (its dmSize +
// dmDriverExtra), or 0 when it is not to be used at all: null, refused by IsValidDevmodeW
// against the caller's size (against its own dmSize + dmDriverExtra when the call carries
// no size), or a dmSize the driver cannot read (IsReadablePublicSize: a known public size,
// the running system's own among them, or one above the newest). The repairs
// IsValidDevmodeW makes stay in the caller's device-mode (the entry points receive it
// writable).
DWORD ReadableCallerDevmode(const DEVMODEW* devmode, DWORD callerSize);
// The device-mode when ReadableCallerDevmode allows it, else null: what a call goes on with.
const DEVMODEW* UsableCallerDevmode(const DEVMODEW* devmode, DWORD callerSize);

// The bytes that may be written into a caller's output: 0 for none; the caller's size when
// the call carries one; otherwise the driver's whole device-mode (GetTotalDevmodeSize).
DWORD WritableCallerDevmode(const DEVMODEW* output, DWORD callerSize);

// The bytes the driver's device-mode takes at least in an output shaped like `shape` (the
// smaller of the two public sizes and of the two private sizes); the whole device-mode when
// there is no shape, the shape is not to be used or it is the driver's device-mode of the
// other system (CopyDevmodeShaped writes this system's then).
DWORD ShapedDevmodeSize(const DEVMODEW* shape);

// The scale in a device-mode handed to a caller: the merge keeps DM_SCALE clear in the
// driver's own device-modes (what is stored), so an output that did not say it would lose
// its scale in the job's merge, which then keeps the printer's. The output names its scale
// (DM_SCALE) whenever the context's model offers one; nothing without an output.
void MarkOutputScale(DriverContext* context, DEVMODEW* output);
