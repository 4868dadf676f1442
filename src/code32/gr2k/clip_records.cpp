/*
 * Turns a drawing call's clip into printer records through a one-entry cache attached to the
 * device. SetClip checks the cache first, matching rectangles by bounds and complex clips by the
 * engine's nonzero unique value. On a miss it writes a clip-rectangle record or a clip path, or a
 * reset when the call is unclipped but the printer still holds a clip. CreateClipCache must run
 * first, or every SetClip answers kClipFailed.
 */
#include "clip_records.h"

#include <cstring>

#include "drawing_records.h"
#include "path_records.h"
#include "render_device.h"

namespace rendara {

namespace {

constexpr DWORD kPathModeClip = 5;

[[nodiscard]] bool SameRect(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

BOOL CreateClipCache(RenderDevice* device) {
  if (!device) return FALSE;
  auto* cache = static_cast<ClipCache*>(DeviceAlloc(device->heap, sizeof(ClipCache)));
  if (!cache) return FALSE;
  std::memset(static_cast<void*>(cache), 0, sizeof(ClipCache));
  device->clipCache = cache;
  return TRUE;
}

void FreeClipCache(RenderDevice* device) {
  if (!device || !device->clipCache) return;
  DeviceFree(device->heap, device->clipCache);
  device->clipCache = nullptr;
}

void InvalidateClipCache(RenderDevice* device) {
  if (device && device->clipCache) device->clipCache->valid = 0;
}

BYTE* SetClip(RenderDevice* device, CLIPOBJ* clip) {
  if (!device || !device->clipCache) return kClipFailed;
  ClipCache& cache = *device->clipCache;

  if (clip && clip->iDComplexity == DC_RECT) {
    // Matching is by bounds alone, so a different clip object with the same rectangle writes
    // nothing.
    if (cache.valid && cache.kind == CLIP_RECT && SameRect(cache.rect, clip->rclBounds)) return cache.record;
    BYTE* record = EmitClipRect(&device->records, &clip->rclBounds);
    if (!record) return kClipFailed;  // never drawn unclipped
    cache.valid = 1;
    cache.identity = clip->iUniq;
    cache.record = record;
    cache.kind = CLIP_RECT;
    cache.rect = clip->rclBounds;
    return record;
  }

  if (clip && clip->iDComplexity == DC_COMPLEX) {
    // A zero unique value never hits the cache, so such a clip is written on every call.
    if (clip->iUniq != 0 && cache.valid && cache.kind == CLIP_PATH && cache.identity == clip->iUniq)
      return cache.record;
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    if (!path) return kClipFailed;
    BYTE* record = WritePath(device, path, kPathModeClip);
    // The engine's path is freed before the result is checked, on success and failure alike.
    EngDeletePath(path);
    if (!record) return kClipFailed;  // never drawn unclipped
    cache.valid = 1;
    cache.identity = clip->iUniq;
    cache.record = record;
    cache.kind = CLIP_PATH;
    return record;
  }

  // The kind, not the valid flag, decides here, so an invalidated cache still writes no reset when
  // the cached kind is CLIP_NONE.
  if (cache.kind == CLIP_NONE) return nullptr;
  if (!EmitClipReset(&device->records)) return kClipFailed;
  // A reset leaves the valid flag and the cached record as they were; the new kind alone stops the
  // next clipped call from matching.
  cache.kind = CLIP_NONE;
  return nullptr;
}

// Both null and a record count as success.
BOOL RemoveClip(RenderDevice* device) { return SetClip(device, nullptr) == kClipFailed ? FALSE : TRUE; }

}  // namespace rendara
