// Fuzz target: the settings API's status items (the bodies of KOVADrvSetStatus and
// KOVADrvGetStatus), with fuzzed item ids, record kinds, modes, API versions and record
// contents, on a handle of a printer of the unit tests' model (with the built Panelis as its
// interface library).
//
// Input: u8 flags (1: set, else get; 2: no record; 4: a changed-items bitmap; 8: Windows
// 98), u8 API version (3 to 16), u16 item id, u32 record kind, u32 mode, u8 machine
// (MachineChoice), then the record's bytes. The record lies in a buffer of exactly the size
// a caller of that kind holds (the kind word at least), the sizes stated here by item and
// kind: the item's one record size, or for an item with sizes by kind the kind's size when
// read; a change takes a kind past the newest as the newest and kind 0 as the oldest. The
// changed-items bitmap has the 64 bytes of the newest API versions (32 below version 6).
// Each input gets a handle of its own, and the system root is put back as it was after the
// set-up when the input ends. With KOVA_FUZZ_WIN98 set in the environment the root is a
// Windows 98 machine from its set-up on (the printer installed and first enabled there) and
// every input runs on it, whatever its flags say.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "api_frame.h"
#include "context/context_cache.h"
#include "entry_fuzz_support.h"
#include "module_start.h"
#include "plat/system.h"
#include "status_item_ids.h"
#include "win/loader.h"

namespace status_items_fuzz {

constexpr const char* kPrinter = "Fuzz Api";
constexpr std::uint8_t kSet = 1;
constexpr std::uint8_t kNoRecord = 2;
constexpr std::uint8_t kWithBitmap = 4;
constexpr std::uint8_t kWin98 = 8;
// The ids the tables know: 1 to 79 and 257 to 269, with a few past each end.
constexpr std::uint16_t kLowIds = 84;
constexpr std::uint16_t kHighIds = 16;

// Sizes by kind of the items whose records differ by kind, kind 0 first.
struct KindSizes {
  DWORD item;
  DWORD newest;
  DWORD sizes[4];
};
constexpr KindSizes kKindSizes[] = {
    {STI_PAPER_SIZE, 2, {0, 32, 32, 0}},
    {STI_PRINT_SIZE, 3, {0, 32, 32, 32}},
    {STI_PRINT_METHOD, 3, {0, 392, 408, 484}},
    {STI_SCALING, 2, {0, 32, 32, 0}},
    {STI_NUP, 2, {0, 32, 32, 0}},
    {STI_STAMP_DEFINITION, 3, {0, 372, 412, 420}},
    {STI_SORT, 2, {0, 32, 32, 0}},
    {STI_PAPER_ROTATION, 3, {0, 32, 32, 32}},
    {STI_HEADER_FOOTER, 2, {0, 104, 108, 0}},
    {STI_PRESET, 2, {0, 0, 824, 0}},
    {STI_CHAPTER_PAGES, 2, {0, 36, 40, 0}},
};

DWORD OneSize(DWORD item) {
  switch (item) {
    case STI_SETTINGS_FILE:
      return 824;
    case STI_USER_ID:
      return 392;
    case STI_SERVICE:
      return 300;
    case STI_COPY_PROTECTION:
      return 172;
    case STI_AUTHENTICATION:
      return 524;
    case STI_NETWORK_KEY:
      return 44;
    case STI_TRAYS:
      return 56;
    default: return 32;
  }
}

// The bytes a caller of the item holds for a record of the kind.
std::size_t CallerRecordBytes(DWORD item, DWORD kind, bool set) {
  DWORD bytes = OneSize(item);
  for (const KindSizes& k : kKindSizes) {
    if (k.item != item) continue;
    if (!set) {
      bytes = kind <= k.newest ? k.sizes[kind] : 0;
    } else if (kind > k.newest) {
      bytes = k.sizes[k.newest];
    } else if (kind == 0) {
      bytes = 0;
      for (DWORD i = 1; i <= k.newest && !bytes; ++i) bytes = k.sizes[i];
    } else {
      bytes = k.sizes[kind];
    }
  }
  return bytes < 4 ? 4 : bytes;
}

void UseWindows98() {
  plat::Machine().platformId = 1;
  plat::Machine().majorVersion = 4;
  plat::Machine().minorVersion = 10;
}

class System {
 public:
  System() {
    if (allWin98_) UseWindows98();
    plat::SetTestTickCount(100000);
    plat::SetTestLocalTime(SYSTEMTIME{2024, 5, 5, 17, 10, 30, 0, 0});
    DoDllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    // The second model INI names the API version the model allows, in the driver folder and
    // in the system folder, where Windows 9x keeps it.
    const char* ini = "[KOVAAPI]\r\nKOVAAPIVer=16\r\nKOVAAPIFunc1=519\r\n";
    root_.WriteFile(std::u16string(kovafuzz::kDriverFolder) + u"Dorvale2.ini", ini);
    WCHAR system[MAX_PATH] = {};
    if (GetSystemDirectoryW(system, MAX_PATH)) root_.WriteFile(std::u16string(system) + u"\\Dorvale2.ini", ini);
    std::filesystem::copy_file(kovatest::BuiltFile("Panelis"), root_.HostPath(u"C:\\drv\\Panelis.so"),
                               std::filesystem::copy_options::overwrite_existing);
    panelis_ = LoadLibraryW(u"C:\\drv\\Panelis.dll");
    kovafuzz::FuzzRoot::InstallPrinter(u"Fuzz Api");
    // The folder of the per-printer INI, as an installation makes it: the enable stores the
    // entries it reserves for the API there.
    std::filesystem::create_directories(root_.HostPath(u"C:\\_kova"));
    DriverContext* handle = DoEnable(kPrinter);
    if (!handle) {
      std::fprintf(stderr, "fuzz set-up: no settings-API handle\n");
      std::abort();
    }
    DoDisable(handle);
    EvictContextCache(1);
    snapshot_.Take(root_.Host());
  }

  ~System() {
    if (panelis_) FreeLibrary(panelis_);
  }

  void BeginInput(std::uint8_t machine, bool win98) {
    plat::AdvanceTestClock(kovafuzz::kTimeBetweenInputs);
    machine_.Apply(machine);
    if (win98 || allWin98_) UseWindows98();
  }
  void EndInput() {
    EvictContextCache(1);
    machine_.Restore();
    snapshot_.Restore();
  }

 private:
  kovafuzz::FuzzRoot root_;
  kovafuzz::MachineChoice machine_;
  kovafuzz::RootSnapshot snapshot_;
  HMODULE panelis_ = nullptr;
  const bool allWin98_ = std::getenv("KOVA_FUZZ_WIN98") != nullptr;
};

System& TheSystem() {
  static System system;
  return system;
}

void RunInput(const std::uint8_t* data, std::size_t size) {
  System& system = TheSystem();
  kovafuzz::ByteReader in(data, size);
  const std::uint8_t flags = in.U8();
  const std::int32_t version = 3 + in.U8() % 14;
  const std::uint16_t pick = in.U16() % (kLowIds + kHighIds);
  const DWORD id = pick < kLowIds ? pick : STI_ADJUST_OBJECT + (pick - kLowIds);
  const DWORD kind = in.U32();
  const std::int32_t mode = static_cast<std::int32_t>(in.U32());
  const std::uint8_t machine = in.U8();
  const bool set = (flags & kSet) != 0;
  const std::size_t bytes = CallerRecordBytes(id, kind, set);
  std::vector<BYTE> content = in.Take(bytes);
  content.resize(bytes, 0);
  // A change reads the kind from the record; a read takes it as an argument.
  if (set) std::memcpy(content.data(), &kind, 4);
  kovafuzz::ExactBuffer record(content, bytes);
  kovafuzz::ExactBuffer bitmap({}, version < 6 ? 32 : 64);

  system.BeginInput(machine, (flags & kWin98) != 0);
  if (DriverContext* handle = DoEnable(kPrinter)) {
    const ApiInitInfo info{0, version};
    DoInit(1, &info);
    void* r = (flags & kNoRecord) ? nullptr : record.Bytes();
    if (set) {
      DoSetStatus(handle, id, r, (flags & kWithBitmap) ? bitmap.Bytes() : nullptr, mode);
    } else {
      DoGetStatus(handle, id, r, static_cast<std::int32_t>(kind));
    }
    DoDisable(handle);
  }
  system.EndInput();
}

}  // namespace status_items_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  status_items_fuzz::RunInput(data, size);
  return 0;
}
