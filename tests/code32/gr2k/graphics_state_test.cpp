// The cached drawing state, the mix and raster-operation maps, the brush lookup and the
// clip cache: which records a sequence of calls writes, and which it does not.
#include <cstring>
#include <memory>

#include "buffer_fixture.h"
#include "clip_records.h"
#include "colour_state.h"
#include "drawing_records.h"
#include "graphics_state.h"
#include "plat/gdi_objects.h"
#include "record_walk.h"

namespace rendara::test {
namespace {

// The shared record walker: records written since the last call, their opcodes, and a
// buffer made to fail its next record.
class StateTest : public RecordsTest {};

// MixToRop takes a mix number and gives a raster-operation byte. Mixes 0 and 17, one below and one
// above the tested run 1..16, come back as 0xCC, the same byte that mix 13 gives. So does 0x0D0D,
// which carries 13 in both bytes.
TEST(RopMaps, MixToRop) {
  const std::pair<ULONG, BYTE> cases[] = {{0, 0xCC},  {1, 0xFF},  {2, 0x11},  {7, 0x66},  {13, 0xCC},
                                          {15, 0xEE}, {16, 0x00}, {17, 0xCC}, {0x0D0D, 0xCC}};
  for (const auto& [mix, rop] : cases) EXPECT_EQ(MixToRop(mix), rop) << "mix " << mix;
}

// RopToMix maps each byte of a 16-bit code on its own, with the high byte's mix in the high byte
// of the result. For 0x5AA5, 0x5A gives 7 and 0xA5 gives 10, so the result is 0x070A. The two maps
// are not inverses: 0xF0 gives mix 13, and mix 13 gives 0xCC rather than 0xF0.
TEST(RopMaps, RopToMixMapsEachByte) {
  EXPECT_EQ(RopToMix(0xF0) & 0xFF, 13u);
  EXPECT_EQ(MixToRop(RopToMix(0xF0) & 0xFF), 0xCC);
  EXPECT_EQ(RopToMix(0xF0F0), 0x0D0Du);
  EXPECT_EQ(RopToMix(0x5AA5), 0x070Au);
  EXPECT_EQ(RopToMix(0xFF00), 0x1001u);  // high byte 0xFF (mix 16), low byte 0x00 (mix 1)
  EXPECT_EQ(RopToMix(0xCCCC), 0u);       // a code with a source
  // Only the high byte 0xAA finds a mix here (11); the low byte 0xCC is a code with a source and
  // contributes 0.
  EXPECT_EQ(RopToMix(0xAACC), 0x0B00u);
  // RopOfRasterCode takes bits 16 to 23 of a raster code, so 0x00CC0020 gives 0xCC.
  EXPECT_EQ(RopOfRasterCode(0x00CC0020), 0xCC);
  EXPECT_EQ(RopOfRasterCode(0x00EE0086), 0xEE);
}

// The low byte of the mix becomes the foreground mix, and the high byte picks the background mode.
// In these cases 0x0B gives transparent and 0x0D gives opaque. The last argument sets thirdPresent
// only when it is 1; a 2 clears it.
TEST(ColourDescription, MixGivesBackgroundModeAndThirdColour) {
  ColorDesc d{};
  MakeColorDesc(nullptr, 0x0B0D, &d, 0);
  EXPECT_EQ(d.foregroundMix, 13);
  EXPECT_EQ(d.backgroundMode, BKMODE_TRANSPARENT);
  EXPECT_EQ(d.thirdPresent, 0);
  MakeColorDesc(nullptr, 0x0D06, &d, 1);
  EXPECT_EQ(d.foregroundMix, 6);
  EXPECT_EQ(d.backgroundMode, BKMODE_OPAQUE);
  EXPECT_EQ(d.thirdPresent, 1);
  MakeColorDesc(nullptr, 0x0D06, &d, 2);
  EXPECT_EQ(d.thirdPresent, 0);
}

// Bytes 0 and 2 of each colour trade places while the top byte is kept, so 0xAA112233 becomes
// 0xAA332211; a zero colour stays zero.
TEST(ColourDescription, SwapExchangesLowAndThirdBytes) {
  ColorDesc d{};
  d.foregroundColor = 0xAA112233;
  d.backgroundColor = 0x00445566;
  d.thirdColor = 0;
  SwapColorBytes(&d);
  EXPECT_EQ(d.foregroundColor, 0xAA332211u);
  EXPECT_EQ(d.backgroundColor, 0x00665544u);
  EXPECT_EQ(d.thirdColor, 0u);
}

// Builds a text-drawing description with mix 13, a transparent background and only the foreground
// colour set, as a baseline that the tests below change one field at a time.
ColorDesc Text(DWORD fore) {
  ColorDesc d{};
  d.foregroundMix = 13;
  d.backgroundMode = BKMODE_TRANSPARENT;
  d.foregroundColor = fore;
  d.drawingKind = DRAW_TEXT;
  return d;
}

TEST_F(StateTest, ColourRecordCarriesTheEngineBytesHighFirst) {
  const ColorDesc d = Text(0x00112233);
  ASSERT_TRUE(SendColor(device_, &d));
  // A single 8-byte record with opcode 0x30; the colour's three low bytes follow high byte first
  // as 0x11, 0x22, 0x33.
  EXPECT_EQ(Written(), (std::vector<std::vector<BYTE>>{{0x30, 8, 0x41, 0, 0x11, 0x22, 0x33, 0}}));
}

TEST_F(StateTest, UnchangedColourIsSentOnce) {
  ColorDesc d = Text(0x123456);
  ASSERT_TRUE(SendColor(device_, &d));
  ASSERT_TRUE(SendColor(device_, &d));
  d.hostMatched = 1;  // the host-matched flag alone is no change
  ASSERT_TRUE(SendColor(device_, &d));
  d.thirdColor = 0x99;  // nor is a third colour that is not present
  ASSERT_TRUE(SendColor(device_, &d));
  d.backgroundColor = 0x77;  // the background colour counts even when transparent
  ASSERT_TRUE(SendColor(device_, &d));
  d.drawingKind = DRAW_FILL_PATH;
  ASSERT_TRUE(SendColor(device_, &d));
  d.thirdPresent = 1;
  ASSERT_TRUE(SendColor(device_, &d));
  d.thirdColor = 0x98;
  ASSERT_TRUE(SendColor(device_, &d));
  // Five records come out of the eight calls: the first send, then one each for the background
  // colour, the drawing kind, turning the third colour on, and changing it. The repeat, the
  // host-matched flag and the absent third colour write nothing.
  EXPECT_EQ(Opcodes(), (std::vector<BYTE>{0x30, 0x30, 0x30, 0x30, 0x30}));
  // After invalidation the same description is written again. Opcodes() reports only the records
  // written since its last call, which is why a single 0x30 is expected.
  InvalidateDrawingState(device_);
  ASSERT_TRUE(SendColor(device_, &d));
  EXPECT_EQ(Opcodes(), (std::vector<BYTE>{0x30}));
}

TEST_F(StateTest, RopAndPaintModeAreSentWhenTheyChange) {
  ASSERT_TRUE(SendRop(device_, 0xCC));
  ASSERT_TRUE(SendRop(device_, 0xCC));
  ASSERT_TRUE(SendPaintMode(device_, 1));
  ASSERT_TRUE(SendPaintMode(device_, 1));
  ASSERT_TRUE(SendRop(device_, 0x66));
  ASSERT_TRUE(SendPaintMode(device_, 2));
  // SelectRop takes bits 16 to 23 of the raster code. It writes 0xCC because the cached rop is
  // 0x66 at this point.
  ASSERT_TRUE(SelectRop(device_, 0x00CC0020));
  EXPECT_EQ(Written(), (std::vector<std::vector<BYTE>>{
                           {0x31, 0xCC, 0, 0}, {0x32, 1, 0, 0}, {0x31, 0x66, 0, 0}, {0x32, 2, 0, 0}, {0x31, 0xCC, 0, 0}}));
  InvalidateDrawingState(device_);
  // Both values equal the cache from before the invalidation, yet both are written, because
  // invalidation forgets them.
  ASSERT_TRUE(SendRop(device_, 0xCC));
  ASSERT_TRUE(SendPaintMode(device_, 2));
  EXPECT_EQ(Opcodes(), (std::vector<BYTE>{0x31, 0x32}));
}

TEST_F(StateTest, FailedRecordLeavesTheCacheAsItWas) {
  ASSERT_TRUE(SendRop(device_, 0xCC));
  // StarveBuffer fails only the next record, so it is repeated before every call that must fail.
  StarveBuffer();
  EXPECT_FALSE(SendRop(device_, 0x66));
  // The failed 0x66 record must not reach the cache. If it did, a later SendRop(0x66) would be
  // skipped although the printer never got it.
  EXPECT_EQ(device_->drawing.rop, 0xCC);
  const ColorDesc d = Text(1);
  StarveBuffer();
  EXPECT_FALSE(SendColor(device_, &d));
  EXPECT_FALSE(device_->drawing.color.valid);
  StarveBuffer();
  EXPECT_FALSE(SendPaintMode(device_, 1));
  EXPECT_FALSE(device_->drawing.paintModeValid);
  StarveBuffer();
  EXPECT_FALSE(SendBrush(device_, &device_->solidBrush));
  EXPECT_FALSE(device_->drawing.brushValid);
}

// Places 128 bytes right behind the brush, which is 32 × 32 pixels at 1 bit each (32 * 32 / 8 =
// 128).
struct PatternBlock {
  RealizedBrush brush{};
  BYTE pattern[128]{};
};

TEST_F(StateTest, PatternBrushesGoEveryTimeSolidOnlyOnChange) {
  PatternBlock pattern;
  pattern.brush.kind = BRUSH_PATTERN_1BPP;
  pattern.brush.bitsPerPixel = 1;
  pattern.brush.side = 32;
  RealizedBrush solid{};
  EXPECT_FALSE(SendBrush(device_, nullptr));
  ASSERT_TRUE(SendBrush(device_, &solid));
  ASSERT_TRUE(SendBrush(device_, &solid));
  ASSERT_TRUE(SendBrush(device_, &pattern.brush));
  ASSERT_TRUE(SendBrush(device_, &pattern.brush));
  ASSERT_TRUE(SendBrush(device_, &solid));
  ASSERT_TRUE(SendBrush(device_, &solid));
  // Four records: the first solid brush, both pattern brushes (patterns are never cached), and the
  // solid brush again because the pattern replaced it. The repeated solid calls and the null brush
  // write nothing.
  EXPECT_EQ(Opcodes(), (std::vector<BYTE>{0x40, 0x40, 0x40, 0x40}));
}

TEST_F(StateTest, SolidBrushLookupFillsTheDeviceBrush) {
  plat::gdi::BrushObject brush(0x123456, BR_HOST_ICM);
  const POINTL origin{3, 4};
  RealizedBrush* r = LookupBrush(device_, nullptr, brush.get(), &origin);
  ASSERT_EQ(r, &device_->solidBrush);
  EXPECT_EQ(r->kind, BRUSH_SOLID);
  EXPECT_EQ(r->firstColor, 0x123456u);
  // A solid brush is filled into the device's own solidBrush, with 0xFFFFFF as the second colour
  // and hostMatched taken from the BR_HOST_ICM flag.
  EXPECT_EQ(r->secondColor, 0xFFFFFFu);
  EXPECT_EQ(r->hostMatched, 1u);
  EXPECT_EQ(r->originX, 3);
  EXPECT_EQ(r->originY, 4);
  plat::gdi::BrushObject plain(0x10);
  // A null origin is allowed, and without BR_HOST_ICM the flag reads 0.
  EXPECT_EQ(LookupBrush(device_, nullptr, plain.get(), nullptr)->hostMatched, 0u);
  EXPECT_EQ(LookupBrush(device_, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(StateTest, PatternBrushWithoutARealizationIsNone) {
  // An iSolidColor of 0xFFFFFFFF marks a non-solid brush, and with no realization in pvRbrush
  // there is nothing to return.
  BRUSHOBJ unknown{0xFFFFFFFFu, nullptr, 0};  // not one of the engine's
  EXPECT_EQ(LookupBrush(device_, nullptr, &unknown, nullptr), nullptr);
}

TEST_F(StateTest, SameRectangleClipIsWrittenOnce) {
  auto a = plat::gdi::ClipObject::Rect(RECTL{0, 0, 100, 200}, 5);
  auto b = plat::gdi::ClipObject::Rect(RECTL{0, 0, 100, 201}, 5);
  BYTE* first = SetClip(device_, a->get());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first, kClipFailed);
  // The cached clip is found by pointer: the second call with the same clip returns the first
  // record unchanged and writes nothing.
  EXPECT_EQ(SetClip(device_, a->get()), first);
  // b has the same identity 5 as a but a different bottom edge, so the cache also compares the
  // rectangle and writes b.
  EXPECT_NE(SetClip(device_, b->get()), nullptr);
  const auto w = Written();
  ASSERT_EQ(w.size(), 2u);
  // Byte 4 holds the record length 24. The rectangle follows from byte 8 as four little-endian
  // 4-byte values (left, top, right, bottom), which puts the bottom at byte 20.
  EXPECT_EQ(w[0], (std::vector<BYTE>{0x10, 0, 5, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 200, 0, 0, 0}));
  EXPECT_EQ(w[1][20], 201);
}

TEST_F(StateTest, ClipResetOnlyAfterAClip) {
  auto none = plat::gdi::ClipObject::Trivial(RECTL{0, 0, 10, 10});
  auto rect = plat::gdi::ClipObject::Rect(RECTL{1, 1, 9, 9});
  // While no clip is held, a null clip and a trivial clip both return nullptr and write nothing.
  EXPECT_EQ(SetClip(device_, nullptr), nullptr);
  EXPECT_EQ(SetClip(device_, none->get()), nullptr);
  EXPECT_TRUE(Written().empty());
  ASSERT_NE(SetClip(device_, rect->get()), nullptr);
  // Once a rectangle is held, a trivial clip writes the 0x37 reset. The following RemoveClip then
  // has nothing left to remove and writes nothing.
  EXPECT_EQ(SetClip(device_, none->get()), nullptr);
  EXPECT_TRUE(RemoveClip(device_));
  EXPECT_EQ(Opcodes(), (std::vector<BYTE>{0x10, 0x37}));
}

TEST_F(StateTest, PageStartKeepsTheClipKind) {
  auto rect = plat::gdi::ClipObject::Rect(RECTL{1, 1, 9, 9});
  ASSERT_NE(SetClip(device_, rect->get()), nullptr);
  // Invalidation drops the cached rectangle but keeps the clip kind. That is why the same
  // rectangle is written again, and why a null clip after the next invalidation still sends a
  // reset.
  InvalidateClipCache(device_);
  ASSERT_NE(SetClip(device_, rect->get()), nullptr);  // written again on the new page
  InvalidateClipCache(device_);
  EXPECT_EQ(SetClip(device_, nullptr), nullptr);  // the printer still holds the clip
  InvalidateClipCache(device_);
  // The reset has already set the kind back to none, so this null clip writes nothing.
  EXPECT_EQ(SetClip(device_, nullptr), nullptr);
  EXPECT_EQ(Opcodes(), (std::vector<BYTE>{0x10, 0x10, 0x37}));
}

TEST_F(StateTest, ClipResetThatCannotBeWrittenFails) {
  auto rect = plat::gdi::ClipObject::Rect(RECTL{1, 1, 9, 9});
  ASSERT_NE(SetClip(device_, rect->get()), nullptr);
  StarveBuffer();
  EXPECT_EQ(SetClip(device_, nullptr), kClipFailed);
  StarveBuffer();
  EXPECT_FALSE(RemoveClip(device_));
  // The kind stays CLIP_RECT after both failures, so a later call still tries to send the reset.
  EXPECT_EQ(device_->clipCache->kind, CLIP_RECT);
}

// A call whose clip cannot be written fails rather than draw unclipped.
TEST_F(StateTest, RectangleClipThatCannotBeWrittenFails) {
  auto rect = plat::gdi::ClipObject::Rect(RECTL{1, 1, 9, 9});
  StarveBuffer();
  EXPECT_EQ(SetClip(device_, rect->get()), kClipFailed);
  // The unwritten rectangle must not be cached as valid; otherwise the next call with it would be
  // skipped and draw unclipped.
  EXPECT_FALSE(device_->clipCache->valid);
}

TEST_F(StateTest, ComplexClipWithoutAnEnginePathFails) {
  // A bare CLIPOBJ marked complex, not built by the engine's clip object, has no path to write
  // from.
  CLIPOBJ unknown{};
  unknown.iDComplexity = DC_COMPLEX;
  unknown.iUniq = 9;
  EXPECT_EQ(SetClip(device_, &unknown), kClipFailed);
  EXPECT_TRUE(Written().empty());
}

// Until the path writer writes records, a complex clip writes nothing and is not cached.
TEST_F(StateTest, ComplexClipGoesThroughThePathWriter) {
  auto region = plat::gdi::ClipObject::Region({RECTL{0, 0, 5, 5}, RECTL{10, 10, 20, 20}}, 0);
  const BYTE* result = SetClip(device_, region->get());
  EXPECT_NE(result, kClipFailed);
  if (result) {
    EXPECT_EQ(device_->clipCache->kind, CLIP_PATH);
    // Identity 0 is never matched: the clip is written on every call.
    EXPECT_NE(SetClip(device_, region->get()), nullptr);
    const auto w = Written();
    ASSERT_EQ(w.size(), 2u);
    // Two records are expected, because identity 0 never matches the cache.
    EXPECT_EQ(w[0][2] & 7, 5);
  }
}

TEST_F(StateTest, DeviceWithoutAClipCacheCannotClip) {
  FreeClipCache(device_);
  EXPECT_EQ(device_->clipCache, nullptr);
  // With the cache freed, even a null clip fails.
  EXPECT_EQ(SetClip(device_, nullptr), kClipFailed);
  // These are called again on the freed cache to show that each accepts a device that has none.
  InvalidateClipCache(device_);
  FreeClipCache(device_);
}

}  // namespace
}  // namespace rendara::test
