// The device capability lists built from the model description: bins, paper codes and
// resolutions, with the value symbols they rest on, the slot widths of the name lists, the
// landscape angle, the colour-device test and the duplex-unit test.
//
// List builders take an output buffer or null. With a buffer the entries are written one
// after the other; with null nothing is written. Either way the result is the number of
// entries of the list (so a first call with null sizes the buffer), or -1 when the list
// cannot be built. The caller's buffer must hold the count of a first call.
#pragma once

#include <cstdint>

#include "model/model_image.h"
#include "win/types.h"

struct DriverContext;

// Slot widths of the name lists, in UTF-16 characters.
constexpr int kBinNameChars = 24;
constexpr int kPaperNameChars = 64;

// The value symbol of an option value: the dictionary names the value (the symbol exists)
// and the field's value map gives the code the value stands for in the device-mode (the
// bin, paper or resolution code). `usable` is false when the map offers no code for it.
struct ValueSymbol {
  bool exists = false;
  bool usable = false;
  DWORD setting = 0;
};
ValueSymbol LookupValueSymbol(DriverContext* context, WORD fieldId, WORD valueId);

// Bin codes (u16) of the paper source option (feature 13, PickSlot). Modules answering
// event 33 with non-zero list disabled bins too.
int ListBins(DriverContext* context, WORD* buffer);
// Paper codes (u16) of the paper size option (feature 8, PickPage).
int ListPaperCodes(DriverContext* context, WORD* buffer);

// Which paper extent: the user paper minimum or maximum.
constexpr int kExtentMin = 4;  // DC_MINEXTENT
constexpr int kExtentMax = 5;  // DC_MAXEXTENT

// Pairs of horizontal and vertical dpi (two i32 per entry); never fails: without a usable
// resolution option the list is one entry of the product's default resolution. Modules
// answering event 30 with non-zero list disabled resolutions too.
int ListResolutions(DriverContext* context, std::int32_t* buffer);

// The landscape angle of the holder's product record (the built-in one for null).
DWORD GetLandscapeAngle(const DriverContext* holder);
// 0 when bit 0 of the device-mode's machine type byte is clear, or when the colour lock
// (bit 0 of lockBits) is set and dmColor is 1 (monochrome); else 1. A null device-mode
// is 0.
int IsColorDevice(DWORD lockBits, const BYTE* devmode);
// 1 when the printer has a duplex unit (kdmSourceOptionTypeDuplex is set).
int HasDuplexUnit(DriverContext* context);

// The helpers the list builders share.
// A model's item list is walked at most this far, so that a damaged list cannot loop.
inline constexpr int kOptionItemLimit = 4096;
// True when a module answers the event with a non-zero "list all".
[[nodiscard]] bool ModulesListAll(DriverContext* context, DWORD event);
// The option of a feature when it has the type and a non-empty item list (the count, held
// to kOptionItemLimit, into itemCount); none otherwise.
ImageRef OptionWithItems(DriverContext* context, WORD featureId, WORD type, int* itemCount);
// Entry index of a list of pairs (two i32 per entry); nothing without a buffer.
void WriteValuePair(std::int32_t* buffer, int index, std::int32_t a, std::int32_t b);
