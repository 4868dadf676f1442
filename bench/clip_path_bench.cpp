// A complex clip region of N rectangles handed to the driver as a path, and written by the
// rendering library as its clip record: the cost per rectangle should not grow with N.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "clip_records.h"
#include "device_heap.h"
#include "plat/gdi_objects.h"
#include "record_buffer.h"
#include "render_device.h"
#include "win/winddi.h"

namespace {

using namespace rendara;

// N small rectangles in rows of 200.
std::vector<RECTL> Rectangles(int n) {
  std::vector<RECTL> rects;
  rects.reserve(static_cast<std::size_t>(n));
  for (LONG i = 0; i < n; ++i) rects.push_back(RECTL{i % 200 * 3, i / 200 * 3, i % 200 * 3 + 2, i / 200 * 3 + 2});
  return rects;
}

void BM_ClipRegionAsPath(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto clip = plat::gdi::ClipObject::Region(Rectangles(n), 1);
  for (auto _ : state) {
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip->get());
    if (!path) {
      state.SkipWithError("no path");
      break;
    }
    benchmark::DoNotOptimize(path->cCurves);
    EngDeletePath(path);
  }
  state.counters["ns_per_rect"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClipRegionAsPath)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

BOOL Discard(HANDLE, const void*, DWORD length, DWORD* written) {
  *written = length;
  return TRUE;
}

// The clip written as the printer's clip path record (a new region each time, so that the
// device's clip cache does not answer).
void BM_ClipRegionWritten(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  DeviceHeap* heap = CreateDeviceHeap();
  auto* device = static_cast<RenderDevice*>(DeviceAlloc(heap, sizeof(RenderDevice)));
  std::memset(static_cast<void*>(device), 0, sizeof(RenderDevice));
  device->magic1 = device->magic2 = kRenderDeviceMagic;
  device->heap = heap;
  device->records.owner = device;
  device->records.outputModule = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x1000));
  device->records.write = Discard;
  ResetRecordBuffer(&device->records);
  CreateClipCache(device);
  auto clip = plat::gdi::ClipObject::Region(Rectangles(n), 0);
  for (auto _ : state) {
    InvalidateClipCache(device);
    BYTE* record = SetClip(device, clip->get());
    if (!record || record == kClipFailed || !FlushRecords(&device->records)) {
      state.SkipWithError("no clip record");
      break;
    }
  }
  state.counters["ns_per_rect"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  FreeClipCache(device);
  DestroyDeviceHeap(heap);
}
BENCHMARK(BM_ClipRegionWritten)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
