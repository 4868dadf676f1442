// Option lookups into the context's model image.
#include "model/option_lookup.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <cstdint>

#include "base/driver_context.h"
#include "base/memory.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/model_parse.h"
#include "model/rule_eval.h"
#include "win/kernel.h"

namespace {

// A null context gives a null image, and each lookup below treats a null image as having no
// records.
const ModelImage* ImageOf(DriverContext* context) { return context ? context->model : nullptr; }

// Steps bounded by the number of records the block could hold, so that no walk runs on.
DWORD StepLimit(const ModelImage* image, DWORD recordSize) { return ImageSize(image) / recordSize + 1; }

// Fills all 32 slots with zero first, so a null or empty text gives an empty name and at most 31
// characters are ever copied, which keeps out[31] as the terminator.
void AnsiToWide31(const char* text, WCHAR out[32]) {
  for (int i = 0; i < 32; ++i) out[i] = 0;
  if (!text || !text[0]) return;
  WCHAR buffer[260] = {};
  // A length of -1 makes the conversion include the terminating zero, and a result of 0 means it
  // failed, which includes the case where 259 characters were not enough.
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, 259);
  if (n <= 0) {
    // Too long for the buffer: convert a prefix (at most 31 characters are kept anyway).
    char prefix[64] = {};
    int k = 0;
    while (k < 62 && text[k]) prefix[k] = text[k], ++k;
    n = MultiByteToWideChar(CP_ACP, 0, prefix, -1, buffer, 259);
    if (n <= 0) return;
  }
  for (int i = 0; i < 31 && buffer[i]; ++i) out[i] = buffer[i];
}

// A zero-filled array of count records of size bytes, sized in 64 bits; null for a count
// beyond the longest list a model holds.
void* AllocRecords(DWORD count, std::size_t size) {
  // The product is taken in 64 bits so it cannot wrap; for example, 1000 records of 68 bytes give
  // 68000 bytes.
  const std::uint64_t bytes = static_cast<std::uint64_t>(count) * size;
  if (count > kMaxListEntries || bytes > 0xFFFFFFFFu) return nullptr;
  return AllocMem(static_cast<DWORD>(bytes));
}

// The header gives the entry count at countAt and, at arrayAt, a reference to an array of 4-byte
// entry references, with entry i at byte 4*i. A null entry reference leaves its record zero. The
// reported count is n, and that includes any records left zero.
FontListRecord* ExportFonts(DriverContext* context, DWORD* count, DWORD countAt, DWORD arrayAt) {
  const ModelImage* image = ImageOf(context);
  if (!image) return nullptr;
  const DWORD n = HeaderU32(image, countAt);
  const ImageRef array = HeaderRef(image, arrayAt);
  // Each entry takes 4 bytes of the array, so a count above ImageSize/4 cannot fit in the image
  // and is rejected before anything is allocated.
  if (n == 0 || !array || n > ImageSize(image) / 4) {
    if (count) *count = 0;
    return nullptr;
  }
  auto* records = static_cast<FontListRecord*>(AllocRecords(n, sizeof(FontListRecord)));
  if (!records) {
    if (count) *count = 0;
    return nullptr;
  }
  for (DWORD i = 0; i < n; ++i) {
    const ImageRef entry = array.Plain(4 * i);
    if (!entry) continue;
    records[i].id = entry.U32(fontid::kId);
    AnsiToWide31(ImageText(image, entry.U32(fontid::kName)), records[i].name);
  }
  if (count) *count = n;
  return records;
}

}  // namespace

// Slot 0 of the header, at kHdrSlots itself, heads the all-options list that every walk in this
// file starts from.
ImageRef FirstModelOption(const ModelImage* image) { return HeaderRef(image, kHdrSlots); }

ImageRef FindOptionRecord(WORD featureId, DriverContext* context) {
  const ModelImage* image = ImageOf(context);
  if (!image || featureId == 0) return {};
  // Header slots are 4 bytes apart, so slot 3 is read at kHdrSlots + 12. A slotted id is answered
  // from its slot alone, even when that slot is null, and the list is not walked.
  if (const int slot = kImageSlotOfFeature(featureId)) return HeaderRef(image, kHdrSlots + 4 * slot);
  DWORD steps = StepLimit(image, kOptionRecordSize);
  // `o` is tested before `steps--`, so with StepLimit N+1 the loop visits at most N+1 records
  // before it stops.
  for (ImageRef o = FirstModelOption(image); o && steps--; o = OptionNext(o)) {
    if (OptionFeatureId(o) == featureId) return o;
  }
  return {};
}

ModelOptionFeatures::ModelOptionFeatures(DriverContext* context) {
  // The walk of FindOptionRecord: every record it could reach.
  const ModelImage* image = ImageOf(context);
  if (!image) return;
  DWORD steps = StepLimit(image, kOptionRecordSize);
  for (ImageRef o = FirstModelOption(image); o && steps--; o = OptionNext(o)) {
    const WORD id = OptionFeatureId(o);
    // bits_ has 1024 words covering every WORD id, so id / 64 is always in range. For example, id
    // 130 sets bit 2 of word 2. Ids 0 and slotted ids are also marked here, but MayHaveOption
    // answers those itself.
    bits_[id / 64] |= std::uint64_t{1} << (id % 64);
  }
}

ModelOptionIndex::ModelOptionIndex(DriverContext* context) : context_(context), image_(ImageOf(context)) {
  if (!image_) {
    // With no image the index is complete and empty, so every unslotted lookup answers none, just
    // as FindOptionRecord does.
    complete_ = true;
    return;
  }
  // The walk of FindOptionRecord: the first record of each id it could reach.
  try {
    // The bitmap lives in a vector so that a failed allocation throws bad_alloc and reaches the
    // handler below.
    std::vector<std::uint64_t> seen(65536 / 64);
    DWORD steps = StepLimit(image_, kOptionRecordSize);
    for (ImageRef o = FirstModelOption(image_); o && steps--; o = OptionNext(o)) {
      const WORD id = OptionFeatureId(o);
      // Id 0 and slotted ids are left out because Find answers slotted ids from the header, and
      // FindUnslotted sends id 0 to FindOptionRecord.
      if (id == 0 || kImageSlotOfFeature(id)) continue;
      std::uint64_t& word = seen[id / 64];
      const std::uint64_t bit = std::uint64_t{1} << (id % 64);
      // Only the first record of each id is kept, which matches FindOptionRecord returning the
      // first match.
      if (word & bit) continue;
      word |= bit;
      firsts_.push_back(Entry{id, o.offset});
    }
    // The entries are sorted by id for the lower_bound search in FindUnslotted. Each id appears
    // once, so the order among equal ids never matters.
    std::sort(firsts_.begin(), firsts_.end(), [](const Entry& a, const Entry& b) { return a.featureId < b.featureId; });
    complete_ = true;
  } catch (const std::bad_alloc&) {
    // complete_ stays false, so every lookup falls back to FindOptionRecord.
    firsts_.clear();
  }
}

ImageRef ModelOptionIndex::FindUnslotted(WORD featureId) const {
  if (!complete_ || featureId == 0 || kImageSlotOfFeature(featureId)) return FindOptionRecord(featureId, context_);
  const auto at = std::lower_bound(firsts_.begin(), firsts_.end(), featureId,
                                   [](const Entry& e, WORD id) { return e.featureId < id; });
  if (at == firsts_.end() || at->featureId != featureId) return {};
  return ImageRef{image_, at->offset};
}

WORD GetOptionType(WORD featureId, DriverContext* context) {
  return static_cast<WORD>(GetOptionRawType(featureId, context) & kTypeMask);
}

WORD GetOptionRawType(WORD featureId, DriverContext* context) {
  const ImageRef o = FindOptionRecord(featureId, context);
  return o ? OptionRawType(o) : 0;
}

DWORD GetOptionDefaultValue(WORD featureId, DriverContext* context) {
  const ImageRef o = FindOptionRecord(featureId, context);
  const ImageRef values = o ? OptionValues(o) : ImageRef{};
  if (!values) return 0;
  // The low byte must equal one of these values exactly, so a type with two of these low bits set
  // gives 0.
  switch (OptionRawType(o) & 0xFF) {
    case 0x01: {
      ImageRef it = values;
      DWORD steps = StepLimit(o.image, kPickItemSize);
      // The option's default is an item index. For example, a default of 2 steps past two items
      // and returns the third item's value id. An index past the end of the list gives 0.
      for (WORD i = 0; it && i < OptionDefault(o) && steps--; ++i) it = ItemNext(it);
      return it ? ItemValueId(it) : 0;
    }
    case 0x04:
      return values.U32(boolvals::kDefault);
    case 0x08:
      return values.U32(numvals::kDefault);
    case 0x10:
      return values.U16(strvals::kDefault);
    default:
      return 0;
  }
}

ImageRef GetOptionItems(WORD featureId, DriverContext* context, DWORD* defaultIndex) {
  const ImageRef o = FindOptionRecord(featureId, context);
  if (!o) return {};
  // defaultIndex is left untouched when the type lacks bit 0.
  if (defaultIndex && (OptionRawType(o) & 1)) *defaultIndex = OptionDefault(o);
  return OptionValues(o);
}

int GetOptionItemCount(WORD featureId, DriverContext* context) {
  const ImageRef o = FindOptionRecord(featureId, context);
  if (!o) return -1;
  const WORD type = OptionRawType(o) & kTypeMask;
  // Each of these is an exact comparison after masking. Any other type, including a combination of
  // bits, is counted as an item list.
  if (type == kTypeBoolean || type == kTypeNumeric || type == kTypeString) return 0;
  int n = 0;
  DWORD steps = StepLimit(o.image, kPickItemSize);
  for (ImageRef it = OptionValues(o); it && steps--; it = ItemNext(it)) ++n;
  return n;
}

ImageRef GetOptionForFeature(WORD featureId, DriverContext* context) {
  if (featureId != 340 && featureId != 341) return FindOptionRecord(featureId, context);
  // The field is put to 1 and back in place, so that the test leaves no change mark.
  SettingField* field = context ? FindFieldById(context, fid::wdmInputFreeSizeType) : nullptr;
  BYTE* at = field ? GetFieldAddress(context, field) : nullptr;
  const DWORD size = field ? FieldSizeOf(field->type) : 0;
  // The field is changed only when it is a number of 1, 2 or 4 bytes. Otherwise the test runs with
  // the field as it stands.
  const bool plain = at && field && IsNumberFieldCode(FieldCodeOf(field->type)) && (size == 1 || size == 2 || size == 4);
  BYTE saved[4] = {};
  if (plain) {
    for (DWORD i = 0; i < size; ++i) saved[i] = at[i];
    // This writes 1 into the first byte and zero into the rest, which reads as the value 1 on
    // little-endian Windows.
    for (DWORD i = 0; i < size; ++i) at[i] = i == 0 ? 1 : 0;
  }
  const ImageRef o = FindEnabledOption(featureId, context, kOptionNotDisabled);
  if (plain) {
    for (DWORD i = 0; i < size; ++i) at[i] = saved[i];
  }
  return o;
}

ImageRef FindEnabledOption(WORD featureId, DriverContext* context, DWORD tests) {
  const ImageRef slot = FindOptionRecord(featureId, context);
  // With no tests, the header-slot answer is returned even when it is null.
  if (tests == 0) return slot;
  auto passes = [&](ImageRef o) {
    if ((tests & kOptionNotDisabled) && IsItemDisabled(o, 0, context)) return false;
    if ((tests & kOptionNotHidden) && IsItemHidden(o, 0, context)) return false;
    return true;
  };
  // The FindOptionRecord answer is tried first. The walk below looks for other records of the same
  // feature, and only those with share key 0 can pass.
  if (slot && passes(slot)) return slot;
  const ModelImage* image = ImageOf(context);
  DWORD steps = StepLimit(image, kOptionRecordSize);
  for (ImageRef o = FirstModelOption(image); o && steps--; o = OptionNext(o)) {
    if (OptionFeatureId(o) == featureId && OptionShareKey(o) == 0 && passes(o)) return o;
  }
  return {};
}

ImageRef GetOptionForFieldIndex(DriverContext* context, int index) {
  // The index is checked against fields.count before the record's id is read.
  if (!context || index < 0 || index >= context->fields.count || !context->fields.records) return {};
  return GetOptionForFeature(context->fields.records[index].id, context);
}

ImageRef FindOptionByItemId(WORD itemId, DriverContext* context) {
  const ModelImage* image = ImageOf(context);
  DWORD steps = StepLimit(image, kOptionRecordSize);
  for (ImageRef o = FirstModelOption(image); o && steps--; o = OptionNext(o)) {
    // This answers with the first record in list order that has the item id.
    if (OptionItemId(o) == itemId) return o;
  }
  return {};
}

// This takes an item id and answers exactly as FindOptionByItemId does.
ImageRef LookupOptionByOrdinal(WORD itemId, DriverContext* context) { return FindOptionByItemId(itemId, context); }

ImageRef FindConditionBlock(WORD featureItemId, DriverContext* context) {
  const ModelImage* image = ImageOf(context);
  DWORD steps = StepLimit(image, kConditionBlockSize);
  // Condition blocks form their own chain, starting at a header reference and following each
  // block's kNext field, with a step bound of block sizes.
  for (ImageRef b = HeaderRef(image, kHdrConditionBlocks); b && steps--; b = b.Plain(cond::kNext)) {
    if (b.U16(cond::kFeatureItemId) == featureItemId) return b;
  }
  return {};
}

ImageRef FindItemCondition(ImageRef block, WORD valueId) {
  if (!block) return {};
  DWORD steps = StepLimit(block.image, kItemConditionSize);
  // Item conditions are chained through tagged references, both from the block and from each
  // condition to the next.
  for (ImageRef c = block.Tagged(cond::kItems); c && steps--; c = c.Tagged(itemcond::kNext)) {
    if (c.U16(itemcond::kValueId) == valueId) return c;
  }
  return {};
}

const WCHAR* GetUIResDLLName(DriverContext* context) { return ImageUIResDLLName(ImageOf(context)); }

const OptionRecord* OptionRecordAddress(ImageRef option) {
  return reinterpret_cast<const OptionRecord*>(option.Bytes());
}

ImageRef OptionFromAddress(const ModelImage* image, const OptionRecord* address) {
  if (!image || !address) return {};
  const auto p = reinterpret_cast<std::uintptr_t>(address);
  const auto base = reinterpret_cast<std::uintptr_t>(ImageBytes(image));
  // The first test ensures p is at or past the header end, so p - base cannot wrap. The second
  // keeps a whole record inside the image. For example, with an image size of 1000 and a record
  // size of 40, the highest accepted offset is 960.
  if (p < base + kModelHeaderSize || p - base > ImageSize(image) - kOptionRecordSize) return {};
  return ImageRef{image, static_cast<DWORD>(p - base)};
}

FontListRecord* ExportDeviceFontList(DriverContext* context, DWORD* count) {
  return ExportFonts(context, count, kHdrDeviceFontCount, kHdrDeviceFonts);
}

FontListRecord* ExportFontCartridgeList(DriverContext* context, DWORD* count) {
  return ExportFonts(context, count, kHdrFontCartridgeCount, kHdrFontCartridges);
}

FontSubstitutionRecord* ExportFontSubstitutionTable(DriverContext* context, DWORD* count) {
  const ModelImage* image = ImageOf(context);
  if (!image) return nullptr;
  DWORD steps = StepLimit(image, kOptionRecordSize);
  ImageRef o = FirstModelOption(image);
  for (; o && steps--; o = OptionNext(o)) {
    // The raw type must equal kTypeFontTbl exactly, with no other marks set, and the break leaves
    // o at the match.
    if (OptionRawType(o) == kTypeFontTbl) break;
  }
  if (!o) return nullptr;
  steps = StepLimit(image, kFontItemSize);
  for (ImageRef it = OptionValues(o); it && steps--; it = ItemNext(it)) {
    const DWORD pairs = it.U32(item::kPairCount);
    // Items without pairs are skipped, and the first item that has pairs is the only one exported.
    if (pairs == 0) continue;
    // Each pair needs a 4-byte text reference in each of the two arrays, so a larger count cannot
    // fit in the image.
    if (pairs > ImageSize(image) / 4) return nullptr;
    auto* records = static_cast<FontSubstitutionRecord*>(AllocRecords(pairs, sizeof(FontSubstitutionRecord)));
    if (!records) return nullptr;
    const ImageRef tt = it.Plain(item::kTrueTypeNames), dev = it.Plain(item::kDeviceNames);
    for (DWORD k = 0; k < pairs; ++k) {
      // Pair k's text offset is at byte 4*k of its array. A missing array gives empty names for
      // every pair.
      AnsiToWide31(tt ? ImageText(image, tt.U32(4 * k)) : nullptr, records[k].trueTypeName);
      AnsiToWide31(dev ? ImageText(image, dev.U32(4 * k)) : nullptr, records[k].deviceFontName);
    }
    if (count) *count = pairs;
    return records;
  }
  return nullptr;
}
