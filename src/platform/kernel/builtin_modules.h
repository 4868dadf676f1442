// The built-in modules the platform's own parts offer (the window system's libraries, the
// theme library): each part names its module in a table of its own, linked here while the
// platform loads without allocating, and the registry of built-in modules takes them in at
// its first use, before the modules it holds itself are looked at.
#pragma once

#include <cstddef>

#include "win/types.h"

namespace plat {

struct OfferedExport {
  const char* name;
  FARPROC proc;
};

struct OfferedModule {
  const char16_t* name;
  const OfferedExport* exports;
  std::size_t count;
  OfferedModule* next = nullptr;  // the registry's link
};

// Adds a module to those the registry takes in (once; an offered name registered later by
// RegisterBuiltinModule keeps the later exports). Allocates nothing.
void OfferBuiltinModule(OfferedModule& module) noexcept;

// Offers `module` when constructed: a static of the part that offers it.
struct BuiltinModuleOffer {
  explicit BuiltinModuleOffer(OfferedModule& module) noexcept { OfferBuiltinModule(module); }
};

}  // namespace plat
