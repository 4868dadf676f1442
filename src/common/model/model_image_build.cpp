// The model image from a parse. One layout routine serves both the sizing pass (no block:
// it only counts) and the copy, so that the size computed is the size the copy fills.
#include "model/model_image_build.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/memory.h"
#include "fields/product_record.h"
#include "model/model_cache_file.h"
#include "model/statement_dispatch.h"
#include "win/kernel.h"

namespace {

// Largest DWORD value; Take compares against it so a position can never wrap past 32 bits, and
// LayOut uses it the same way for the final total.
constexpr DWORD kNoSpace = 0xFFFFFFFFu;

// A cursor over the block; without a block it only counts. A write beyond the block's
// size sets the failure mark and writes nothing.
struct Layout {
  BYTE* base = nullptr;
  DWORD size = 0;  // of the block (counting: unused)
  // Section data begins right after the header; every offset handed out is counted from the
  // block's start.
  DWORD pos = kModelHeaderSize;
  // Sticky: once set, Take returns 0 for everything after it and U32, U16, Text and Wide write
  // nothing, so a caller can check once at the end.
  bool failed = false;

  [[nodiscard]] bool Counting() const { return base == nullptr; }
  // Reserves n bytes and gives their offset.
  DWORD Take(DWORD n) {
    if (failed) return 0;
    // The first test catches pos + n wrapping past 32 bits in either pass; the second applies only
    // when copying and stops at the block's end. Example: pos 0xFFFFFFF0 and n 0x20 gives 0x20 >
    // 0x0F, so it fails.
    if (n > kNoSpace - pos || (!Counting() && pos + n > size)) {
      failed = true;
      return 0;
    }
    const DWORD at = pos;
    pos += n;
    return at;
  }
  // Writes only when copying, only when not failed, and only when all four bytes lie inside the
  // block; while counting this is a no-op.
  void U32(DWORD at, DWORD v) {
    if (!Counting() && !failed && at + 4 <= size) StoreU32(base + at, v);
  }
  void U16(DWORD at, DWORD v) {
    if (!Counting() && !failed && at + 2 <= size) StoreU16(base + at, v);
  }
  // An 8-bit text with its NUL; 0 for none.
  DWORD Text(const char* text) {
    // A null text reserves nothing and yields offset 0.
    if (!text) return 0;
    // The NUL is counted, so "ab" takes 3 bytes.
    const std::size_t n = std::strlen(text) + 1;
    // Lengths over 0x7FFFFFFF fail here so the cast to DWORD below cannot truncate.
    if (n > 0x7FFFFFFF) {
      failed = true;
      return 0;
    }
    // While counting only the position moves; the bytes are copied only in the copy pass and only
    // when Take succeeded.
    const DWORD at = Take(static_cast<DWORD>(n));
    if (!Counting() && !failed) std::memcpy(base + at, text, n);
    return at;
  }
  DWORD Wide(const WCHAR* text) {
    if (!text) return 0;
    std::size_t n = 0;
    while (text[n]) ++n;
    // This limit keeps (n + 1) * 2 within 32 bits.
    if (n > 0x3FFFFFFF) {
      failed = true;
      return 0;
    }
    const DWORD bytes = static_cast<DWORD>((n + 1) * 2);
    const DWORD at = Take(bytes);
    if (!Counting() && !failed) {
      // i runs to n inclusive so the terminating zero is stored too; StoreU16 writes each unit at
      // a 2-byte step.
      for (std::size_t i = 0; i <= n; ++i) StoreU16(base + at + 2 * i, text[i]);
    }
    return at;
  }
};

// Zero stays zero, so "none" stays none; any other offset becomes offset * 16 + 1, e.g. 0x2000
// gives 0x20001. Used for Judge program offsets and for statement entry links and heads.
DWORD Tag(DWORD offset) { return offset ? offset * 16 + 1 : 0; }

// A list of pointers in list order, from a temporary block; empty when memory is short
// (the layout then fails).
template <typename T>
struct NodeArray {
  T** nodes = nullptr;
  DWORD count = 0;
  bool ok = true;
  // Counts the nodes through next, then stores pointers so nodes[k] is the k-th node in list
  // order; callers walk it from the back to build chains whose links point to nodes already laid.
  explicit NodeArray(T* first) {
    for (T* n = first; n; n = n->next) ++count;
    // An empty list leaves nodes null and ok true.
    if (count == 0) return;
    nodes = static_cast<T**>(AllocMem(count * static_cast<DWORD>(sizeof(T*))));
    // On a failed allocation count is zeroed so loops over nodes do nothing, and ok tells the
    // caller to fail the layout.
    if (!nodes) {
      ok = false;
      count = 0;
      return;
    }
    DWORD i = 0;
    for (T* n = first; n; n = n->next) nodes[i++] = n;
  }
  ~NodeArray() { FreeMem(nodes); }
  // Copying is deleted so the pointer array is released by exactly one destructor.
  NodeArray(const NodeArray&) = delete;
  NodeArray& operator=(const NodeArray&) = delete;
};

// Offsets remembered while the rule section is laid out.
struct RuleOffsets {
  const ModelParse* parse;
  // Allocated only in the copy pass; while counting it stays null, so every lookup returns 0,
  // which changes no sizes because nothing is written then.
  DWORD* judgePrograms = nullptr;  // per Judge in list order
  DWORD judgeCount = 0;
  // Index i matches the i-th statement in its parse list; kind indexes follow the enum below.
  DWORD* lists[5] = {};  // per statement of Item, Action, Transact, AlertAction, Alert
  DWORD counts[5] = {};
};
enum { kListItem, kListAction, kListTransact, kListAlertAction, kListAlert };

// The low 16 bits of ref are the Judge number and 0 means none. Walks the Judges in list order
// with an index matching judgePrograms and returns the tagged offset of the first Judge with that
// number; e.g. ref 0x10003 looks for number 3.
DWORD JudgeProgram(const RuleOffsets& r, DWORD ref) {
  const DWORD number = ref & 0xFFFF;
  if (number == 0 || !r.judgePrograms) return 0;
  DWORD i = 0;
  // i < judgeCount keeps the index inside the array even if the list were longer.
  for (const JudgeEntry* j = r.parse->judges.first; j && i < r.judgeCount; j = j->next, ++i) {
    if (j->number == number) return r.judgePrograms[i];
  }
  return 0;
}

template <typename Entry>
DWORD StatementList(const RuleOffsets& r, int kind, const ParseList<RuleStatement<Entry>>& list, DWORD ref) {
  const DWORD number = ref & 0xFFFF;
  if (number == 0 || !r.lists[kind]) return 0;
  DWORD i = 0;
  for (const RuleStatement<Entry>* s = list.first; s && i < r.counts[kind]; s = s->next, ++i) {
    if (s->number == number) return r.lists[kind][i];
  }
  return 0;
}

template <typename Entry>
DWORD CountStatements(const ParseList<RuleStatement<Entry>>& list) {
  DWORD n = 0;
  for (auto* s = list.first; s; s = s->next) ++n;
  return n;
}

// Lays out the entries of every statement of one kind; fill writes one entry's fields.
template <typename Entry, typename Fill>
[[nodiscard]] bool LayStatements(Layout& out, RuleOffsets& r, int kind, const ParseList<RuleStatement<Entry>>& list,
                   DWORD entrySize, Fill fill) {
  // The per-statement array is allocated only when copying; while counting StatementList therefore
  // finds nothing, which only affects values that are not written anyway.
  r.counts[kind] = CountStatements(list);
  if (r.counts[kind] && !out.Counting()) {
    r.lists[kind] = static_cast<DWORD*>(AllocMem(r.counts[kind] * 4));
    if (!r.lists[kind]) return false;
  }
  DWORD i = 0;
  // Each statement's entries are reserved one after another in list order; the first four bytes of
  // each entry get the tagged offset of the next entry in the same statement, and the last keeps
  // 0.
  for (auto* s = list.first; s; s = s->next, ++i) {
    DWORD first = 0, previous = 0;
    for (const Entry* e = s->entries; e; e = e->next) {
      const DWORD at = out.Take(entrySize);
      // Returning here leaves r.lists[kind] allocated; LayOut frees all lists.
      if (out.failed) return false;
      if (previous) out.U32(previous, Tag(at));
      else first = at;
      fill(at, *e);
      previous = at;
    }
    // A statement with no entries records Tag(0), which is 0, so references to it resolve to none.
    if (r.lists[kind]) r.lists[kind][i] = Tag(first);
  }
  return true;
}

// The rule section. *written tells whether steps 1-6 wrote anything; the condition blocks'
// offsets (one per Exclusive row, in row order) go to rowOffsets when it is given.
[[nodiscard]] bool LayRuleSection(Layout& out, const ModelParse* parse, RuleOffsets& r, DWORD* rowOffsets, DWORD* header7992,
                    bool* written) {
  // Compared with the end position to tell whether Judges or statements took any space.
  const DWORD start = out.pos;
  for (const JudgeEntry* j = parse->judges.first; j; j = j->next) ++r.judgeCount;
  if (r.judgeCount && !out.Counting()) {
    r.judgePrograms = static_cast<DWORD*>(AllocMem(r.judgeCount * 4));
    if (!r.judgePrograms) return false;
  }
  DWORD i = 0;
  for (const JudgeEntry* j = parse->judges.first; j; j = j->next, ++i) {
    DWORD at = 0;
    // A Judge whose program is absent or shorter than 4 bytes gets offset 0; others are cut down
    // to a multiple of 4, e.g. size 10 copies 8 bytes.
    if (j->program && j->size >= 4) {
      const DWORD size = j->size & ~3u;
      at = out.Take(size);
      if (!out.Counting() && !out.failed) std::memcpy(out.base + at, j->program, size);
    }
    if (r.judgePrograms) r.judgePrograms[i] = Tag(at);
  }
  // The && chain fixes the order and stops at the first failure: Actions come before Transacts,
  // Transacts before AlertActions and AlertActions before Alerts, because each later kind links to
  // the earlier ones through StatementList.
  const bool itemsOk = LayStatements(out, r, kListItem, parse->items, kItemConditionSize,
                                     [&](DWORD at, const ItemCondition& e) {
                                       out.U16(at + itemcond::kValueId, e.valueId);
                                       out.U32(at + itemcond::kDisable, JudgeProgram(r, e.disableJudge));
                                       out.U32(at + itemcond::kHide, JudgeProgram(r, e.hideJudge));
                                       out.U32(at + itemcond::kLock, JudgeProgram(r, e.lockJudge));
                                     });
  const bool actionsOk = itemsOk && LayStatements(out, r, kListAction, parse->actions, kActionEntrySize,
                                                  [&](DWORD at, const ActionEntry& e) {
                                                    out.U16(at + action::kTargetId, e.targetId);
                                                    out.U16(at + action::kTargetKind, e.targetKind);
                                                    out.U32(at + action::kValue, e.value);
                                                  });
  const bool transactsOk =
      actionsOk && LayStatements(out, r, kListTransact, parse->transacts, kTransactEntrySize,
                                 [&](DWORD at, const TransactEntry& e) {
                                   out.U32(at + transact::kProgram, JudgeProgram(r, e.judge));
                                   out.U32(at + transact::kActions,
                                           StatementList(r, kListAction, parse->actions, e.action));
                                 });
  const bool alertActionsOk =
      transactsOk && LayStatements(out, r, kListAlertAction, parse->alertActions, kAlertActionEntrySize,
                                   [&](DWORD at, const AlertActionEntry& e) {
                                     out.U16(at + alertaction::kFeatureItemId, e.featureItemId);
                                     out.U32(at + alertaction::kTransacts,
                                             StatementList(r, kListTransact, parse->transacts, e.transact));
                                     out.U16(at + alertaction::kPageId, e.pageId);
                                     out.U16(at + alertaction::kControlId, e.controlId);
                                   });
  const bool alertsOk =
      alertActionsOk && LayStatements(out, r, kListAlert, parse->alerts, kAlertEntrySize,
                                      [&](DWORD at, const AlertEntry& e) {
                                        out.U32(at + alert::kProgram, JudgeProgram(r, e.judge));
                                        out.U16(at + alert::kMessageId, e.messageId);
                                        out.U16(at + alert::kIcon, e.icon);
                                        out.U16(at + alert::kButtons, e.buttons);
                                        out.U16(at + alert::kTiming, e.timing);
                                        out.U32(at + alert::kAlertActions,
                                                StatementList(r, kListAlertAction, parse->alertActions,
                                                              e.alertAction));
                                      });
  if (!alertsOk || out.failed) return false;
  *written = out.pos != start;
  if (!*written) return true;

  // One condition block per Exclusive row, chained through kNext with plain offsets; the first
  // block's offset goes to header7992.
  DWORD row = 0, previous = 0;
  for (const ConditionBlock* b = parse->exclusives.first; b; b = b->next, ++row) {
    const DWORD at = out.Take(kConditionBlockSize);
    if (out.failed) return false;
    // Links are stored into the previous block after the current one is reserved, so the last
    // block keeps a zero kNext.
    if (previous) out.U32(previous + cond::kNext, at);
    else *header7992 = at;
    out.U16(at + cond::kFeatureItemId, b->featureItemId);
    out.U32(at + cond::kDisable, JudgeProgram(r, b->disableJudge));
    out.U32(at + cond::kHide, JudgeProgram(r, b->hideJudge));
    out.U32(at + cond::kItems, StatementList(r, kListItem, parse->items, b->item));
    out.U32(at + cond::kAlerts, StatementList(r, kListAlert, parse->alerts, b->alert));
    out.U32(at + cond::kTransacts, StatementList(r, kListTransact, parse->transacts, b->transact));
    out.U32(at + cond::kTransacts2, StatementList(r, kListTransact, parse->transacts, b->transact2));
    out.U32(at + cond::kLock, JudgeProgram(r, b->lockJudge));
    // rowOffsets is given only in the copy pass; LayOptionSection reads it by row index.
    if (rowOffsets) rowOffsets[row] = at;
    previous = at;
  }
  return true;
}

DWORD CountRows(const ModelParse* parse) {
  DWORD n = 0;
  for (const ConditionBlock* b = parse->exclusives.first; b; b = b->next) ++n;
  return n;
}

// The values of an item-type option, last item first; the offset of the first item.
DWORD LayItems(Layout& out, const OptionRecord* record) {
  const WORD type = record->type & kTypeMask;
  const BYTE low = static_cast<BYTE>(type & 0xFF);
  DWORD itemSize = kPickItemSize;
  if (type == kTypePickPage) itemSize = kPageItemSize;
  else if (type == kTypePickSlot) itemSize = kSlotItemSize;
  else if (type == kTypeFontTbl) itemSize = kFontItemSize;
  else if (low != 1 && low != 2) return 0;
  // The record's values are taken as a list of OptionItem nodes.
  NodeArray<OptionItem> items(static_cast<OptionItem*>(record->values));
  if (!items.ok) {
    out.failed = true;
    return 0;
  }
  DWORD following = 0;
  // Items are laid from last to first so each item's kNext can hold the offset of the item after
  // it; each item's nested data is reserved before the item itself.
  for (DWORD k = items.count; k-- > 0;) {
    const OptionItem* it = items.nodes[k];
    const DWORD command = out.Text(it->command);
    DWORD pageValues = 0, papers = 0, trueTypes = 0, devices = 0;
    if (type == kTypePickPage) {
      NodeArray<PageValueRecord> values(it->pageValues);
      if (!values.ok) out.failed = true;
      DWORD next = 0;
      // Page values are also laid from the back, giving a forward chain through kNext whose head
      // is the list's first value.
      for (DWORD v = values.count; v-- > 0;) {
        const PageValueRecord* pv = values.nodes[v];
        const DWORD at = out.Take(kPageValueSize);
        out.U32(at + pv::kNext, next);
        out.U16(at + pv::kFirstKey, pv->firstKey);
        out.U16(at + pv::kSecondKey, pv->secondKey);
        out.U16(at + pv::kConditionItem, pv->conditionItem);
        out.U16(at + pv::kConditionValue, pv->conditionValue);
        for (int n = 0; n < 6; ++n) out.U32(at + pv::kNumbers + 4 * n, static_cast<DWORD>(pv->numbers[n]));
        next = at;
      }
      pageValues = next;
    } else if (type == kTypePickSlot && it->paperCount && it->papers) {
      if (it->paperCount > 0x7FFFFFFF / 2) out.failed = true;
      papers = out.Take(it->paperCount * 2);
      for (DWORD p = 0; p < it->paperCount; ++p) out.U16(papers + 2 * p, it->papers[p]);
    } else if (type == kTypeFontTbl && it->pairCount) {
      if (it->pairCount > 0x7FFFFFFF / 4) out.failed = true;
      // Side 0 is the TrueType names and side 1 the device names; for each, all texts come first,
      // then an array of their offsets.
      for (int side = 0; side < 2; ++side) {
        char** names = side == 0 ? it->trueTypeNames : it->deviceFontNames;
        // The texts first, then the array that names them.
        DWORD* offsets = nullptr;
        // The scratch array of text offsets is needed only when copying; while counting only the
        // space is reserved.
        if (!out.Counting()) {
          offsets = static_cast<DWORD*>(AllocMem(it->pairCount * 4));
          if (!offsets) out.failed = true;
        }
        for (DWORD p = 0; p < it->pairCount && !out.failed; ++p) {
          // A null names array gives a zero offset for every pair.
          const DWORD t = out.Text(names ? names[p] : nullptr);
          if (offsets) offsets[p] = t;
        }
        const DWORD array = out.Take(it->pairCount * 4);
        for (DWORD p = 0; p < it->pairCount && offsets; ++p) out.U32(array + 4 * p, offsets[p]);
        FreeMem(offsets);
        (side == 0 ? trueTypes : devices) = array;
      }
    }
    // The item is reserved after its command text and nested data, so its offsets point backwards
    // in the block.
    const DWORD at = out.Take(itemSize);
    out.U32(at + item::kNext, following);
    out.U16(at + item::kValueId, it->valueId);
    out.U32(at + item::kCommand, command);
    if (type == kTypePickPage) {
      out.U32(at + item::kFirstSize, static_cast<DWORD>(it->firstSize));
      out.U32(at + item::kSecondSize, static_cast<DWORD>(it->secondSize));
      out.U32(at + item::kPageValues, pageValues);
    } else if (type == kTypePickSlot) {
      // The count is written only when the papers array took space.
      out.U32(at + item::kPaperCount, papers ? it->paperCount : 0);
      out.U32(at + item::kPapers, papers);
    } else if (type == kTypeFontTbl) {
      out.U32(at + item::kPairCount, it->pairCount);
      out.U32(at + item::kTrueTypeNames, trueTypes);
      out.U32(at + item::kDeviceNames, devices);
    }
    following = at;
  }
  // The offset of the list's first item, or 0 when it has none.
  return following;
}

// The values of a record by type (share key 0).
DWORD LayValues(Layout& out, const OptionRecord* record) {
  // A record without values gets offset 0 whatever its form.
  if (!record->values) return 0;
  switch (record->form) {
    case ValueForm::Items:
      return LayItems(out, record);
    // Both command texts are laid before the structure that points to them.
    case ValueForm::Boolean: {
      const auto* b = static_cast<const BooleanValues*>(record->values);
      const DWORD t = out.Text(b->trueCommand);
      const DWORD f = out.Text(b->falseCommand);
      const DWORD at = out.Take(kBooleanValuesSize);
      out.U32(at + boolvals::kDefault, b->defaultValue);
      out.U32(at + boolvals::kTrueCommand, t);
      out.U32(at + boolvals::kFalseCommand, f);
      return at;
    }
    case ValueForm::Numeric: {
      const auto* n = static_cast<const NumericValues*>(record->values);
      const DWORD at = out.Take(kNumericValuesSize);
      // The parse's leading and number1, number5 to number8 go to 16-bit fields; number2 to
      // number4 go to the 32-bit default, minimum and maximum.
      out.U16(at + numvals::kUnitLabel, n->leading);
      out.U16(at + numvals::kTextLimit, n->number1);
      out.U16(at + numvals::kScale, n->number5);
      out.U16(at + numvals::kPageStep, n->number6);
      out.U16(at + numvals::kMultiplier, n->number7);
      out.U16(at + numvals::kDivisor, n->number8);
      out.U32(at + numvals::kDefault, static_cast<DWORD>(n->number2));
      out.U32(at + numvals::kMinimum, static_cast<DWORD>(n->number3));
      out.U32(at + numvals::kMaximum, static_cast<DWORD>(n->number4));
      return at;
    }
    case ValueForm::String: {
      const auto* s = static_cast<const StringValues*>(record->values);
      const DWORD at = out.Take(kStringValuesSize);
      out.U16(at + strvals::kDefault, s->defaultValueId);
      out.U16(at + strvals::kTextLimit, s->textLimit);
      out.U16(at + strvals::kInputKinds, s->kinds);
      out.U16(at + strvals::kDisplay, s->display);
      return at;
    }
    // None, and any form not listed, yields 0.
    case ValueForm::None:
      break;
  }
  return 0;
}

// The key under which a shared record finds the record whose values it uses.
WORD ShareKeyOf(const OptionRecord* r) { return (r->type & kTypeIdentity) ? r->shareKey : r->itemId; }

[[nodiscard]] bool LayOptionSection(Layout& out, const ModelParse* parse, const DWORD* rowOffsets, DWORD rows, BYTE* header) {
  // The option records are the list in header slot 0.
  NodeArray<OptionRecord> list(parse->header.slots[0]);
  if (!list.ok) return false;
  // Shared records to the front: each one outside the leading run of them goes to the very
  // front, in the order met.
  DWORD lead = 0;
  while (lead < list.count && list.nodes[lead]->shareKey != 0) ++lead;
  // Each shared record after the leading run moves to index 0, shifting the ones before it up by
  // one. Example: [A, B shared, C, D shared] gives [B, A, C, D] then [D, B, A, C].
  for (DWORD j = lead; j < list.count; ++j) {
    if (list.nodes[j]->shareKey == 0) continue;
    OptionRecord* moved = list.nodes[j];
    std::memmove(list.nodes + 1, list.nodes, j * sizeof(OptionRecord*));
    list.nodes[0] = moved;
  }
  // Remembered values per share key (at most one per record).
  struct Remembered {
    WORD key;
    DWORD values;
  };
  Remembered* remembered = nullptr;
  DWORD rememberedCount = 0;
  if (list.count && !out.Counting()) {
    // One entry per record is enough, since each record adds at most one; while counting the array
    // is not made and lookup always gives 0.
    remembered = static_cast<Remembered*>(AllocMem(list.count * static_cast<DWORD>(sizeof(Remembered))));
    if (!remembered) return false;
  }
  // True when some shared record's key equals this item id, so only values that some record will
  // look up are remembered.
  auto isKey = [&](WORD itemId) {
    for (DWORD k = 0; k < list.count; ++k) {
      const OptionRecord* r = list.nodes[k];
      if (r->shareKey != 0 && ShareKeyOf(r) == itemId) return true;
    }
    return false;
  };
  auto lookup = [&](WORD key) -> DWORD {
    for (DWORD k = 0; k < rememberedCount; ++k)
      if (remembered[k].key == key) return remembered[k].values;
    return 0;
  };
  // Clears header slots 1 onward before the loop fills them; slot 0 is written after the loop.
  if (header) std::memset(header + kHdrSlots + 4, 0, 4 * (kImageSlotCount - 1));

  DWORD following = 0;
  // Records are laid from last to first, so the shared records at the front come after every
  // non-shared one and lookup finds the values already laid.
  for (DWORD k = list.count; k-- > 0 && !out.failed;) {
    const OptionRecord* r = list.nodes[k];
    DWORD values = 0;
    if (r->shareKey == 0) {
      values = LayValues(out, r);
      if (remembered && values && isKey(r->itemId)) remembered[rememberedCount++] = {r->itemId, values};
    } else {
      // A shared record lays no values of its own and points at the remembered ones, or 0 when
      // none match.
      values = lookup(ShareKeyOf(r));
    }
    DWORD commands = 0;
    if (r->commands) {
      const DWORD c1 = out.Text(r->commands->command1);
      const DWORD c2 = out.Text(r->commands->command2);
      commands = out.Take(kCommandPairSize);
      out.U32(commands + cmdpair::kFirst, c1);
      out.U32(commands + cmdpair::kSecond, c2);
    }
    DWORD condition = 0;
    // The record gets the offset of the first Exclusive row whose feature item id equals its item
    // id; only when the rows were written.
    if (rowOffsets) {
      DWORD row = 0;
      for (const ConditionBlock* b = parse->exclusives.first; b && row < rows; b = b->next, ++row) {
        if (b->featureItemId == r->itemId) {
          condition = rowOffsets[row];
          break;
        }
      }
    }
    const DWORD at = out.Take(kOptionRecordSize);
    out.U32(at + opt::kNext, following);
    out.U16(at + opt::kItemId, r->itemId);
    out.U16(at + opt::kShareKey, r->shareKey);
    out.U16(at + opt::kFeatureId, r->featureId);
    out.U16(at + opt::kType, r->type);
    out.U16(at + opt::kDefault, r->defaultValue);
    out.U32(at + opt::kCommands, commands);
    out.U32(at + opt::kCondition, condition);
    out.U32(at + opt::kValues, values);
    if (header && !out.failed) {
      // A feature that maps to slot 0 gets no slot. A non-shared record always overwrites its slot
      // and a shared one only fills an empty slot; since the loop runs backwards, the earliest
      // non-shared record in list order ends up in the slot.
      if (const int slot = kImageSlotOfFeature(r->featureId)) {
        BYTE* p = header + kHdrSlots + 4 * slot;
        if (r->shareKey == 0 || LoadU32(p) == 0) StoreU32(p, at);
      }
    }
    following = at;
  }
  FreeMem(remembered);
  // Slot 0 gets the head of the record chain, the first record in the reordered list.
  if (header && !out.failed) StoreU32(header + kHdrSlots, following);
  return !out.failed;
}

DWORD LayCommandBlock(Layout& out, const ModelParse* parse, const RuleOffsets& r, const DWORD* stringOffsets,
                      const CommandBlock* block, int depth);

// Nodes are laid from last to first, each pointing to the one after it; group and command nodes
// take 12 bytes, string nodes 16 and any other kind 8.
DWORD LayNodes(Layout& out, const ModelParse* parse, const RuleOffsets& r, const DWORD* stringOffsets,
               CommandNode* first, int depth) {
  NodeArray<CommandNode> nodes(first);
  if (!nodes.ok) {
    out.failed = true;
    return 0;
  }
  DWORD following = 0;
  for (DWORD k = nodes.count; k-- > 0 && !out.failed;) {
    const CommandNode* n = nodes.nodes[k];
    DWORD at = 0;
    switch (n->kind) {
      case kNodeGroupType:
        at = out.Take(12);
        out.U16(at + cmd::kNodeFeatureItemId, n->featureItemId);
        out.U16(at + cmd::kNodeNumber, n->number);
        break;
      case kNodeStringType: {
        at = out.Take(16);
        DWORD i = 0, text = 0, length = n->stringNumber;
        // The first command string with the node's number supplies the text offset and its length
        // including the NUL; while counting stringOffsets is null, so text stays 0.
        for (const CommandStringEntry* e = parse->commandStrings.first; e; e = e->next, ++i) {
          if (e->number == n->stringNumber) {
            text = stringOffsets ? stringOffsets[i] : 0;
            length = e->text ? static_cast<DWORD>(std::strlen(e->text) + 1) : 0;
            break;
          }
        }
        out.U32(at + cmd::kNodeTextLength, length);
        out.U32(at + cmd::kNodeText, text);
        break;
      }
      case kNodeCommand: {
        // A nested block is laid before the node that refers to it, with depth raised by one.
        const DWORD nested = LayCommandBlock(out, parse, r, stringOffsets, n->block, depth + 1);
        at = out.Take(12);
        out.U32(at + cmd::kNodeBlock, nested);
        break;
      }
      default:
        at = out.Take(8);
        break;
    }
    out.U32(at + cmd::kNodeNext, following);
    out.U16(at + cmd::kNodeKind, n->kind);
    following = at;
  }
  return following;
}

DWORD LayCommandBlock(Layout& out, const ModelParse* parse, const RuleOffsets& r, const DWORD* stringOffsets,
                      const CommandBlock* block, int depth) {
  if (!block) return 0;
  // Depth rises by one for each nested command node; past twice kMaxCommandNesting the layout
  // fails instead of recursing further.
  if (depth > 2 * kMaxCommandNesting) {
    out.failed = true;
    return 0;
  }
  // Both node lists are laid before the block header that points to them.
  const DWORD first = LayNodes(out, parse, r, stringOffsets, block->first, depth);
  const DWORD second = LayNodes(out, parse, r, stringOffsets, block->second, depth);
  const DWORD at = out.Take(kCommandBlockSize);
  out.U32(at + cmd::kBlockJudge, JudgeProgram(r, block->judge));
  out.U32(at + cmd::kBlockFirst, first);
  out.U32(at + cmd::kBlockSecond, second);
  return at;
}

// For each non-null entry the name text is laid, then the entry; after that comes an array of
// count offsets to the entries. Null entries take no space.
void LayFontList(Layout& out, DWORD count, FontIdEntry* const* entries, DWORD* arrayOffset) {
  if (count == 0 || !entries) return;
  // This limit keeps count * 4 within 32 bits.
  if (count > 0x7FFFFFFF / 4) {
    out.failed = true;
    return;
  }
  DWORD* offsets = nullptr;
  if (!out.Counting()) {
    offsets = static_cast<DWORD*>(AllocMem(count * 4));
    if (!offsets) {
      out.failed = true;
      return;
    }
  }
  for (DWORD i = 0; i < count && !out.failed; ++i) {
    const FontIdEntry* e = entries[i];
    if (!e) continue;
    const DWORD name = out.Text(e->name);
    const DWORD at = out.Take(kFontIdEntrySize);
    out.U32(at + fontid::kId, e->id);
    out.U32(at + fontid::kName, name);
    if (offsets) offsets[i] = at;
  }
  // The array always takes count slots, even when entries were null.
  const DWORD array = out.Take(count * 4);
  for (DWORD i = 0; i < count && offsets; ++i) out.U32(array + 4 * i, offsets[i]);
  FreeMem(offsets);
  *arrayOffset = array;
}

[[nodiscard]] bool LayCommandSection(Layout& out, const ModelParse* parse, const RuleOffsets& r, BYTE* header) {
  // Command strings are laid first in list order, so index i in stringOffsets matches the index
  // LayNodes counts while searching the same list.
  NodeArray<CommandStringEntry> strings(parse->commandStrings.first);
  if (!strings.ok) return false;
  DWORD* stringOffsets = nullptr;
  if (strings.count && !out.Counting()) {
    stringOffsets = static_cast<DWORD*>(AllocMem(strings.count * 4));
    if (!stringOffsets) return false;
  }
  for (DWORD i = 0; i < strings.count; ++i) {
    const DWORD at = out.Text(strings.nodes[i]->text);
    if (stringOffsets) stringOffsets[i] = at;
  }
  const ParsedHeader& h = parse->header;
  const DWORD ui = out.Wide(h.uiResDllName);
  const DWORD exc = out.Wide(h.excDepDllName);
  DWORD groups[kGroupCount] = {};
  // Each command group's block is laid in turn; an absent group gives 0.
  for (int g = 0; g < kGroupCount; ++g) groups[g] = LayCommandBlock(out, parse, r, stringOffsets, h.groups[g], 0);
  DWORD deviceFonts = 0, cartridges = 0;
  LayFontList(out, h.deviceFontCount, h.deviceFonts, &deviceFonts);
  LayFontList(out, h.fontCartridgeCount, h.fontCartridges, &cartridges);
  FreeMem(stringOffsets);
  // Header fields are written only in the copy pass and only when nothing failed.
  if (header && !out.failed) {
    StoreU32(header + kHdrUIResDLLName, ui);
    StoreU32(header + kHdrExcDepDLLName, exc);
    for (int g = 0; g < kGroupCount; ++g) StoreU32(header + kHdrCommandGroups + 4 * g, groups[g]);
    // A count is stored only when its list took space, so an empty list gives count 0 and offset
    // 0.
    StoreU32(header + kHdrDeviceFontCount, deviceFonts ? h.deviceFontCount : 0);
    StoreU32(header + kHdrDeviceFonts, deviceFonts);
    StoreU32(header + kHdrFontCartridgeCount, cartridges ? h.fontCartridgeCount : 0);
    StoreU32(header + kHdrFontCartridges, cartridges);
  }
  return !out.failed;
}

// Both passes. Counting: block null, result in *size. Copying: block of *size bytes.
[[nodiscard]] bool LayOut(BYTE* block, DWORD* size, const ModelParse* parse) {
  Layout out;
  out.base = block;
  // While counting the size is unused; Take's bounds test applies only to a block.
  out.size = block ? *size : 0;
  RuleOffsets r{parse};
  const DWORD rows = CountRows(parse);
  DWORD* rowOffsets = nullptr;
  bool ok = true;
  // Row offsets are needed only when copying, because only then do options store them.
  if (rows && block) {
    rowOffsets = static_cast<DWORD*>(AllocMem(rows * 4));
    ok = rowOffsets != nullptr;
  }
  DWORD conditionArray = 0;
  bool written = false;
  ok = ok && LayRuleSection(out, parse, r, rowOffsets, &conditionArray, &written);
  // Without any rule record the rows are not written, but their space is still counted (and
  // stays zero at the end of the block).
  const DWORD unwritten = written ? 0 : rows * kConditionBlockSize;
  // The block doubles as the header pointer, so header fields are set only in the copy pass.
  ok = ok && LayOptionSection(out, parse, written ? rowOffsets : nullptr, rows, block);
  ok = ok && LayCommandSection(out, parse, r, block);
  FreeMem(rowOffsets);
  // Scratch arrays are freed in both passes; while counting they are all null.
  FreeMem(r.judgePrograms);
  for (DWORD* l : r.lists) FreeMem(l);
  if (!ok || out.failed) return false;
  // Adding the unwritten rows must not wrap past 32 bits.
  if (unwritten > kNoSpace - out.pos) return false;
  if (!block) {
    *size = out.pos + unwritten;
    return true;
  }
  // The 16 version units are copied and the last one, at byte 30, is forced to zero so the text is
  // terminated.
  for (int i = 0; i < 16; ++i) StoreU16(block + kHdrFileVersion + 2 * i, parse->header.fileVersion[i]);
  StoreU16(block + kHdrFileVersion + 30, 0);
  StoreU32(block + kHdrTotalSize, *size);
  StoreU32(block + kHdrConditionBlocks, written ? conditionArray : 0);
  // The copy succeeds only if it filled exactly the given size, which holds when the size came
  // from the counting pass over the same parse.
  return out.pos + unwritten == *size;
}

}  // namespace

// Runs the counting pass; any failure gives 0.
DWORD ComputeModelImageSize(const ModelParse* parse) {
  if (!parse) return 0;
  DWORD size = 0;
  return LayOut(nullptr, &size, parse) ? size : 0;
}

bool LayOutModelImage(BYTE* block, DWORD size, const ModelParse* parse) {
  // The block must at least hold the header that LayOut writes directly.
  if (!block || !parse || size < kModelHeaderSize) return false;
  return LayOut(block, &size, parse);
}

// Counts, allocates with the two DLL names, lays out and finishes; a zero size or a failed layout
// gives null, and the block is freed on failure.
ModelImage* CopyModelImage(ModelParse* parse) {
  if (!parse) return nullptr;
  ModelImage* image = nullptr;
  const DWORD size = ComputeModelImageSize(parse);
  if (size) {
    const ParsedHeader& h = parse->header;
    BYTE* block = AllocateModelImage(size, h.uiResDllName, h.excDepDllName);
    if (block && LayOutModelImage(block, size, parse)) {
      image = FinishModelImage(block);
    } else {
      FreeMem(block);
    }
  }
  // The parse is freed on every path, including a zero size.
  FreeModelParse(parse);
  return image;
}

ModelImage* BuildModelImage(DriverContext* context, const WCHAR* dataFilePath, bool mayWrite) {
  if (!dataFilePath) return nullptr;
  // The data file as it was before it was read: the cache written tells it.
  WIN32_FILE_ATTRIBUTE_DATA source{};
  // The file's attributes are read before parsing; the cache is written only when this succeeded.
  const bool stamped = GetFileAttributesExW(dataFilePath, GetFileExInfoStandard, &source) != FALSE;
  ModelParse* parse = ParseModelDescription(dataFilePath);
  if (!parse) return nullptr;
  ModelImage* image = CopyModelImage(parse);
  if (image && mayWrite) {
    // The context's product record is used when there is one, otherwise GetProductRecord.
    const ProductRecord* product = context && context->product ? context->product : GetProductRecord();
    const WCHAR* version = GetProductString(product->driverVersionString);
    WCHAR imageVersion[16];
    // The first 16 UTF-16 units of the image bytes, with unit 15 forced to zero, are compared with
    // the driver version ignoring case.
    for (int i = 0; i < 16; ++i) imageVersion[i] = LoadU16(ImageBytes(image) + 2 * i);
    imageVersion[15] = 0;
    if (stamped && version && lstrcmpiW(imageVersion, version) == 0) WriteModelCacheFileFor(image, dataFilePath, source);
  }
  return image;
}
