#include "device_heap.h"

#include <cstring>
#include <limits>

#include "win/kernel.h"

namespace rendara {

// The header in front of every block: the link, padded so the data keeps the alignment
// that the global allocator gives. Outside the file's anonymous namespace, since the heap
// that holds it is declared in the header.
struct alignas(alignof(std::max_align_t)) DeviceBlockHeader {
  DeviceBlockHeader* next;
};

struct DeviceHeap {
  DeviceBlockHeader* first;
};

DeviceHeap* CreateDeviceHeap() {
  auto* list = static_cast<DeviceHeap*>(GlobalAlloc(GMEM_FIXED, sizeof(DeviceHeap)));
  if (list) list->first = nullptr;
  return list;
}

void DestroyDeviceHeap(DeviceHeap* list) {
  if (!list) return;
  DeviceBlockHeader* block = list->first;
  while (block) {
    DeviceBlockHeader* next = block->next;
    GlobalFree(block);
    block = next;
  }
  list->first = nullptr;
  GlobalFree(list);
}

void* DeviceAlloc(DeviceHeap* list, std::size_t n) {
  if (!list) return nullptr;
  if (n > std::numeric_limits<DWORD>::max() - sizeof(DeviceBlockHeader)) return nullptr;
  auto* block = static_cast<DeviceBlockHeader*>(GlobalAlloc(GMEM_FIXED, n + sizeof(DeviceBlockHeader)));
  if (!block) return nullptr;
  block->next = list->first;
  list->first = block;
  void* data = block + 1;
#ifdef KOVA_SANITIZE
  std::memset(data, kDeviceFillByte, n);
#endif
  return data;
}

void DeviceFree(DeviceHeap* list, void* data) {
  if (!list || !data) return;
  DeviceBlockHeader** link = &list->first;
  while (*link) {
    DeviceBlockHeader* block = *link;
    if (static_cast<void*>(block + 1) == data) {
      *link = block->next;
      GlobalFree(block);
      return;
    }
    link = &block->next;
  }
}

std::size_t DeviceBlockCount(const DeviceHeap* list) {
  std::size_t count = 0;
  if (list)
    for (const DeviceBlockHeader* block = list->first; block; block = block->next) ++count;
  return count;
}

}  // namespace rendara
