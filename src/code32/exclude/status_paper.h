// The status items of the page geometry: the paper size with a custom width and length, the
// print (output) size with its own custom size, and the paper rotation with the rotation
// mode and the N-up and booklet layouts.
#pragma once

#include <cstdint>

#include "win/types.h"

struct DriverContext;

std::int32_t SetPaperItem(DriverContext* context, DWORD id, void* record, BYTE* changed, std::int32_t mode);
std::int32_t VerifyPaperItem(DriverContext* context, DWORD id, void* record, BYTE* changed, std::int32_t mode);
std::int32_t GetPaperItem(DriverContext* context, DWORD id, void* record, DWORD kind);

// 1 when both are non-zero and each lies between the model's minimum and maximum custom
// size (capability items 13 and 14 below API version 16, 124 and 125 from it), else 0. The
// full values are compared at every version: a width of 65536 + 2100 is not 2100.
int CheckCustomSizeLimits(DriverContext* context, DWORD width, DWORD length);

// The largest custom width or length, in the user's unit, that the public device-mode
// fields carry; a larger custom size is kept only in the free-size fields.
constexpr DWORD kPublicPaperLimit = 32760;
