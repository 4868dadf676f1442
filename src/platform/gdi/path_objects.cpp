// Path objects: figures of lines and curves (PATHOBJ_*), and EngDeletePath for the paths
// the engine hands out.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"
#include "object_registry.h"
#include "plat/gdi_objects.h"
#include "win/errors.h"

namespace plat::gdi {

// Registration maps a PATHOBJ pointer back to this object for the exported functions.
PathObject::PathObject() { Register(Kind::Path, &obj_, this); }
PathObject::~PathObject() { Unregister(Kind::Path, &obj_); }

// Each call keeps cCurves and fl up to date as it goes: a line or a curve adds one, a
// curve marks the path as holding curves.
void PathObject::MoveTo(POINTFIX p) { records_.push_back(Record{PD_BEGINSUBPATH, {p}}); }

void PathObject::LineTo(POINTFIX p) {
  // A line with no current figure starts one at the origin.
  if (records_.empty()) records_.push_back(Record{PD_BEGINSUBPATH, {POINTFIX{0, 0}}});
  Record& last = records_.back();
  const bool onlyStart = (last.flags & PD_BEGINSUBPATH) && last.points.size() == 1;
  // A line extends the current line record. After a bezier or ended record it starts a new record,
  // except after a lone start point, which becomes a line record. Example: MoveTo followed by two
  // LineTo calls gives one record of three points.
  if ((last.flags & (PD_BEZIERS | PD_ENDSUBPATH)) && !onlyStart) records_.push_back(Record{0, {p}});
  else {
    last.flags &= ~PD_BEZIERS;
    last.points.push_back(p);
  }
  ++obj_.cCurves;
}

void PathObject::BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end) {
  if (records_.empty()) records_.push_back(Record{PD_BEGINSUBPATH, {POINTFIX{0, 0}}});
  Record& last = records_.back();
  const bool onlyStart = (last.flags & PD_BEGINSUBPATH) && last.points.size() == 1;
  // A lone start point becomes a bezier record holding the start plus the three new points. So a
  // subpath's first bezier record has 1 + 3k points, and later ones 3k.
  if (onlyStart || ((last.flags & PD_BEZIERS) && !(last.flags & PD_ENDSUBPATH))) {
    last.flags |= PD_BEZIERS;
    last.points.insert(last.points.end(), {c1, c2, end});
  } else {
    records_.push_back(Record{PD_BEZIERS, {c1, c2, end}});
  }
  ++obj_.cCurves;
  obj_.fl |= PO_BEZIERS;
}

void PathObject::CloseFigure() {
  // The next line or curve after this goes into a new record without PD_BEGINSUBPATH.
  if (!records_.empty()) records_.back().flags |= PD_CLOSEFIGURE | PD_ENDSUBPATH;
}

void PathObject::AddRect(const RECTL& r) {
  // Pixel corners become 28.4 points. Example: {1, 2, 3, 4} gives (16,32), (48,32), (48,64),
  // (16,64) as one closed record.
  MoveTo(POINTFIX{r.left * 16, r.top * 16});
  LineTo(POINTFIX{r.right * 16, r.top * 16});
  LineTo(POINTFIX{r.right * 16, r.bottom * 16});
  LineTo(POINTFIX{r.left * 16, r.bottom * 16});
  CloseFigure();
}

void PathObject::StartEnum() {
  // Every subpath's last record carries PD_ENDSUBPATH; long records are split into batches
  // (a bezier batch keeps whole curves).
  batches_.clear();
  batches_.reserve(records_.size());
  for (std::size_t i = 0; i < records_.size(); ++i) {
    Record r = records_[i];
    const bool lastOfSubpath = i + 1 == records_.size() || (records_[i + 1].flags & PD_BEGINSUBPATH);
    if (lastOfSubpath) r.flags |= PD_ENDSUBPATH;
    // A batchLimit_ of 0 keeps each record whole. Bezier batches round the limit down to a
    // multiple of 3, with a minimum of 3.
    std::size_t step = batchLimit_ == 0 ? r.points.size() : batchLimit_;
    if (r.flags & PD_BEZIERS) step = std::max<std::size_t>(3, step / 3 * 3);
    if (step == 0) step = 1;
    std::size_t pos = 0;
    bool first = true;
    do {
      std::size_t take = std::min(step, r.points.size() - pos);
      // The first batch of a subpath that starts with curves also takes the start point, on top of
      // whole curves. Example: 7 points with limit 3 give batches of 4 and 3.
      if (first && (r.flags & PD_BEGINSUBPATH) && (r.flags & PD_BEZIERS) && take < r.points.size() - pos) take += 1;
      Record b;
      b.flags = r.flags & (PD_BEZIERS);
      // Only the first batch carries the begin and reset-style flags; only the last carries the
      // end and close flags.
      if (first) b.flags |= r.flags & (PD_BEGINSUBPATH | PD_RESETSTYLE);
      b.points.assign(r.points.begin() + static_cast<std::ptrdiff_t>(pos),
                      r.points.begin() + static_cast<std::ptrdiff_t>(pos + take));
      pos += take;
      if (pos >= r.points.size()) b.flags |= r.flags & (PD_ENDSUBPATH | PD_CLOSEFIGURE);
      batches_.push_back(std::move(b));
      first = false;
    } while (pos < r.points.size());
  }
  cursor_ = 0;
}

BOOL PathObject::Enum(PATHDATA* out) {
  if (cursor_ >= batches_.size()) {
    out->flags = 0;
    out->count = 0;
    out->pptfx = nullptr;
    return FALSE;
  }
  Record& b = batches_[cursor_++];
  out->flags = b.flags;
  out->count = static_cast<ULONG>(b.points.size());
  // pptfx points into batches_ and stays valid until the next StartEnum.
  out->pptfx = b.points.data();
  // Returns TRUE while batches remain. A call past the end zeroes the data and returns FALSE.
  return cursor_ < batches_.size() ? TRUE : FALSE;
}

RECTFX PathObject::Bounds() const {
  // Covers every point, control points included. An empty path gives the zero rectangle.
  bool any = false;
  RECTFX r{0, 0, 0, 0};
  for (const Record& rec : records_) {
    for (const POINTFIX& p : rec.points) {
      if (!any) {
        r = RECTFX{p.x, p.y, p.x, p.y};
        any = true;
      }
      r.xLeft = std::min(r.xLeft, p.x);
      r.yTop = std::min(r.yTop, p.y);
      r.xRight = std::max(r.xRight, p.x);
      r.yBottom = std::max(r.yBottom, p.y);
    }
  }
  return r;
}

}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

// Deletes the path that TakeEnginePath releases, the counterpart of KeepEnginePath in
// CLIPOBJ_ppoGetPath.
void WINAPI EngDeletePath(PATHOBJ* ppo) { delete TakeEnginePath(ppo); }

void WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  // StartEnum allocates, so it runs under NoThrow. An unknown path is ignored.
  NoThrow<int>(0, [&]() -> int {
    if (PathObject* p = Find<PathObject>(Kind::Path, ppo)) p->StartEnum();
    return 0;
  });
}

BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  PathObject* p = Find<PathObject>(Kind::Path, ppo);
  if (!p || !ppd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // For an unknown path, the caller's data comes back zeroed.
    if (ppd) *ppd = PATHDATA{};
    return FALSE;
  }
  return p->Enum(ppd);
}

void WINAPI PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  // A null prectfx is ignored, and an unknown path reports the zero rectangle.
  if (!prectfx) return;
  PathObject* p = Find<PathObject>(Kind::Path, ppo);
  *prectfx = p ? p->Bounds() : RECTFX{0, 0, 0, 0};
}

}  // extern "C"
