// The check every image passes before a context sees it (a cache file is never trusted),
// and the finished form with the aligned copies of the DLL names.
#include <cstdint>
#include <cstring>
#include <string.h>
#include <initializer_list>

#include "base/memory.h"
#include "base/wide_text.h"
#include "model/model_image.h"
#include "model/model_parse.h"
#include "win/kernel.h"

namespace {

constexpr int kStackLimit = 256;     // entries of the evaluation stack
constexpr int kMaxBlockDepth = 64;   // nested command blocks

DWORD AlignUp8(DWORD n) { return (n + 7u) & ~7u; }

std::uint64_t Load64(const BYTE* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Whether the 64 bytes at p are all zero.
[[nodiscard]] bool AllZero64(const BYTE* p) {
  std::uint64_t any = 0;
  for (int i = 0; i < 64; i += 8) any |= Load64(p + i);
  return any == 0;
}

// Records of these kinds are checked once each, however many references lead to them, so
// that the check stays linear in the block's size.
enum MemoKind { kMemoOption, kMemoPickItems, kMemoPageItems, kMemoSlotItems, kMemoFontItems, kMemoCondition, kMemoProgram, kMemoItems, kMemoAlerts, kMemoTransacts,
                kMemoActions, kMemoAlertActions, kMemoKinds };

class Checker {
 public:
  Checker(const BYTE* block, DWORD size) : b_(block), size_(size) {}
  ~Checker() { FreeMem(marks_); }
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  [[nodiscard]] bool Run() {
    if (!b_ || size_ < kModelHeaderSize || LoadU32(b_ + kHdrTotalSize) != size_) return false;
    // A bit per byte behind the header for each kind of record, in 64-bit words, and a bit
    // per word that tells whether the word holds marks yet: only those bits are cleared up
    // front, and a word is cleared at its first mark. So a check clears and touches the
    // words of the records it marks, not a block the size of the image. An image whose
    // marks would take more than 2 GiB is refused.
    if (((size_ - kModelHeaderSize) / 8 + 1ull) * kMemoKinds > 0x7FFFFFFFull) return false;
    words_ = (size_ - kModelHeaderSize) / 64 + 1;
    const DWORD markWords = words_ * kMemoKinds, usedWords = markWords / 64 + 1;
    marks_ = static_cast<std::uint64_t*>(GlobalAlloc(GMEM_FIXED, (markWords + usedWords) * 8));
    if (!marks_) return false;
    used_ = marks_ + markWords;
    std::memset(used_, 0, usedWords * 8);
    bool terminated = false;
    for (int i = 0; i < 16; ++i) terminated = terminated || LoadU16(b_ + 2 * i) == 0;
    if (!terminated) return false;
    // The last NUL of the records: a text at an offset ends inside the block when one lies
    // at or after it.
    if (const void* nul = memrchr(b_ + kModelHeaderSize, 0, size_ - kModelHeaderSize))
      lastNul_ = static_cast<DWORD>(static_cast<const BYTE*>(nul) - b_);
    // Every slot and the all-options list. Most slots are empty: they are passed over
    // sixteen at a time.
    for (DWORD run = 0; run < kImageSlotCount; run += 16) {
      const DWORD end = run + 16 <= kImageSlotCount ? run + 16 : kImageSlotCount;
      if (end - run == 16 && AllZero64(b_ + kHdrSlots + 4 * run)) continue;
      for (DWORD s = run; s < end; ++s) {
        const DWORD at = LoadU32(b_ + kHdrSlots + 4 * s);
        if (at && !Option(at)) return false;
      }
    }
    const DWORD limit = size_ / kOptionRecordSize;
    DWORD n = 0;
    for (DWORD at = LoadU32(b_ + kHdrSlots); at; at = LoadU32(b_ + at + opt::kNext)) {
      if (++n > limit || !Option(at)) return false;
    }
    // Condition blocks.
    if (const DWORD first = LoadU32(b_ + kHdrConditionBlocks)) {
      n = 0;
      for (DWORD at = first; at; at = LoadU32(b_ + at + cond::kNext)) {
        if (++n > size_ / kConditionBlockSize || !Condition(at)) return false;
      }
    }
    // Command section.
    if (!WideText(LoadU32(b_ + kHdrUIResDLLName)) || !WideText(LoadU32(b_ + kHdrExcDepDLLName))) return false;
    for (int g = 0; g < 5; ++g) {
      const DWORD at = LoadU32(b_ + kHdrCommandGroups + 4 * g);
      if (at && !Block(at, 0)) return false;
    }
    return Fonts(kHdrDeviceFontCount, kHdrDeviceFonts) && Fonts(kHdrFontCartridgeCount, kHdrFontCartridges);
  }

 private:
  // Records lie behind the header: the marks start there. An offset outside (checked
  // anew each time) is never marked.
  [[nodiscard]] bool Seen(MemoKind kind, DWORD at) const {
    if (at < kModelHeaderSize || at >= size_) return false;
    at -= kModelHeaderSize;
    const std::size_t w = static_cast<std::size_t>(kind) * words_ + at / 64;
    return ((used_[w / 64] >> (w % 64)) & 1u) && ((marks_[w] >> (at % 64)) & 1u);
  }
  [[nodiscard]] bool Mark(MemoKind kind, DWORD at) const {
    if (at < kModelHeaderSize || at >= size_) return true;
    at -= kModelHeaderSize;
    const std::size_t w = static_cast<std::size_t>(kind) * words_ + at / 64;
    const std::uint64_t usedBit = std::uint64_t{1} << (w % 64);
    if (!(used_[w / 64] & usedBit)) {
      used_[w / 64] |= usedBit;
      marks_[w] = 0;
    }
    marks_[w] |= std::uint64_t{1} << (at % 64);
    return true;
  }
  // A record of n bytes at an offset behind the header.
  [[nodiscard]] bool Record(DWORD at, DWORD n) const { return at >= kModelHeaderSize && at <= size_ && size_ - at >= n; }
  DWORD U32(DWORD at) const { return LoadU32(b_ + at); }
  WORD U16(DWORD at) const { return LoadU16(b_ + at); }

  // An 8-bit text: 0, or an offset behind the header with a NUL at or after it.
  [[nodiscard]] bool Text(DWORD at) const { return at == 0 || (Record(at, 1) && at <= lastNul_); }
  [[nodiscard]] bool WideText(DWORD at) const {
    if (at == 0) return true;
    for (DWORD p = at; Record(p, 2); p += 2) {
      if (U16(p) == 0) return true;
    }
    return false;
  }

  // A tagged reference: 0, or odd with an offset inside the block.
  [[nodiscard]] bool TaggedTarget(DWORD ref, DWORD n, DWORD* at) const {
    *at = 0;
    if (ref == 0) return true;
    if ((ref & 1u) == 0) return false;
    *at = ref / 16;
    return Record(*at, n);
  }

  // A program: words up to RETURN inside the block, leaving one value for it and never
  // going below 0 or above the stack's entries.
  // References that are none, the most of them, are passed without a call.
  [[nodiscard]] bool Program(DWORD ref) const { return ref == 0 || ProgramAt(ref); }
  [[nodiscard]] bool ProgramAt(DWORD ref) const {
    DWORD at = 0;
    if (!TaggedTarget(ref, 4, &at)) return false;
    if (at == 0 || Seen(kMemoProgram, at)) return true;
    int depth = 0;
    for (DWORD p = at; Record(p, 4); p += 4) {
      const WORD kind = U16(p), operand = U16(p + 2);
      if (kind == kRuleField || kind == kRuleLiteral) {
        if (++depth > kStackLimit) return false;
      } else if (kind == kRuleOperator) {
        if (operand == kOpReturn) return depth == 1 && Mark(kMemoProgram, at);
        if (operand == kOpNot) {
          if (depth < 1) return false;
        } else if (operand >= kOpEqual && operand <= kOpLessEqual) {
          if (depth < 2) return false;
          --depth;
        }
      }
    }
    return false;
  }

  [[nodiscard]] bool Option(DWORD at) const {
    if (!Record(at, kOptionRecordSize)) return false;
    return Seen(kMemoOption, at) || OptionOnce(at);
  }
  [[nodiscard]] bool OptionOnce(DWORD at) const {
    const DWORD next = U32(at + opt::kNext);
    if (next && !Record(next, kOptionRecordSize)) return false;
    if (const DWORD c = U32(at + opt::kCommands)) {
      if (!Record(c, kCommandPairSize) || !Text(U32(c + cmdpair::kFirst)) || !Text(U32(c + cmdpair::kSecond)))
        return false;
    }
    if (const DWORD c = U32(at + opt::kCondition)) {
      if (!Condition(c)) return false;
    }
    return Values(U16(at + opt::kType) & kTypeMask, U32(at + opt::kValues)) && Mark(kMemoOption, at);
  }

  [[nodiscard]] bool Values(WORD type, DWORD at) const {
    if (at == 0) return true;
    // Item lists shared by several records are checked once for each item layout.
    const BYTE low = static_cast<BYTE>(type);
    if (low == 4)
      return Record(at, kBooleanValuesSize) && Text(U32(at + boolvals::kTrueCommand)) &&
             Text(U32(at + boolvals::kFalseCommand));
    if (low == 8) return Record(at, kNumericValuesSize);
    if (low == 0x10) return Record(at, kStringValuesSize);
    if (low != 1 && low != 2) return Record(at, 1);
    const MemoKind kind = type == kTypePickPage   ? kMemoPageItems
                          : type == kTypePickSlot ? kMemoSlotItems
                          : type == kTypeFontTbl  ? kMemoFontItems
                                                  : kMemoPickItems;
    if (at < size_ && Seen(kind, at)) return true;
    return Items(type, at) && Mark(kind, at);
  }

  // An item list of a PickOne or PickMany type, its items laid out as the type tells.
  [[nodiscard]] bool Items(WORD type, DWORD at) const {
    DWORD itemSize = kPickItemSize;
    if (type == kTypePickPage) itemSize = kPageItemSize;
    else if (type == kTypePickSlot) itemSize = kSlotItemSize;
    else if (type == kTypeFontTbl) itemSize = kFontItemSize;
    const DWORD limit = size_ / itemSize;
    DWORD n = 0;
    for (DWORD it = at; it; it = U32(it + item::kNext)) {
      if (++n > limit || !Record(it, itemSize) || !Text(U32(it + item::kCommand))) return false;
      if (type == kTypePickPage && !PageValues(U32(it + item::kPageValues))) return false;
      if (type == kTypePickSlot) {
        const DWORD count = U32(it + item::kPaperCount), papers = U32(it + item::kPapers);
        if (papers ? (count > size_ / 2 || !Record(papers, count * 2)) : count != 0) return false;
      }
      if (type == kTypeFontTbl) {
        // The parser never builds a longer list; a larger count is a crafted image.
        const DWORD count = U32(it + item::kPairCount);
        if (count > kMaxListEntries || count > size_ / 4) return false;
        for (DWORD arrayAt : {U32(it + item::kTrueTypeNames), U32(it + item::kDeviceNames)}) {
          if (arrayAt == 0) {
            if (count) return false;
            continue;
          }
          if (!Record(arrayAt, count * 4)) return false;
          for (DWORD k = 0; k < count; ++k) {
            if (!Text(U32(arrayAt + 4 * k))) return false;
          }
        }
      }
    }
    return true;
  }

  [[nodiscard]] bool PageValues(DWORD at) const {
    DWORD n = 0;
    for (; at; at = U32(at + pv::kNext)) {
      if (++n > size_ / kPageValueSize || !Record(at, kPageValueSize)) return false;
    }
    return true;
  }

  // A tagged list of entries of n bytes; each entry passes `entry`.
  template <typename Entry>
  [[nodiscard]] bool TaggedList(MemoKind kind, DWORD ref, DWORD n, Entry entry) const {
    DWORD at = 0, count = 0;
    if (!TaggedTarget(ref, n, &at)) return false;
    if (at == 0 || Seen(kind, at)) return true;
    const DWORD head = at;
    while (at) {
      if (++count > size_ / n || !entry(at)) return false;
      if (!TaggedTarget(U32(at), n, &at)) return false;
    }
    return Mark(kind, head);
  }

  [[nodiscard]] bool Actions(DWORD ref) const {
    return ref == 0 || TaggedList(kMemoActions, ref, kActionEntrySize, [](DWORD) { return true; });
  }
  [[nodiscard]] bool Transacts(DWORD ref) const {
    return ref == 0 || TaggedList(kMemoTransacts, ref, kTransactEntrySize, [this](DWORD at) {
      return Program(U32(at + transact::kProgram)) && Actions(U32(at + transact::kActions));
    });
  }
  [[nodiscard]] bool AlertActions(DWORD ref) const {
    return ref == 0 || TaggedList(kMemoAlertActions, ref, kAlertActionEntrySize,
                      [this](DWORD at) { return Transacts(U32(at + alertaction::kTransacts)); });
  }
  [[nodiscard]] bool Alerts(DWORD ref) const {
    return ref == 0 || TaggedList(kMemoAlerts, ref, kAlertEntrySize, [this](DWORD at) {
      return Program(U32(at + alert::kProgram)) && AlertActions(U32(at + alert::kAlertActions));
    });
  }
  [[nodiscard]] bool ItemConditions(DWORD ref) const {
    return ref == 0 || TaggedList(kMemoItems, ref, kItemConditionSize, [this](DWORD at) {
      return Program(U32(at + itemcond::kDisable)) && Program(U32(at + itemcond::kHide)) &&
             Program(U32(at + itemcond::kLock));
    });
  }

  [[nodiscard]] bool Condition(DWORD at) const {
    if (!Record(at, kConditionBlockSize)) return false;
    return Seen(kMemoCondition, at) || ConditionOnce(at);
  }
  [[nodiscard]] bool ConditionOnce(DWORD at) const {
    const DWORD next = U32(at + cond::kNext);
    if (next && !Record(next, kConditionBlockSize)) return false;
    return Program(U32(at + cond::kDisable)) && Program(U32(at + cond::kHide)) && Program(U32(at + cond::kLock)) &&
           ItemConditions(U32(at + cond::kItems)) && Alerts(U32(at + cond::kAlerts)) &&
           Transacts(U32(at + cond::kTransacts)) && Transacts(U32(at + cond::kTransacts2)) &&
           Mark(kMemoCondition, at);
  }

  [[nodiscard]] bool Block(DWORD at, int depth) const {
    if (depth > kMaxBlockDepth || !Record(at, kCommandBlockSize)) return false;
    if (!Program(U32(at + cmd::kBlockJudge))) return false;
    return Nodes(U32(at + cmd::kBlockFirst), depth) && Nodes(U32(at + cmd::kBlockSecond), depth);
  }

  [[nodiscard]] bool Nodes(DWORD at, int depth) const {
    DWORD n = 0;
    for (; at; at = U32(at + cmd::kNodeNext)) {
      if (++n > size_ / 8 || !Record(at, 8)) return false;
      switch (U16(at + cmd::kNodeKind)) {
        case kNodeGroupType:
          if (!Record(at, 12)) return false;
          break;
        case kNodeStringType: {
          if (!Record(at, 16)) return false;
          const DWORD text = U32(at + cmd::kNodeText);
          if (text) {
            if (!Text(text)) return false;
            if (std::strlen(reinterpret_cast<const char*>(b_ + text)) + 1 != U32(at + cmd::kNodeTextLength))
              return false;
          }
          break;
        }
        case kNodeCommand: {
          if (!Record(at, 12)) return false;
          const DWORD nested = U32(at + cmd::kNodeBlock);
          if (nested && !Block(nested, depth + 1)) return false;
          break;
        }
        case kNodeFontType:
          break;
        default:
          return false;
      }
    }
    return true;
  }

  [[nodiscard]] bool Fonts(DWORD countAt, DWORD arrayAt) const {
    const DWORD count = U32(countAt), array = U32(arrayAt);
    if (array == 0) return count == 0;
    if (count > kMaxListEntries || count > size_ / 4 || !Record(array, count * 4)) return false;
    for (DWORD i = 0; i < count; ++i) {
      const DWORD e = U32(array + 4 * i);
      if (e && (!Record(e, kFontIdEntrySize) || !Text(U32(e + fontid::kName)))) return false;
    }
    return true;
  }

  const BYTE* b_;
  DWORD size_;
  DWORD lastNul_ = 0;               // the last NUL behind the header; 0: none
  DWORD words_ = 0;                 // 64-bit words of marks of each kind
  std::uint64_t* marks_ = nullptr;  // the marks of each kind in turn, then the used bits
  std::uint64_t* used_ = nullptr;   // a bit for each word of marks: it was cleared
};

}  // namespace

const char* ImageText(const ModelImage* image, DWORD offset) {
  const DWORD size = ImageSize(image);
  if (!image || offset < kModelHeaderSize || offset >= size) return nullptr;
  const BYTE* p = ImageBytes(image) + offset;
  return std::memchr(p, 0, size - offset) ? reinterpret_cast<const char*>(p) : nullptr;
}

long ImageWideLength(const ModelImage* image, DWORD offset) {
  const DWORD size = ImageSize(image);
  if (!image || offset < kModelHeaderSize) return -1;
  for (DWORD p = offset; p <= size && size - p >= 2; p += 2) {
    if (LoadU16(ImageBytes(image) + p) == 0) return static_cast<long>((p - offset) / 2);
  }
  return -1;
}

bool CheckModelImage(const BYTE* block, DWORD size) { return Checker(block, size).Run(); }

ModelImage* RelocateModelImage(ModelImage* image) {
  if (!image) return nullptr;
  return CheckModelImage(ImageBytes(image), ImageSize(image)) ? image : nullptr;
}

BYTE* AllocateModelImage(DWORD size, const WCHAR* uiResDllName, const WCHAR* excDepDllName) {
  if (size < kModelHeaderSize) return nullptr;
  const unsigned long long total = AlignUp8(size) + 0ull + (WideLength(uiResDllName) + 1ull) * 2 +
                                   (WideLength(excDepDllName) + 1ull) * 2;
  if (size > 0x7FFFFFF0u || total > 0x7FFFFFFFull) return nullptr;
  return static_cast<BYTE*>(AllocMem(static_cast<DWORD>(total)));
}

namespace {

// Where the copy of a name starts: the UI name first, then the other one.
WCHAR* NameCopy(const ModelImage* image, bool second) {
  BYTE* p = const_cast<BYTE*>(ImageBytes(image)) + AlignUp8(ImageSize(image));
  if (second) {
    const long uiLength = ImageWideLength(image, HeaderU32(image, kHdrUIResDLLName));
    p += (uiLength >= 0 ? uiLength + 1 : 1) * 2;
  }
  return reinterpret_cast<WCHAR*>(p);
}

}  // namespace

// Fills the copies of the DLL names of a checked image.
static ModelImage* FillNameCopies(BYTE* block) {
  auto* image = reinterpret_cast<ModelImage*>(block);
  for (bool second : {false, true}) {
    const DWORD at = HeaderU32(image, second ? kHdrExcDepDLLName : kHdrUIResDLLName);
    const long n = at ? ImageWideLength(image, at) : -1;
    WCHAR* copy = NameCopy(image, second);
    for (long i = 0; i < n; ++i) copy[i] = LoadU16(block + at + 2 * i);
    copy[n > 0 ? n : 0] = 0;
  }
  return image;
}

ModelImage* FinishModelImage(BYTE* block) {
  if (!block) return nullptr;
  if (!RelocateModelImage(reinterpret_cast<ModelImage*>(block))) {
    FreeMem(block);
    return nullptr;
  }
  return FillNameCopies(block);
}

DWORD FinishedModelImageSize(const BYTE* bytes, DWORD size) {
  if (!bytes || size < kModelHeaderSize || size > 0x7FFFFFF0u) return 0;
  // The length of the UTF-16 text at a header offset, or -1 when it does not end in the block.
  const auto wideLength = [&](DWORD at) -> long {
    if (at < kModelHeaderSize) return -1;
    for (DWORD p = at; p <= size && size - p >= 2; p += 2) {
      if (LoadU16(bytes + p) == 0) return static_cast<long>((p - at) / 2);
    }
    return -1;
  };
  const long ui = wideLength(LoadU32(bytes + kHdrUIResDLLName));
  const long exc = wideLength(LoadU32(bytes + kHdrExcDepDLLName));
  const unsigned long long total =
      AlignUp8(size) + (ui > 0 ? ui + 1ull : 1ull) * 2 + (exc > 0 ? exc + 1ull : 1ull) * 2;
  return total <= 0x7FFFFFFFull ? static_cast<DWORD>(total) : 0;
}

ModelImage* AdoptModelImageCopy(BYTE* copy, DWORD size) {
  if (!copy) return nullptr;
  ModelImage* image = nullptr;
  if (CheckModelImage(copy, size)) {
    // The finished block: the copy itself when it has the room (a cache file's reader
    // leaves it), else a new one.
    if (const DWORD total = FinishedModelImageSize(copy, size)) {
      if (GlobalSize(copy) >= total) {
        std::memset(copy + size, 0, total - size);
        return FillNameCopies(copy);  // checked above
      }
      if (auto* block = static_cast<BYTE*>(AllocMem(total))) {
        std::memcpy(block, copy, size);
        image = FillNameCopies(block);  // checked above
      }
    }
  }
  FreeMem(copy);
  return image;
}

const WCHAR* ImageUIResDLLName(const ModelImage* image) {
  return image && HeaderU32(image, kHdrUIResDLLName) ? NameCopy(image, false) : nullptr;
}

const WCHAR* ImageExcDepDLLName(const ModelImage* image) {
  return image && HeaderU32(image, kHdrExcDepDLLName) ? NameCopy(image, true) : nullptr;
}

void ImageFileVersion(const ModelImage* image, WCHAR out[16]) {
  for (int i = 0; i < 16; ++i) out[i] = image ? LoadU16(ImageBytes(image) + 2 * i) : 0;
  out[15] = 0;
}
