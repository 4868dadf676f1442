// Fuzz target: the two-way query (full, status-only through the flags, and the status query)
// against the stand-in library answering from the fuzz bytes: every item kind and sub-item
// with a fuzzed size answer, data, count and reported size, and failures at every call. A
// full query that answers 0 must leave area 2 and the tray-function mask as they were (the
// target aborts otherwise).
//
// Input: u8 flags (1 the status query, 2 the custom media are asked, 4 the open fails,
// 8 the open answers ok 0, 16 the model name fails, 32 the start fails, 64 the sub-query
// fails, 128 the printer's model name is reported, followed by u8 n characters of its own
// after its NUL), u8 query flags (2, 4 and 8 of QueryPrinterBidi), then for the model name
// when flag 128 is clear u8 n and n UTF-16 units; then per item kind (1, 2, 8, 11, 20, 21,
// 23, 80, 81, 82, 83) and per sub-item (258, 2, 259) an answer:
//   u8 bits: 1 present, 2 its size query fails, 4 its read fails, 8 an own size answer
//   (u32), 16 an own count (i32), 32 an own reported size (u32); then those values in that
//   order, u16 data length (at most 1024) and the data.
// Missing bytes read as 0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/printer_paths.h"
#include "bidi_stand_in.h"
#include "context/cache_lock.h"
#include "context/context_create.h"
#include "entry_fuzz_support.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "model/driver_locks.h"
#include "model/model_name_lookup.h"
#include "outside/bidi_abi.h"
#include "outside/bidi_query.h"
#include "stored/paths_and_names.h"
#include "win/profile.h"
#include "win/spool.h"

namespace bidi_query_fuzz {

constexpr char16_t kModel[] = u"KOVA Model One";
constexpr DWORD kKinds[] = {kBidiKindTrays,     kBidiKindOptions,      kBidiKindSystemVersion, kBidiKindMemory,
                            kBidiKindTrayPaper, kBidiKindTrayMedia,    kBidiKindTrayAttributes, kBidiKindCustomCount,
                            kBidiKindCustomMedia, kBidiKindCustomNames, kBidiKindCustomCharsets};
constexpr DWORD kSubItems[] = {kBidiSubMemoryType, kBidiSubEmulation, kBidiSubOther};
constexpr std::size_t kMaxData = 1024;
constexpr BYTE kMask = 0x55;

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t U16() { return static_cast<std::uint16_t>(U8() | (U8() << 8)); }
  std::uint32_t U32() { return U16() | (static_cast<std::uint32_t>(U16()) << 16); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

bidistandin::Answer ReadStandInAnswer(Reader& in, bool* present) {
  bidistandin::Answer a;
  const std::uint8_t bits = in.U8();
  *present = (bits & 1) != 0;
  a.failSize = (bits & 2) != 0;
  a.failRead = (bits & 4) != 0;
  if (bits & 8) {
    a.sizeFromData = false;
    a.needed = in.U32();
  }
  if (bits & 16) a.count = static_cast<LONG>(in.U32());
  if (bits & 32) a.reported = in.U32();
  const std::size_t length = in.U16() % (kMaxData + 1);
  for (std::size_t i = 0; i < length; ++i) a.data.push_back(in.U8());
  return a;
}

class System {
 public:
  System() {
    plat::SetTestTickCount(100000);
    InitDriverLocks();
    SetDeliverable(Deliverable::Interface);
    kovafuzz::FuzzRoot::InstallPrinter(u"Fuzz Bidi");
    printer_ = kovafuzz::FuzzRoot::Open(u"Fuzz Bidi");
    context_ = printer_ ? CreateContext(printer_, printer_, 0, 0, CTXK_INTERFACE, 0, nullptr, nullptr) : nullptr;
    if (!context_ || !GetArea2(context_)) {
      std::fprintf(stderr, "fuzz set-up: no context\n");
      std::abort();
    }
    root_.WriteFile(GetUserIniPath(context_), "");
    context_->work->attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
    context_->work->attributesKnown = 1;
    WritePrivateProfileStringW(u"Models", GetModelName(context_), kModel, GetSecondIniPath(context_));
    for (WORD id : {fid::kdmSystemVersion, fid::kdmEmulationVersion})
      if (SettingField* field = FindFieldById(context_, id)) SetFieldString(context_, field, u"");
    area_.assign(GetArea2(context_), GetArea2(context_) + GetArea2Size());
  }
  ~System() { bidistandin::Remove(); }

  DriverContext* Context() { return context_; }
  bool Unchanged() const {
    return std::memcmp(GetArea2(context_), area_.data(), area_.size()) == 0 &&
           GetStateByte(context_, fid::KPD_kdmBidiFunc) == kMask;
  }
  // Each input starts from the printer-side settings of the set-up.
  void BeginInput() {
    std::memcpy(GetArea2(context_), area_.data(), area_.size());
    SetStateByte(context_, fid::KPD_kdmBidiFunc, kMask);
  }

 private:
  kovafuzz::FuzzRoot root_;
  HANDLE printer_ = nullptr;
  DriverContext* context_ = nullptr;
  std::vector<BYTE> area_;
};

System& TheSystem() {
  static System system;
  return system;
}

}  // namespace bidi_query_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bidi_query_fuzz;
  System& system = TheSystem();
  DriverContext* context = system.Context();
  system.BeginInput();
  Reader in(data, size);
  const std::uint8_t flags = in.U8();
  const DWORD queryFlags = in.U8() & (kBidiStatusOnly | kBidiSilent | kBidiAllow9x);
  bidistandin::Script script;
  script.failOpen = (flags & 4) != 0;
  script.okZero = (flags & 8) != 0;
  script.failModel = (flags & 16) != 0;
  script.failStart = (flags & 32) != 0;
  script.failSubQuery = (flags & 64) != 0;
  if (flags & 128) {
    script.model = std::u16string(kModel) + u'\0';
    const std::size_t extra = in.U8() % 40;
    for (std::size_t i = 0; i < extra; ++i) script.model += static_cast<char16_t>(in.U16());
  } else {
    const std::size_t n = in.U8() % 48;
    for (std::size_t i = 0; i < n; ++i) script.model += static_cast<char16_t>(in.U16());
  }
  for (DWORD kind : kKinds) {
    bool present = false;
    bidistandin::Answer a = ReadStandInAnswer(in, &present);
    if (present) script.items[kind] = std::move(a);
  }
  for (DWORD item : kSubItems) {
    bool present = false;
    bidistandin::Answer a = ReadStandInAnswer(in, &present);
    if (present) script.subItems[item] = std::move(a);
  }
  bidistandin::Install(script);
  if (flags & 2)
    context->work->specialModelMask |= 1;
  else
    context->work->specialModelMask &= ~1u;

  if (flags & 1) {
    QueryPrinterStatusBidi(context, nullptr);
  } else if (QueryPrinterBidi(context, nullptr, queryFlags) == 0 && !system.Unchanged()) {
    // A failed query empties the two version texts (empty at the start of every input) and
    // leaves everything else as it was.
    std::fprintf(stderr, "a failed query changed the printer-side settings or the tray-function mask\n");
    std::abort();
  }
  return 0;
}
