// Clip objects: the clip region the engine hands the driver (CLIPOBJ_*), enumerated as
// rectangles or handed out as a path.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"
#include "object_registry.h"
#include "plat/gdi_objects.h"
#include "win/errors.h"

namespace plat::gdi {

namespace {

// Bounding box of all the rectangles. An empty list gives the zero rectangle.
RECTL Union(const std::vector<RECTL>& rects) {
  if (rects.empty()) return RECTL{0, 0, 0, 0};
  RECTL u = rects.front();
  for (const RECTL& r : rects) {
    u.left = std::min(u.left, r.left);
    u.top = std::min(u.top, r.top);
    u.right = std::max(u.right, r.right);
    u.bottom = std::max(u.bottom, r.bottom);
  }
  return u;
}

}  // namespace

// Registration lets the exported CLIPOBJ_* functions map a CLIPOBJ pointer back to this object.
// The destructor removes the entry, so a stale pointer is no longer found.
ClipObject::ClipObject() { Register(Kind::Clip, &obj_, this); }
ClipObject::~ClipObject() { Unregister(Kind::Clip, &obj_); }

// Clip covering the whole surface. The bounds rectangle is also the only rectangle enumerated, and
// iUniq is not set here.
std::unique_ptr<ClipObject> ClipObject::Trivial(const RECTL& bounds) {
  std::unique_ptr<ClipObject> c(new ClipObject);
  c->obj_.rclBounds = bounds;
  c->obj_.iDComplexity = DC_TRIVIAL;
  c->obj_.iFComplexity = FC_RECT;
  c->obj_.iMode = TC_RECTANGLES;
  c->rects_ = {bounds};
  return c;
}

std::unique_ptr<ClipObject> ClipObject::Rect(const RECTL& rect, ULONG uniq) {
  std::unique_ptr<ClipObject> c(new ClipObject);
  c->obj_.iUniq = uniq;
  c->obj_.rclBounds = rect;
  c->obj_.iDComplexity = DC_RECT;
  c->obj_.iFComplexity = FC_RECT;
  c->obj_.iMode = TC_RECTANGLES;
  c->rects_ = {rect};
  return c;
}

std::unique_ptr<ClipObject> ClipObject::Region(std::vector<RECTL> rects, ULONG uniq) {
  std::unique_ptr<ClipObject> c(new ClipObject);
  c->obj_.iUniq = uniq;
  c->obj_.rclBounds = Union(rects);
  c->obj_.iDComplexity = DC_COMPLEX;
  // Up to four rectangles report FC_RECT4; more report FC_COMPLEX.
  c->obj_.iFComplexity = rects.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
  c->obj_.iMode = TC_RECTANGLES;
  c->rects_ = std::move(rects);
  return c;
}

ULONG ClipObject::StartEnum(BOOL /*all*/, ULONG direction, ULONG limit) {
  // Sorts a copy, so rects_ keeps its held order for later enumerations and for
  // CLIPOBJ_ppoGetPath.
  order_ = rects_;
  // Orders rectangles by top edge (descending when going up), then by left edge within a row. The
  // stable sort keeps the held order for equal corners. Example: under CD_RIGHTDOWN, a rectangle
  // with top 0 comes before one with top 10.
  auto byRow = [](bool down, bool right) {
    return [down, right](const RECTL& a, const RECTL& b) {
      if (a.top != b.top) return down ? a.top < b.top : a.top > b.top;
      return right ? a.left < b.left : a.left > b.left;
    };
  };
  switch (direction) {
    case CD_RIGHTDOWN: std::stable_sort(order_.begin(), order_.end(), byRow(true, true)); break;
    case CD_LEFTDOWN: std::stable_sort(order_.begin(), order_.end(), byRow(true, false)); break;
    case CD_RIGHTUP: std::stable_sort(order_.begin(), order_.end(), byRow(false, true)); break;
    case CD_LEFTUP: std::stable_sort(order_.begin(), order_.end(), byRow(false, false)); break;
    default: break;  // CD_ANY: as held
  }
  cursor_ = 0;
  // The count is reported only when it does not exceed limit; otherwise the answer is 0xFFFFFFFF.
  return order_.size() <= limit ? static_cast<ULONG>(order_.size()) : 0xFFFFFFFFu;
}

BOOL ClipObject::Enum(ULONG cj, ULONG* out) {
  auto* e = reinterpret_cast<ENUMRECTS*>(out);
  if (cj < sizeof(ULONG)) return FALSE;
  // ENUMRECTS is a ULONG count followed by rectangles. Example: cj = 4 + 3 * 16 = 52 leaves room
  // for three.
  const std::size_t room = (cj - sizeof(ULONG)) / sizeof(RECTL);
  const std::size_t n = std::min(room, order_.size() - cursor_);
  e->c = static_cast<ULONG>(n);
  if (n) std::memcpy(reinterpret_cast<BYTE*>(out) + offsetof(ENUMRECTS, arcl), &order_[cursor_], n * sizeof(RECTL));
  cursor_ += n;
  // TRUE means more rectangles remain for another call. The batch that reaches the end returns
  // FALSE, even if it is only partly filled.
  return cursor_ < order_.size() ? TRUE : FALSE;
}

}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  return NoThrow<ULONG>(0xFFFFFFFFu, [&]() -> ULONG {
    ClipObject* c = Find<ClipObject>(Kind::Clip, pco);
    // Only rectangle enumeration is offered, and a direction beyond CD_ANY is refused.
    if (!c || iType != CT_RECTANGLES || iDirection > CD_ANY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0xFFFFFFFFu;
    }
    return c->StartEnum(bAll, iDirection, cLimit);
  });
}

BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  ClipObject* c = Find<ClipObject>(Kind::Clip, pco);
  if (!c || !pul || cj < sizeof(ULONG)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return c->Enum(cj, pul);
}

PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  return NoThrow<PATHOBJ*>(nullptr, [&]() -> PATHOBJ* {
    ClipObject* c = Find<ClipObject>(Kind::Clip, pco);
    if (!c) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // A region whose corners lie beyond what 28.4 points hold cannot be written as a path.
    constexpr LONG kLargest = 0x7FFFFFF, kSmallest = -0x8000000;
    // AddRect multiplies each corner by 16, and these bounds keep the result inside a LONG:
    // 0x7FFFFFF * 16 = 0x7FFFFFF0.
    for (const RECTL& r : c->rects()) {
      for (LONG v : {r.left, r.top, r.right, r.bottom}) {
        if (v < kSmallest || v > kLargest) {
          SetLastError(ERROR_ARITHMETIC_OVERFLOW);
          return nullptr;
        }
      }
    }
    // The path holds one closed four-point figure per rectangle. KeepEnginePath holds on to it
    // until the driver gives it back through EngDeletePath.
    auto* path = new PathObject;
    path->Reserve(c->rects().size());
    for (const RECTL& r : c->rects()) path->AddRect(r);
    KeepEnginePath(path);
    return path->get();
  });
}

}  // extern "C"
