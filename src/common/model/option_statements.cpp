// Option statements and the records they build.
#include "model/option_statements.h"

#include <cstring>
#include <iterator>

#include "base/dropped_answer.h"
#include "model/model_names.h"
#include "model/value_scanners.h"

namespace {

// A keyword and the value it stands for, used in the three tables below.
struct WordValue {
  const char* word;
  WORD value;
};

constexpr WordValue kTypeWords[] = {
    {"PickOne", kTypePickOne},   {"PickMany", kTypePickMany}, {"Boolean", kTypeBoolean},
    {"Numeric", kTypeNumeric},   {"String", kTypeString},     {"PickPage", kTypePickPage},
    {"PickSlot", kTypePickSlot}, {"FontTbl", kTypeFontTbl},   {"Identity", kTypeIdentity},
    {"TypeUnknown", kTypeUnknown},
};

constexpr WordValue kKindWords[] = {
    {"MultiByte", 0x01}, {"ASCII", 0x02}, {"Numeric", 0x04}, {"Capital", 0x08}, {"Small", 0x10},
};

constexpr WordValue kDisplayWords[] = {{"Password", 0x100}, {"ShowCapital", 0x200}, {"ShowSmall", 0x400}};

// This is a linear, case-sensitive search for an exact match. A null word never matches, and
// *value is left untouched on a miss, so callers set their default first.
template <std::size_t N>
[[nodiscard]] bool FindWord(const WordValue (&table)[N], const char* word, WORD* value) {
  for (const WordValue& w : table) {
    if (word && std::strcmp(w.word, word) == 0) {
      *value = w.value;
      return true;
    }
  }
  return false;
}

// Only the exact word "True" gives 1; a null word, "False" or any other word gives 0.
DWORD BooleanWord(const char* word) { return word && std::strcmp(word, "True") == 0 ? 1 : 0; }

[[nodiscard]] bool ValueIdOf(const char* name, WORD* id) { return name && FindValueIdByName(name, id); }

// The open option found by item id alone (option lines, values statements) or by item id
// and share key (CloseUI, default line, OptionCommand).
OptionRecord* OpenByItem(ModelParse* parse) { return parse->openName ? parse->openFirst : nullptr; }
// Both helpers return null while no option block is open, because openName is cleared by
// HandleCloseUI.
OptionRecord* OpenExact(ModelParse* parse) { return parse->openName ? parse->openExact : nullptr; }

enum class Acquire { Ok, Mismatch, NoMemory };

// The option's value record of the given form, made when there is none. A record whose type
// keeps another form, or whose values hold another form, is never written with this one.
template <typename T>
Acquire AcquireValues(ModelParse* parse, OptionRecord* r, ValueForm form, T** out) {
  // For example, asking a PickOne option for Boolean values gives Mismatch. An existing record of
  // the right form is reused, so later statements write into the same record. NoMemory leaves r
  // unchanged.
  if (TypeForm(r->type) != form || (r->values && r->form != form)) return Acquire::Mismatch;
  if (!r->values) {
    T* v = ParseNew<T>(parse);
    if (!v) return Acquire::NoMemory;
    r->values = v;
    r->form = form;
  }
  *out = static_cast<T*>(r->values);
  return Acquire::Ok;
}

OptionItem* FindItem(OptionRecord* r, WORD valueId) {
  // A null record, or values that are not an item list, gives null.
  if (!r || r->form != ValueForm::Items) return nullptr;
  for (auto* item = static_cast<OptionItem*>(r->values); item; item = item->next) {
    if (item->valueId == valueId) return item;
  }
  return nullptr;
}

// The item of the open option named by option word 1, or null.
OptionItem* ItemOfOptionWord(ModelParse* parse, Statement* s) {
  // The item is looked up in openFirst's list, which is shared by all variants of the option.
  WORD id = 0;
  if (!s->option1.length || !ValueIdOf(s->option1.bytes, &id)) return nullptr;
  return FindItem(OpenByItem(parse), id);
}

enum class AddResult { Added, Dropped, TooMany };

// Appends an item unless one of the list already has its value id.
AddResult AddItem(ModelParse* parse, OptionRecord* r, WORD valueId, char* command) {
  // One walk both looks for a duplicate and finds the tail while counting. The duplicate test
  // comes first, so a duplicate in a full list gives Dropped rather than TooMany.
  OptionItem* last = nullptr;
  DWORD count = 0;
  for (auto* item = static_cast<OptionItem*>(r->values); item; item = item->next) {
    if (item->valueId == valueId) return AddResult::Dropped;
    last = item;
    ++count;
  }
  if (count >= kMaxItemsPerOption) return AddResult::TooMany;
  auto* item = ParseNew<OptionItem>(parse);
  if (!item) return AddResult::Dropped;  // memory is short: the item is left out
  item->valueId = valueId;
  item->command = command;
  if (last) {
    last->next = item;
  } else {
    // The first item also sets the record's form to Items.
    r->values = item;
    r->form = ValueForm::Items;
  }
  return AddResult::Added;
}

// Moves past the list's '{' after its IDList word; false when the value has neither.
[[nodiscard]] bool EnterIdList(TextBuffer& value) {
  BYTE term = 0;
  // term is the byte that ended the word. When "IDList" is followed directly by '{', that brace is
  // consumed with the word; otherwise the '{' is searched for further on.
  const char* word = NextWord(value, &term);
  if (!word || std::strcmp(word, "IDList") != 0) return false;
  return term == '{' || SkipPastChar(value, '{');
}

// After an entry's last string: true when the entry's '}' follows (it is consumed).
[[nodiscard]] bool CloseEntry(TextBuffer& value) {
  SkipBlanksIn(value, true);
  // When no '}' follows, only the blanks have been skipped.
  if (PeekByte(value) != '}') return false;
  ++value.position;
  return true;
}

// Reads the numbers of a quoted list into out[0..max); stops at the end of the text or at
// the closing double quote. False when a number does not fit.
[[nodiscard]] bool ReadNumberList(TextBuffer& value, std::int32_t* out, int max, int* count) {
  *count = 0;
  // A failed number returns false, and count keeps the numbers read so far. Running out of numbers
  // stops without an error. For example, with max 2 and the text `3 4 5"`, only 3 and 4 are read.
  while (*count < max) {
    std::int32_t n = 0;
    BYTE term = 0;
    bool found = false;
    if (!NextNumber(value, &n, &term, &found)) return false;
    if (!found) break;
    out[(*count)++] = n;
    if (term == '"' || term == 0) break;
    if (!IsBlank(term) && !IsLineEnd(term)) ++value.position;  // a separator such as ','
  }
  return true;
}

}  // namespace

WORD OptionTypeWord(const char* word) {
  WORD type = kTypePickOne;
  // A null or unknown word gives PickOne.
  DropAnswer(FindWord(kTypeWords, word, &type), "a word the table does not know keeps the default set before the look-up");
  return type;
}

ValueForm TypeForm(WORD type) {
  const WORD t = type & kTypeMask;
  // The order of the tests matters: a type with both the PickOne and Numeric bits gives Items. A
  // type with none of the four bits after masking gives Boolean.
  if (t & (kTypePickOne | kTypePickMany)) return ValueForm::Items;
  if (t & kTypeNumeric) return ValueForm::Numeric;
  if (t & kTypeString) return ValueForm::String;
  return ValueForm::Boolean;
}

int HandleOpenUI(ModelParse* parse, Statement* s) {
  // A block may not open while another is open, and the option word must be '*' followed by at
  // least one character.
  if (parse->openName || s->option1.length < 2 || s->option1.bytes[0] != '*') return 0;
  const char* name = s->option1.bytes + 1;
  const ControlNameEntry* feature = FindFeatureByName(name);
  if (!feature) return 0;

  OptionRecord* firstSame = nullptr;
  // The earliest record with this feature's item id. It is searched for before the new record is
  // appended, so the new record cannot find itself.
  for (OptionRecord* r = parse->header.slots[0]; r && !firstSame; r = r->next) {
    if (r->itemId == feature->itemId) firstSame = r;
  }

  OptionRecord* record = ParseNew<OptionRecord>(parse);
  // The copied name leaves out the leading '*'.
  char* openName = ParseCopyText(parse, name, s->option1.length - 1);
  if (!record || !openName) return 0;

  // A key is used only when the item already has a record. A key without an earlier record makes a
  // base record, and the key is ignored.
  if (s->option2.length && firstSame) {
    std::int32_t key = 0;
    BYTE term = 0;
    // The position is reset so the key is read from the start of option word 2.
    s->option2.position = 0;
    if (!NextNumber(s->option2, &key, &term)) return 0;
    *record = *firstSame;  // the variant shares the item list and commands by pointer
    // The key is truncated to 16 bits.
    record->shareKey = static_cast<WORD>(key);
    // The copy carried firstSame's link, so it is cleared before the record is appended at the
    // tail.
    record->next = nullptr;
  } else {
    record->itemId = feature->itemId;
    record->featureId = feature->fieldId;
    TextBuffer& v = s->value;
    v.position = 0;
    BYTE term = 0;
    const char* first = NextWord(v, &term);
    // The first word sets the type. A second word after '|' is ORed in, so "Boolean | TypeUnknown"
    // gives kTypeBoolean | kTypeUnknown.
    const WORD type = OptionTypeWord(first);
    record->type = type;
    // An Identity option named after another feature takes that feature's item id as its share
    // key. It also takes the first such record's type bits, default and form, and shares its
    // values by pointer.
    if (type == kTypeIdentity) {
      SkipBlanksIn(v, false);
      if (PeekByte(v) == '*') {
        const ControlNameEntry* shared = FindFeatureByName(NextWord(v, &term));
        if (shared) {
          record->shareKey = shared->itemId;
          for (OptionRecord* r = parse->header.slots[0]; r; r = r->next) {
            if (r->itemId == shared->itemId) {
              record->type |= r->type;
              record->defaultValue = r->defaultValue;
              record->values = r->values;
              record->form = r->form;
              break;
            }
          }
        }
      }
    } else if (first && (term == '|' || (term != 0 && SkipPastChar(v, '|')))) {
      if (const char* second = NextWord(v, &term)) record->type |= OptionTypeWord(second);
    }
    // Only base records fill a feature's header slot; variants never do.
    if (const int slot = FeatureSlot(record->featureId)) parse->header.slots[slot] = record;
  }

  OptionRecord* exact = nullptr;
  for (OptionRecord* r = parse->header.slots[0]; r && !exact; r = r->next) {
    // The option is refused when a record with the same item id and share key already exists. For
    // example, a second block without a key matches the first base record, whose share key is 0.
    if (r->itemId == record->itemId && r->shareKey == record->shareKey) exact = r;
  }
  // A second block of one option (or of one variant of it) refuses the whole description:
  // its lines would be mixed into the first block's values.
  if (exact) {
    parse->refused = true;
    parse->refusedBecause = "the option is opened a second time";
    return 0;
  }
  parse->openName = openName;
  parse->openItemId = record->itemId;
  parse->openShareKey = record->shareKey;
  // Lines that fill items and values go to openFirst, the shared list, while the default, the
  // commands and the close go to openExact. At this point exact is always null, so openExact is
  // the new record.
  parse->openFirst = firstSame ? firstSame : record;
  parse->openExact = exact ? exact : record;
  // The new record goes to the list tail, or it becomes the head in slot 0 when the list is empty.
  if (parse->lastOption) parse->lastOption->next = record;
  else parse->header.slots[0] = record;
  parse->lastOption = record;
  return 1;
}

int HandleCloseUI(ModelParse* parse, Statement*) {
  // For PickOne, the default read as a value id is turned into the index of the first item with
  // that id. For example, items with ids 7, 9 and 12 and a default of 9 give index 1.
  if (OptionRecord* r = OpenExact(parse); r && (r->type & kTypePickOne)) {
    WORD index = 0;
    WORD count = 0;
    bool found = false;
    if (r->form == ValueForm::Items) {
      for (auto* item = static_cast<OptionItem*>(r->values); item; item = item->next, ++count) {
        if (!found && item->valueId == r->defaultValue) {
          index = count;
          found = true;
        }
      }
    }
    if (found) r->defaultValue = index;
    else if (r->shareKey == 0 || r->defaultValue >= count) r->defaultValue = 0;
  }
  parse->openName = nullptr;
  parse->openItemId = 0;
  parse->openShareKey = 0;
  parse->openFirst = parse->openExact = nullptr;
  // All open-block state is cleared, so the next OpenUI may start a new block.
  parse->rememberedKeyword = 0;
  return 1;
}

int HandleDefaultLine(ModelParse* parse, Statement* s) {
  OptionRecord* r = OpenExact(parse);
  // With no open block, the line is skipped but parsing goes on.
  if (!r) return 1;
  // The value is cut at its first blank.
  char* value = s->value.bytes;
  for (char* p = value; *p; ++p) {
    if (IsBlank(static_cast<BYTE>(*p))) {
      *p = 0;
      break;
    }
  }
  const WORD type = r->type & kTypeMask;
  WORD id = 0;
  if (type & kTypePickOne) {
    // The value id is stored as it is, and CloseUI later turns it into an index. An unknown name
    // leaves the earlier default in place.
    if (ValueIdOf(value, &id)) r->defaultValue = id;
  } else if (TypeForm(type) == ValueForm::Boolean && (type & kTypeBoolean)) {
    BooleanValues* b = nullptr;
    const Acquire a = AcquireValues(parse, r, ValueForm::Boolean, &b);
    if (a == Acquire::Mismatch) return 0;
    if (a == Acquire::Ok) b->defaultValue = BooleanWord(value);
  } else if (TypeForm(type) == ValueForm::String) {
    if (!ValueIdOf(value, &id)) return 1;
    StringValues* sv = nullptr;
    const Acquire a = AcquireValues(parse, r, ValueForm::String, &sv);
    if (a == Acquire::Mismatch) return 0;
    if (a == Acquire::Ok) sv->defaultValueId = id;
  }
  return 1;
}

namespace {

// The IDList form of an option line: bare value names and {name "command"} pairs.
int ReadOptionIdList(ModelParse* parse, OptionRecord* r, TextBuffer& v) {
  // Most malformed input ends the list quietly with 1, and only an item list that overflows
  // returns 0.
  if (!EnterIdList(v)) return 1;
  for (;;) {
    BYTE term = 0;
    char* word = NextWord(v, &term);
    if (!word) return 1;
    // An empty word means a terminator came straight away: '}' ends the list, '{' opens a braced
    // entry, and any other byte is passed over.
    if (!word[0]) {
      if (term == '}') return 1;
      if (term != '{') continue;
      // A braced entry: a value name and its command.
      char* name = NextWord(v, &term);
      WORD id = 0;
      if (!name || !ValueIdOf(name, &id)) return 1;
      if (term == '"') v.bytes[--v.position] = '"';  // the quote ended the name: put it back
      char* command = nullptr;
      // When '}' ended the name, the entry has no command.
      if (term != '}') command = NextQuotedStringHere(parse, v, nullptr, nullptr);
      // A duplicate value id is dropped quietly; only TooMany stops the parse.
      if (AddItem(parse, r, id, command) == AddResult::TooMany) return 0;
      if (term == '}') continue;
      if (!CloseEntry(v)) return 1;
      continue;
    }
    WORD id = 0;
    if (!ValueIdOf(word, &id)) return 1;
    if (AddItem(parse, r, id, nullptr) == AddResult::TooMany) return 0;
    if (term == '}') return 1;
  }
}

}  // namespace

int HandleOptionLine(ModelParse* parse, Statement* s) {
  // Items go to openFirst, so a variant's lines extend the list it shares with the first record.
  OptionRecord* r = OpenByItem(parse);
  if (!r) return 1;
  TextBuffer& v = s->value;
  v.position = 0;
  const ValueForm form = TypeForm(r->type);
  if (!s->option1.length) {
    // Items for a Boolean, Numeric or String option would land in its value record.
    if (form != ValueForm::Items) return 0;
    // This is the IDList form, used when there is no option word.
    return ReadOptionIdList(parse, r, v);
  }
  if (form == ValueForm::Items) {
    WORD id = 0;
    if (!ValueIdOf(s->option1.bytes, &id)) return 1;
    char* command = v.length ? NextQuotedString(parse, v, nullptr, nullptr) : nullptr;
    return AddItem(parse, r, id, command) == AddResult::TooMany ? 0 : 1;
  }
  // A command line for True or False; a Numeric or String option keeps no commands there.
  BooleanValues* b = nullptr;
  const Acquire a = AcquireValues(parse, r, ValueForm::Boolean, &b);
  // A Numeric or String option refuses a command line by returning 0.
  if (a == Acquire::Mismatch) return 0;
  if (a == Acquire::Ok && v.length) {
    char* command = NextQuotedString(parse, v, nullptr, nullptr);
    // Any option word other than exactly "True" sets the False command.
    if (std::strcmp(s->option1.bytes, "True") == 0) b->trueCommand = command;
    else b->falseCommand = command;
  }
  return 1;
}

int HandleNumericValue(ModelParse* parse, Statement* s) {
  OptionRecord* r = OpenByItem(parse);
  TextBuffer& v = s->value;
  if (!r || !v.length) return 1;
  v.position = 0;
  NumericValues read{};
  // An optional leading number comes before the quoted list.
  if (PeekByte(v) != '"') {
    std::int32_t n = 0;
    BYTE term = 0;
    if (!NextNumber(v, &n, &term)) return 0;
    read.leading = static_cast<WORD>(n);
  }
  std::int32_t numbers[8] = {};
  int count = 0;
  // Without a quote there is no list, and all eight numbers stay zero but are still stored.
  if (SkipPastChar(v, '"') && !ReadNumberList(v, numbers, 8, &count)) return 0;
  read.number1 = static_cast<WORD>(numbers[0]);
  // number1 and number5 to number8 are narrowed to 16 bits, while number2 to number4 keep all 32.
  read.number2 = numbers[1];
  read.number3 = numbers[2];
  read.number4 = numbers[3];
  read.number5 = static_cast<WORD>(numbers[4]);
  read.number6 = static_cast<WORD>(numbers[5]);
  read.number7 = static_cast<WORD>(numbers[6]);
  read.number8 = static_cast<WORD>(numbers[7]);
  NumericValues* values = nullptr;
  const Acquire a = AcquireValues(parse, r, ValueForm::Numeric, &values);
  if (a == Acquire::Mismatch) return 0;
  // The whole record is replaced, so any field this statement does not read becomes zero, and a
  // second statement overwrites the first.
  if (a == Acquire::Ok) *values = read;
  return 1;
}

int HandleStringValue(ModelParse* parse, Statement* s) {
  OptionRecord* r = OpenByItem(parse);
  TextBuffer& v = s->value;
  if (!r || !v.length) return 1;
  v.position = 0;
  StringValues read{};
  std::int32_t limit = 0;
  BYTE term = 0;
  if (!NextNumber(v, &limit, &term)) return 0;
  // The limit is truncated to 16 bits.
  read.textLimit = static_cast<WORD>(limit);
  if (!AtTextEnd(v)) {
    const char* kinds = NextWord(v, &term);
    // Kinds default to 0x01 whenever more text follows the limit, even when no kinds word can be
    // read.
    read.kinds = 0x01;
    if (kinds) DropAnswer(FindWord(kKindWords, kinds, &read.kinds), "a word the table does not know keeps the default set before the look-up");
    // The '|' may follow the kinds word directly or after blanks.
    if (kinds && (term == '|' || (term != 0 && SkipPastChar(v, '|')))) {
      if (const char* display = NextWord(v, &term))
        DropAnswer(FindWord(kDisplayWords, display, &read.display), "a word the table does not know keeps the default set before the look-up");
    }
  }
  StringValues* values = nullptr;
  const Acquire a = AcquireValues(parse, r, ValueForm::String, &values);
  if (a == Acquire::Mismatch) return 0;
  if (a == Acquire::Ok) {
    // Only these three fields are copied, so a default value id set by a default line survives.
    values->textLimit = read.textLimit;
    values->kinds = read.kinds;
    values->display = read.display;
  }
  return 1;
}

int HandlePageValue(ModelParse* parse, Statement* s) {
  TextBuffer& v = s->value;
  // Unlike the other value statements, a missing option word or value refuses the parse.
  if (!s->option1.length || !v.length) return 0;
  OptionItem* item = ItemOfOptionWord(parse, s);
  if (!item) return 1;
  v.position = 0;
  PageValueRecord read{};
  BYTE term = 0;
  const char* key1 = NextWord(v, &term);
  if (!key1) return 1;
  WORD id = 0;
  if (ValueIdOf(key1, &id)) {
    read.firstKey = id;
  } else if (key1[0] && IsAllDigits(key1)) {
    std::int32_t n = 0;
    if (!ParseRuleNumber(key1, &n)) return 0;
    read.firstKey = static_cast<WORD>(n);
  }
  // A term of 0 means the text ended after the first key, leaving no second key.
  if (read.firstKey == 0 || term == 0) return 1;
  const char* key2 = NextWord(v, &term);
  if (!key2 || !ValueIdOf(key2, &read.secondKey)) return 1;
  // A double quote written directly after a word is consumed with it.
  bool inQuotes = term == '"';
  if (!inQuotes) {
    SkipBlanksIn(v, true);
    if (PeekByte(v) != '"') {
      // When no quote follows the keys, the next words name a condition feature and its value.
      const ControlNameEntry* feature = FindFeatureByName(NextWord(v, &term));
      if (!feature) return 1;
      read.conditionItem = feature->itemId;
      const char* value = term ? NextWord(v, &term) : nullptr;
      // A value name gives its id. Otherwise "True" gives 1 and any other word, or none, gives 0.
      read.conditionValue = ValueIdOf(value, &id) ? id : static_cast<WORD>(BooleanWord(value));
      inQuotes = term == '"';
    }
  }
  if (!inQuotes && !SkipPastChar(v, '"')) return 1;
  int count = 0;
  if (!ReadNumberList(v, read.numbers, 6, &count)) return 0;
  DWORD existing = 0;
  PageValueRecord** tail = &item->pageValues;
  while (*tail) {
    tail = &(*tail)->next;
    ++existing;
  }
  // A full page-value list refuses the parse, while a failed allocation only drops the line.
  if (existing >= kMaxPageValuesPerItem) return 0;
  auto* record = ParseNew<PageValueRecord>(parse);
  if (!record) return 1;
  *record = read;
  *tail = record;
  return 1;
}

int HandlePageMMValue(ModelParse* parse, Statement* s) {
  OptionItem* item = ItemOfOptionWord(parse, s);
  TextBuffer& v = s->value;
  if (!item || !v.length) return 1;
  v.position = 0;
  std::int32_t numbers[2] = {};
  int count = 0;
  // With no quote, reading restarts from the start of the value.
  if (!SkipPastChar(v, '"')) v.position = 0;
  if (!ReadNumberList(v, numbers, 2, &count)) return 0;
  // Only the sizes actually read are overwritten.
  if (count >= 1) item->firstSize = numbers[0];
  if (count >= 2) item->secondSize = numbers[1];
  return 1;
}

int HandleSlotPaper(ModelParse* parse, Statement* s) {
  OptionItem* item = ItemOfOptionWord(parse, s);
  TextBuffer& v = s->value;
  if (!item) return 1;
  v.position = 0;
  if (!SkipPastChar(v, '{')) return 1;
  WORD ids[kMaxListEntries];
  DWORD count = 0;
  for (;;) {
    BYTE term = 0;
    const char* word = NextWord(v, &term);
    // Reaching the end of the text also ends the list, even without a '}'.
    if (!word) break;
    if (word[0]) {
      WORD id = 0;
      // Nothing is stored, and any earlier paper list of the item is kept.
      if (!ValueIdOf(word, &id)) return 1;  // one unknown paper: no list at all
      if (count >= kMaxListEntries) return 0;
      ids[count++] = id;
    }
    if (term == '}') break;
  }
  WORD* papers = nullptr;
  if (count) {
    papers = static_cast<WORD*>(ParseAlloc(parse, count * sizeof(WORD)));
    if (!papers) return 1;
    std::memcpy(papers, ids, count * sizeof(WORD));
  }
  // An empty list replaces any earlier one with a count of 0 and null papers.
  item->paperCount = count;
  item->papers = papers;
  return 1;
}

int HandleOptionCommand(ModelParse* parse, Statement* s) {
  OptionRecord* r = OpenExact(parse);
  TextBuffer& v = s->value;
  if (!r) return 1;
  v.position = 0;
  if (!SkipPastChar(v, '{')) return 1;
  auto* pair = ParseNew<OptionCommandPair>(parse);
  if (!pair) return 1;
  pair->command1 = NextQuotedString(parse, v, nullptr, nullptr);
  // The second command only when another quoted string follows inside the braces.
  pair->command2 = NextQuotedStringHere(parse, v, nullptr, nullptr);
  // Each statement replaces the record's earlier command pair.
  r->commands = pair;
  return 1;
}

int HandleTTFS(ModelParse* parse, Statement* s) {
  OptionItem* item = ItemOfOptionWord(parse, s);
  TextBuffer& v = s->value;
  if (!item) return 1;
  v.position = 0;
  if (!EnterIdList(v)) return 1;
  // Count the braced entries up to the '}' that closes the list.
  DWORD count = 0;
  DWORD depth = 0;
  // This is a pre-count of the entries. Each '{' at depth 0 starts one, and a '}' at depth 0
  // closes the list. For example, `{"A" "B"} {"C" "D"}}` counts 2.
  for (DWORD p = v.position; p < v.length && v.bytes[p]; ++p) {
    if (v.bytes[p] == '{' && depth++ == 0) ++count;
    if (v.bytes[p] == '}' && depth-- == 0) break;
  }
  if (count > kMaxListEntries) return 0;
  // An empty list leaves the item unchanged.
  if (count == 0) return 1;
  auto** trueType = static_cast<char**>(ParseAlloc(parse, count * sizeof(char*)));
  auto** device = static_cast<char**>(ParseAlloc(parse, count * sizeof(char*)));
  if (!trueType || !device) return 1;
  DWORD stored = 0;
  // Filling stops at the first malformed entry, so stored can be below count, and pairCount
  // reports only the pairs filled.
  while (stored < count) {
    if (!SkipPastChar(v, '{')) break;
    char* tt = NextQuotedStringHere(parse, v, nullptr, nullptr);
    char* dev = tt ? NextQuotedStringHere(parse, v, nullptr, nullptr) : nullptr;
    if (!tt || !dev) break;
    trueType[stored] = tt;
    device[stored] = dev;
    ++stored;
    if (!CloseEntry(v)) break;
  }
  item->pairCount = stored;
  item->trueTypeNames = trueType;
  item->deviceFontNames = device;
  return 1;
}
