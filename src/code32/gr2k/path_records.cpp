/*
 * Turns an engine path into path records in the device's record buffer, or into an outline payload
 * in a caller's buffer. Each writer walks the path batch by batch with PATHOBJ_bEnum and hands
 * every batch to PathEncoder. The encoder writes a zero subpath header, a start point and then
 * tagged segments, and patches each header with its segment count when the subpath ends. WritePath
 * reserves a record at its largest, fills it and trims it in FinishRecord, and gives the
 * reservation back on failure. A closed stroke with several subpaths is enumerated again by
 * WritePathPerSubpath, which writes one record per subpath and drops back to a mark if any record
 * fails.
 */
#include "path_records.h"

#include <cstdint>

#include "drawing_records.h"
#include "page_records.h"
#include "render_device.h"

namespace rendara {

namespace {

// A Bezier segment takes 28 bytes (tag word plus three 8-byte points), a line segment 12, and a
// subpath header with its start point 12; the reservation counts 40 bytes per curve.
constexpr DWORD kBytesPerCurve = 40;
constexpr DWORD kRecordSlack = 40;
constexpr DWORD kOutlineSlack = 16;
constexpr DWORD kSegmentLine = 0;
constexpr DWORD kSegmentBezier = 1;

DWORD Room(const PATHOBJ* path, DWORD slack) {
  // Guards the 32-bit product: with slack 40, a count of 107374181 passes (4294967280 bytes) and
  // 107374182 gives 0, which every caller treats as failure, as it does a null path.
  if (!path || path->cCurves > (0xFFFFFFFFu - slack) / kBytesPerCurve) return 0;
  return path->cCurves * kBytesPerCurve + slack;
}

// Encodes the enumeration batches of a path into a bounded area: subpath headers, start
// points and segments, with the counts the header and size word need.
struct PathEncoder {
  // Next write position and end of the area; Word refuses once fewer than 4 bytes remain, so
  // nothing is written past limit.
  BYTE* at = nullptr;
  BYTE* limit = nullptr;
  DWORD dx = 0;  // added to every point (wrapping, as the fixed-point values do)
  DWORD dy = 0;
  BYTE* subpath = nullptr;  // header of the open subpath
  // Segments of the open subpath only, reset at each new header; straight, beziers and ends count
  // over the whole area since Start.
  DWORD segments = 0;
  DWORD straight = 0;
  DWORD beziers = 0;
  DWORD ends = 0;  // subpath ends followed by more path data
  bool closed = false;
  // Start does not reset curves, dx or dy, so a reused encoder keeps reporting curves once a
  // Bezier has been seen.
  bool curves = false;

  void Start(BYTE* from, BYTE* to) {
    at = from;
    limit = to;
    subpath = nullptr;
    segments = straight = beziers = ends = 0;
    closed = false;
  }
  [[nodiscard]] bool Word(DWORD v) {
    if (limit - at < 4) return false;
    PutU32(at, v);
    at += 4;
    return true;
  }
  [[nodiscard]] bool Point(const POINTFIX& p) {
    // The offsets are added as unsigned words, so a negative coordinate or offset wraps instead of
    // overflowing.
    return Word(static_cast<DWORD>(p.x) + dx) && Word(static_cast<DWORD>(p.y) + dy);
  }
  // Writes the open subpath's segment count into its header.
  void EndSubpath() {
    if (!subpath) return;
    PutU32(subpath, segments);
    subpath = nullptr;
  }
  // One batch of points; false when it cannot be encoded.
  [[nodiscard]] bool Batch(const PATHDATA& pd) {
    const POINTFIX* p = pd.pptfx;
    ULONG n = pd.count;
    if (n == 0) return true;
    if (!p) return false;
    // A batch opens a subpath when it is flagged or when none is open; its first point becomes the
    // start point and is not a segment. A flagged batch of 4 line points writes 4 + 8 + 3 × 12 =
    // 48 bytes.
    if ((pd.flags & PD_BEGINSUBPATH) || !subpath) {
      EndSubpath();
      subpath = at;
      segments = 0;
      if (!Word(0) || !Point(p[0])) return false;
      ++p;
      --n;
    }
    if (pd.flags & PD_BEZIERS) {
      // The points after any start point must form whole Beziers: 7 points that open a subpath
      // leave 6, giving 2 curves, while the same 7 points continuing a subpath fail.
      if (n % 3 != 0) return false;
      for (ULONG i = 0; i < n; i += 3) {
        if (!Word(kSegmentBezier) || !Point(p[i]) || !Point(p[i + 1]) || !Point(p[i + 2])) return false;
        ++beziers;
        ++segments;
      }
      if (n) curves = true;
    } else {
      for (ULONG i = 0; i < n; ++i) {
        if (!Word(kSegmentLine) || !Point(p[i])) return false;
        ++straight;
        ++segments;
      }
    }
    // Marks the whole encoded area closed, not one subpath; only Start clears it.
    if (pd.flags & PD_CLOSEFIGURE) closed = true;
    return true;
  }
};

RECTFX BoundsOf(PATHOBJ* path) {
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path, &bounds);
  return bounds;
}

// Fills the header of a finished record and trims the reservation to it.
void FinishRecord(RecordBuffer* buffer, BYTE* record, const PathEncoder& e, BYTE mode, DWORD sizeWord,
                  const RECTFX& bounds) {
  // The length runs from the start of the record, header included, so SetRecordEnd hands back only
  // the unused tail of the reservation.
  const auto length = static_cast<DWORD>(e.at - record);
  BYTE flags = mode;
  if (e.closed) flags |= PATH_CLOSED;
  PutPathHeader(record, e.curves, flags, length, bounds, sizeWord);
  SetRecordEnd(buffer, record + length);
}

}  // namespace

DWORD PathReservation(const PATHOBJ* path) { return Room(path, kRecordSlack); }
DWORD OutlineCapacity(const PATHOBJ* path) { return Room(path, kOutlineSlack); }

BYTE* WritePath(RenderDevice* device, PATHOBJ* path, DWORD mode) {
  if (!device || !path) return nullptr;
  const DWORD room = PathReservation(path);
  if (room == 0) return nullptr;
  RecordBuffer* buffer = &device->records;
  BYTE* record = AllocRecord(buffer, room);
  if (!record) return nullptr;

  PathEncoder e;
  // Points go after the fixed-length header, which FinishRecord fills once the counts are known.
  e.Start(record + kPathHeaderLength, record + room);
  PATHOBJ_vEnumStart(path);
  for (;;) {
    PATHDATA pd{};
    const BOOL more = PATHOBJ_bEnum(path, &pd);
    const bool endsSubpath = (pd.flags & PD_ENDSUBPATH) != 0;
    // A last batch with no points and no subpath end means an empty path; resetting the end to the
    // record gives the whole reservation back.
    if ((pd.count == 0 && !more && !endsSubpath) || !e.Batch(pd)) {
      SetRecordEnd(buffer, record);
      return nullptr;
    }
    if (endsSubpath) {
      e.EndSubpath();
      // Only ends followed by more data count, so a single-subpath path has ends 0 and no
      // PATH_SUBPATHS flag.
      if (more) ++e.ends;
    }
    if (!more) break;
  }
  // Patches a subpath still open when enumeration stopped without an end flag.
  e.EndSubpath();

  BYTE flags = static_cast<BYTE>(mode & 0x07);
  if (e.ends) flags |= PATH_SUBPATHS;
  FinishRecord(buffer, record, e, flags, PathSizeWord(e.straight, e.beziers, e.ends), BoundsOf(path));

  // The finished record is discarded by moving the end back to it, and the path is enumerated
  // again from the start, one record per subpath.
  if (mode == PATH_STROKE && e.closed && e.ends > 0) {
    SetRecordEnd(buffer, record);
    return WritePathPerSubpath(device, path, mode);
  }
  return record;
}

BYTE* WritePathPerSubpath(RenderDevice* device, PATHOBJ* path, DWORD mode) {
  if (!device || !path) return nullptr;
  const DWORD room = PathReservation(path);
  if (room == 0) return nullptr;
  RecordBuffer* buffer = &device->records;
  const RECTFX bounds = BoundsOf(path);
  const auto flags = static_cast<BYTE>(mode & 0x07);

  // A figure that cannot be written takes the figures before it out again: the caller
  // then leaves the whole path to the engine, which would draw them a second time.
  const RecordMark mark = MarkRecords(buffer);
  // The first finished record, which is what the caller gets back.
  BYTE* first = nullptr;
  BYTE* record = nullptr;  // the record being filled
  PathEncoder e;
  auto finish = [&]() {
    e.EndSubpath();
    // Each record holds one subpath, so its size word is built with 0 subpath ends and without
    // PATH_SUBPATHS.
    FinishRecord(buffer, record, e, flags, PathSizeWord(e.straight, e.beziers, 0), bounds);
    if (!first) first = record;
    record = nullptr;
  };

  PATHOBJ_vEnumStart(path);
  for (;;) {
    PATHDATA pd{};
    const BOOL more = PATHOBJ_bEnum(path, &pd);
    const bool endsSubpath = (pd.flags & PD_ENDSUBPATH) != 0;
    // Records are reserved lazily, only for a batch with points, so an empty final batch leaves no
    // empty record.
    if (!record && pd.count > 0) {
      record = AllocRecord(buffer, room);
      if (!record) {
        // Dropping to the mark also removes every record already finished in this call.
        DropToMark(buffer, mark);
        return nullptr;
      }
      e.Start(record + kPathHeaderLength, record + room);
    }
    if ((pd.count == 0 && !more && !endsSubpath) || !e.Batch(pd)) {
      DropToMark(buffer, mark);
      return nullptr;
    }
    if (endsSubpath && record) finish();
    if (!more) break;
  }
  // Finishes a last subpath that had no end flag.
  if (record) finish();
  return first;
}

DWORD WriteOutline(RenderDevice* device, PATHOBJ* path, BYTE* buffer, LONG dx, LONG dy) {
  if (!device || !path || !buffer) return 0;
  const DWORD room = OutlineCapacity(path);
  if (room == 0) return 0;
  PathEncoder e;
  // The first word of the buffer is kept for the size word, written once the counts are known.
  e.Start(buffer + 4, buffer + room);
  e.dx = static_cast<DWORD>(dx);
  e.dy = static_cast<DWORD>(dy);
  PATHOBJ_vEnumStart(path);
  for (;;) {
    PATHDATA pd{};
    const BOOL more = PATHOBJ_bEnum(path, &pd);
    // Unlike the record writers, any batch without points fails, including an empty last one.
    if (pd.count == 0 || !e.Batch(pd)) return 0;
    if (pd.flags & PD_ENDSUBPATH) {
      e.EndSubpath();
      if (more) ++e.ends;
    }
    if (!more) break;
  }
  e.EndSubpath();
  PutU32(buffer, PathSizeWord(e.straight, e.beziers, e.ends));
  return (static_cast<DWORD>(e.at - buffer) + 3) & ~3u;
}

BOOL PathTooComplex(RenderDevice* device, const PATHOBJ* path) {
  if (!device || !path) return FALSE;
  // Only a device with hidden2Func11 set applies the limit: 5000 curves pass, 5001 do not.
  return (device->hidden2Func11 && path->cCurves > kMostPathCurves) ? TRUE : FALSE;
}

}  // namespace rendara
