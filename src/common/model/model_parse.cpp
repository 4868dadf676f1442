// The parse record, its arena and the lookups into a header under construction.
#include "model/model_parse.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "base/memory.h"

// A block of the parse arena: its head, then its bytes. Outside the file's anonymous
// namespace, since the arena that holds it is declared in the header.
struct ParseArenaBlock {
  ParseArenaBlock* next;
  std::size_t size;  // usable bytes after the head
  // Bytes already handed out from the start of the data; the next small record in a chunk starts
  // at this offset.
  std::size_t used;
};

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t kLargeBlock = kChunkSize / 4;

// The head is rounded up to kAlign so that each block's data starts as aligned as the block
// itself: with a 24-byte head and 16-byte alignment, (24 + 15) / 16 * 16 = 32.
constexpr std::size_t kHeadSize = (sizeof(ParseArenaBlock) + kAlign - 1) / kAlign * kAlign;

BYTE* BlockData(ParseArenaBlock* b) { return reinterpret_cast<BYTE*>(b) + kHeadSize; }

}  // namespace

// Chunks for the small records and single blocks for the large ones; every block zero-filled.
struct ParseArena {
  ParseArenaBlock* chunks;
  ParseArenaBlock* large;
};

// Only the arena pointer is set after AllocMem. The empty lists and null fields of a fresh parse
// rest on the zero fill AllocMem gives, which ParseAlloc also counts on.
ModelParse* CreateModelParse() {
  auto* arena = static_cast<ParseArena*>(AllocMem(sizeof(ParseArena)));
  if (!arena) return nullptr;
  auto* parse = static_cast<ModelParse*>(AllocMem(sizeof(ModelParse)));
  if (!parse) {
    FreeMem(arena);
    return nullptr;
  }
  parse->arena = arena;
  return parse;
}

void FreeModelParse(ModelParse* parse) {
  if (!parse) return;
  if (ParseArena* arena = parse->arena) {
    // Every record, text and list node of the parse lives in these blocks, so no pointer taken
    // from the parse may be used after this call.
    for (ParseArenaBlock* list : {arena->chunks, arena->large}) {
      while (list) {
        ParseArenaBlock* next = list->next;
        FreeMem(list);
        list = next;
      }
    }
    FreeMem(arena);
  }
  FreeMem(parse);
}

void* ParseAlloc(ModelParse* parse, std::size_t n) {
  if (!parse || !parse->arena) return nullptr;
  ParseArena* arena = parse->arena;
  // A zero-byte request still takes one aligned unit, so each call gives a pointer of its own.
  if (n == 0) n = 1;
  // Keeps kHeadSize plus the rounded size within 31 bits, so the DWORD size passed to AllocMem
  // cannot wrap.
  if (n > 0x7FFFFFFFu - kHeadSize - kAlign) return nullptr;
  const std::size_t rounded = (n + kAlign - 1) / kAlign * kAlign;
  // With 64 KiB chunks, requests of 16 KiB or more get a block of their own on the large list, and
  // the current chunk stays open for small records.
  if (rounded >= kLargeBlock) {
    auto* b = static_cast<ParseArenaBlock*>(AllocMem(static_cast<DWORD>(kHeadSize + rounded)));
    if (!b) return nullptr;
    b->size = rounded;
    b->used = rounded;
    b->next = arena->large;
    arena->large = b;
    return BlockData(b);
  }
  ParseArenaBlock* c = arena->chunks;
  // When the newest chunk has too little room, a new one goes to the head of the list; whatever is
  // left in the old chunk is never used.
  if (!c || c->size - c->used < rounded) {
    c = static_cast<ParseArenaBlock*>(AllocMem(static_cast<DWORD>(kHeadSize + kChunkSize)));
    if (!c) return nullptr;
    c->size = kChunkSize;
    c->next = arena->chunks;
    arena->chunks = c;
  }
  // The head size and every rounded size are multiples of kAlign, so each pointer keeps the
  // block's alignment. After a 20-byte request, rounded to 32 with 16-byte alignment, the next
  // request starts 32 bytes further on.
  void* p = BlockData(c) + c->used;
  c->used += rounded;
  return p;  // chunks come zero-filled and are never reused
}

char* ParseCopyText(ModelParse* parse, const char* text, std::size_t length) {
  // The extra byte stays zero from the arena, so the copy is NUL-terminated; a zero length gives
  // an empty text.
  auto* copy = static_cast<char*>(ParseAlloc(parse, length + 1));
  if (copy && length) std::memcpy(copy, text, length);
  return copy;
}

WCHAR* ParseCopyWide(ModelParse* parse, const WCHAR* text, std::size_t length) {
  auto* copy = static_cast<WCHAR*>(ParseAlloc(parse, (length + 1) * sizeof(WCHAR)));
  if (copy && length) std::memcpy(copy, text, length * sizeof(WCHAR));
  return copy;
}

OptionRecord* FindParsedOption(WORD featureId, const ParsedHeader* header) {
  if (!header || featureId == 0) return nullptr;
  // Ids that have a slot are answered from the slot alone, null included; only ids without a slot
  // walk the all-options list. For example, 10001 maps to slot 697 and 697 to slot 1131.
  if (const int slot = FeatureSlot(featureId)) return header->slots[slot];
  for (OptionRecord* r = header->slots[0]; r; r = r->next) {
    if (r->featureId == featureId) return r;
  }
  return nullptr;
}

DWORD GetDefaultFromParsedHeader(WORD featureId, const ParsedHeader* header) {
  const OptionRecord* r = FindParsedOption(featureId, header);
  if (!r || !r->values) return 0;
  // Only the low byte chooses the case. PickPage, PickSlot and FontTbl (0x0101, 0x0201, 0x0401)
  // are read as item types like PickOne, the Identity and TypeUnknown marks are ignored, and
  // PickMany (0x02) gives 0.
  switch (r->type & 0xFF) {
    case 0x01: {
      if (r->form != ValueForm::Items) return 0;
      const auto* item = static_cast<const OptionItem*>(r->values);
      // defaultValue is an item index here: 2 walks two links to the third item, and an index past
      // the end of the list yields 0.
      for (WORD i = 0; item && i < r->defaultValue; ++i) item = item->next;
      return item ? item->valueId : 0;
    }
    case 0x04:
      return r->form == ValueForm::Boolean ? static_cast<const BooleanValues*>(r->values)->defaultValue : 0;
    case 0x08:
      return r->form == ValueForm::Numeric
                 ? static_cast<DWORD>(static_cast<const NumericValues*>(r->values)->number2)
                 : 0;
    case 0x10:
      return r->form == ValueForm::String ? static_cast<const StringValues*>(r->values)->defaultValueId : 0;
    default:
      return 0;
  }
}
