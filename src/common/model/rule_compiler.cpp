// The rule compiler: strictly left to right, no precedence, one pending operator, and a
// recursion for each parenthesised group. A '!' belongs to the operand that follows it, in
// any position: it waits with the pending operator and is applied to that operand first.
#include "model/rule_compiler.h"

#include <cstring>

#include "base/memory.h"
#include "model/model_names.h"
#include "model/value_scanners.h"

namespace {

// A run of these bytes forms one operator token, so "&&!" reaches TakeOperator as a single run for
// it to split.
[[nodiscard]] bool IsOperatorChar(BYTE c) { return c == '=' || c == '!' || c == '&' || c == '|' || c == '>' || c == '<'; }

// Past kMaxTokenLength the byte is still consumed but only tooLong is set. Each consumed byte is
// overwritten with a blank, so the text is used up as it is scanned.
void Take(TextBuffer& t, RuleToken* token) {
  const BYTE c = PeekByte(t);
  if (token->length < kMaxTokenLength) token->text[token->length++] = static_cast<char>(c);
  else token->tooLong = true;
  t.bytes[t.position++] = ' ';
}

}  // namespace

// A digit run counts as a number only when no keyword byte follows it. For "12ab" the scan falls
// through to the branches below, starting again at the first digit.
void ScanRuleToken(TextBuffer& t, RuleToken* token) {
  token->cls = kTokenOther;
  token->length = 0;
  token->tooLong = false;
  token->text[0] = 0;
  SkipBlanksIn(t, true);
  const BYTE c = PeekByte(t);
  if (c == 0) return;
  if (IsDigit(c)) {
    DWORD end = t.position;
    while (IsDigit(static_cast<BYTE>(end < t.length ? t.bytes[end] : 0))) ++end;
    const BYTE after = end < t.length ? static_cast<BYTE>(t.bytes[end]) : 0;
    if (!IsKeywordChar(after)) {
      while (t.position < end) Take(t, token);
      token->cls = kTokenNumber;
      token->text[token->length] = 0;
      return;
    }
  }
  if (IsKeywordChar(c)) {
    while (IsKeywordChar(PeekByte(t))) Take(t, token);
    token->cls = kTokenName;
  } else if (c == '(' || c == ')' || c == '{' || c == '}') {
    Take(t, token);
    token->cls = kTokenBracket;
  } else if (!IsOperatorChar(c)) {
    Take(t, token);
    token->cls = kTokenOther;
  } else {
    while (IsOperatorChar(PeekByte(t))) Take(t, token);
    token->cls = kTokenOperator;
  }
  token->text[token->length] = 0;
}

// Only an exact match counts: "=", "=>" or "&&!" give 0 here.
WORD RuleOperatorCode(const char* s) {
  static constexpr struct {
    const char* text;
    WORD code;
  } kOps[] = {{"==", kOpEqual},  {"!=", kOpNotEqual}, {"&&", kOpAnd},          {"||", kOpOr},       {"!", kOpNot},
              {">", kOpGreater}, {"<", kOpLess},      {">=", kOpGreaterEqual}, {"<=", kOpLessEqual}};
  for (const auto& op : kOps) {
    if (std::strcmp(op.text, s) == 0) return op.code;
  }
  return 0;
}

namespace {

struct WordBuffer {
  DWORD count;
  RuleWord words[kMaxRuleWords];
};

// A full buffer makes the append fail, and the whole compilation fails with it.
[[nodiscard]] bool Append(WordBuffer& b, WORD kind, WORD operand) {
  if (b.count >= kMaxRuleWords) return false;
  b.words[b.count++] = RuleWord{kind, operand};
  return true;
}

// The operators waiting for the next operand: a binary operator (0 for none) and the '!'s
// written after it, each applied to that operand before the binary operator.
struct Pending {
  WORD op = 0;
  DWORD nots = 0;
};

// In the postfix output, the '!'s go right after the operand, then the binary operator. For "a &&
// !b": a, then b, then NOT, then AND, giving a b ! &&.
[[nodiscard]] bool Flush(WordBuffer& b, Pending& pending) {
  for (; pending.nots; --pending.nots)
    if (!Append(b, kRuleOperator, kOpNot)) return false;
  const WORD op = pending.op;
  pending.op = 0;
  return !op || Append(b, kRuleOperator, op);
}

// An operator run into what waits: a whole operator, or an operator (or nothing) followed
// by '!'s ("&&!", "!!"), each '!' waiting for the operand that follows. A '!' joins what
// waits; any other operator first flushes it. An unknown run leaves nothing waiting.
[[nodiscard]] bool TakeOperator(WordBuffer& b, Pending& pending, const RuleToken& token) {
  // A cut token is dropped: whatever waits is emitted and nothing new waits.
  if (token.tooLong) return Flush(b, pending);
  DWORD length = token.length;
  DWORD nots = 0;
  WORD code = RuleOperatorCode(token.text);
  // Trailing '!'s are peeled off and counted, and the rest is looked up. For "&&!": head "&&" with
  // nots 1. For "!!": an empty head with nots 2.
  if (code == 0) {
    while (length > 0 && token.text[length - 1] == '!') --length, ++nots;
    char head[kMaxTokenLength + 1];
    std::memcpy(head, token.text, length);
    head[length] = 0;
    code = length ? RuleOperatorCode(head) : 0;
    // A head that is not an operator, as in "=!", turns the whole run into an unknown one: code 0
    // and nots 0, so the flush below runs and nothing is left waiting.
    if (length && !code) nots = 0;  // not an operator followed by '!'s
  }
  // A lone "!" is no binary operator. It only adds to the waiting '!'s and flushes nothing, so "a
  // && ! b" keeps the AND waiting.
  if (code == kOpNot) {
    code = 0;
    ++nots;
  }
  // A binary operator ends what waited: an operator or '!' without its operand.
  if ((code || (nots == 0)) && !Flush(b, pending)) return false;
  // A run made only of '!'s keeps the binary operator that was already waiting.
  pending.op = code ? code : pending.op;
  pending.nots += nots;
  // This limits how many '!'s can pile up before an operand, since each one becomes a word.
  if (pending.nots > kMaxRuleWords) return false;
  return true;
}

enum class GroupEnd { Failed, Returned, Closed };

// The name is resolved in this order: a feature name becomes a field word, a value name becomes a
// literal, and a Judge name is inlined as that Judge's compiled words. A name matching several
// kinds takes the first.
[[nodiscard]] bool AppendName(const ModelParse* parse, WordBuffer& b, const char* name) {
  if (const ControlNameEntry* f = FindFeatureByName(name)) return Append(b, kRuleField, f->fieldId);
  WORD valueId = 0;
  if (FindValueIdByName(name, &valueId)) return Append(b, kRuleLiteral, valueId);
  const DWORD number = LookupRuleName(parse, kNamesJudge, name);
  const JudgeEntry* judge = number ? FindParsedJudge(parse, number) : nullptr;
  if (!judge || !judge->program || judge->size < sizeof(RuleWord)) return false;
  // Dropping the Judge's final RETURN leaves its complete postfix body, which pushes one value
  // like any operand.
  const DWORD words = judge->size / sizeof(RuleWord) - 1;  // without its RETURN
  if (words > kMaxRuleWords - b.count) return false;
  std::memcpy(&b.words[b.count], judge->program, words * sizeof(RuleWord));
  b.count += words;
  return true;
}

// An operand is followed at once by a flush of what waits, so the output is strictly left to
// right: "a == b && c" gives a b == c &&. After a '(' group, the outer group's waiting operator is
// not flushed. It stays waiting until the next operator token or the end flushes it, so "!(a)"
// gives a ! RETURN.
GroupEnd CompileGroup(const ModelParse* parse, TextBuffer& text, WordBuffer& b, int depth) {
  Pending pending;
  RuleToken token;
  for (;;) {
    ScanRuleToken(text, &token);
    switch (token.cls) {
      case kTokenName:
        if (token.tooLong || !AppendName(parse, b, token.text) || !Flush(b, pending)) return GroupEnd::Failed;
        break;
      case kTokenNumber: {
        std::int32_t n = 0;
        if (token.tooLong || !ParseRuleNumber(token.text, &n)) return GroupEnd::Failed;
        // A literal keeps only the low 16 bits of the number: 70000 becomes 4464.
        if (!Append(b, kRuleLiteral, static_cast<WORD>(n & 0xFFFF)) || !Flush(b, pending)) return GroupEnd::Failed;
        break;
      }
      case kTokenOperator:
        if (!TakeOperator(b, pending, token)) return GroupEnd::Failed;
        break;
      case kTokenBracket:
        if (token.text[0] == '(') {
          // Each '(' nests one recursion, and a depth above kMaxRuleNesting fails the compilation.
          if (depth + 1 > kMaxRuleNesting) return GroupEnd::Failed;
          if (CompileGroup(parse, text, b, depth + 1) != GroupEnd::Closed) return GroupEnd::Failed;
          break;
        }
        if (token.text[0] == ')') {
          // A ')' without its '(' leaves a group end in the program, which no check passes.
          if (!Flush(b, pending) || depth == 0) return GroupEnd::Failed;
          return GroupEnd::Closed;
        }
        // A '{' or '}' is not a group bracket. It ends the rule like any other byte.
        [[fallthrough]];
      default:
        // '{', '}', any other byte or the end of the text ends the rule; inside a group the
        // '(' was never closed.
        if (!Flush(b, pending) || depth > 0) return GroupEnd::Failed;
        if (!Append(b, kRuleOperator, kOpReturn)) return GroupEnd::Failed;
        return GroupEnd::Returned;
    }
  }
}

}  // namespace

// The words are built in a temporary heap buffer and copied into parse-owned memory only when the
// outermost group ends with RETURN. The buffer is freed on every path. On failure the result is
// null and *words is left untouched. No stack check is made here.
RuleWord* CompileRuleExpression(ModelParse* parse, TextBuffer& text, DWORD* words) {
  auto* b = static_cast<WordBuffer*>(AllocMem(sizeof(WordBuffer)));
  if (!b) return nullptr;
  RuleWord* program = nullptr;
  if (CompileGroup(parse, text, *b, 0) == GroupEnd::Returned) {
    program = static_cast<RuleWord*>(ParseAlloc(parse, b->count * sizeof(RuleWord)));
    if (program) {
      std::memcpy(program, b->words, b->count * sizeof(RuleWord));
      if (words) *words = b->count;
    }
  }
  FreeMem(b);
  return program;
}

// The stack depth is simulated: an operand adds one, NOT needs one value and keeps the depth, a
// binary operator needs two and leaves one. For a b ! && RETURN the depths run 1, 2, 2, 1, and
// RETURN sees 1, so the check passes. Words after the first RETURN are ignored, and an unknown
// kind fails.
bool CheckRuleExpression(const RuleWord* program, DWORD words) {
  if (!program) return false;
  int depth = 0;
  for (DWORD i = 0; i < words; ++i) {
    const RuleWord w = program[i];
    if (w.kind == kRuleField || w.kind == kRuleLiteral) {
      if (++depth >= 128) return false;
    } else if (w.kind == kRuleOperator) {
      if (w.operand == kOpReturn) return depth == 1;
      if (w.operand == kOpNot) {
        if (depth < 1) return false;
      } else {
        if (depth < 2) return false;
        --depth;
      }
    } else {
      return false;
    }
  }
  return false;  // no RETURN
}

namespace {

// The order matters because matching is by prefix: "AlertAction" must come before "Alert", or
// "AlertAction3" would match "Alert".
struct Prefix {
  const char* text;
  DWORD kind;
  int names;
};
constexpr Prefix kPrefixes[] = {
    {"Judge", kRefJudge, kNamesJudge},           {"Item", kRefItem, kNamesItem},
    {"Action", kRefAction, kNamesAction},        {"Transact", kRefTransact, kNamesTransact},
    {"AlertAction", kRefAlertAction, kNamesAlertAction}, {"Alert", kRefAlert, kNamesAlert},
    {"NULL", 0, -1},
};

}  // namespace

// Any text that begins with a prefix is a numbered reference, even a word like "Itemized", and its
// number is cut to 16 bits. A failed number parse clears *ok but still returns the kind. Text that
// begins with no prefix is a name.
DWORD ResolveRuleReference(const char* text, bool* ok) {
  if (ok) *ok = true;
  if (!text) return 0;
  for (const Prefix& p : kPrefixes) {
    if (std::strncmp(text, p.text, std::strlen(p.text)) != 0) continue;
    if (p.kind == 0) return 0;
    std::int32_t n = 0;
    if (!ParseRuleNumber(text, &n) && ok) *ok = false;
    return p.kind | (static_cast<DWORD>(n) & 0xFFFFu);
  }
  return kRefName;
}

// A numbered reference of a kind other than the one the position expects leaves *ref at 0 but
// still returns true. An unregistered name also gives 0.
bool ResolveReferenceFor(ModelParse* parse, int names, const char* text, DWORD* ref) {
  *ref = 0;
  bool ok = true;
  const DWORD r = ResolveRuleReference(text, &ok);
  if (!ok) return false;
  if (r == kRefName) {
    *ref = LookupRuleName(parse, names, text);
    return true;
  }
  for (const Prefix& p : kPrefixes) {
    if (p.names == names && p.kind == (r & 0xFFFF0000u)) {
      *ref = r;
      break;
    }
  }
  return true;
}

// A missing option word, a kind out of range, or no text after '=' registers nothing and still
// returns true. Only a failed allocation returns false. Names are not checked for duplicates, and
// lookup finds the first one registered.
bool RegisterRuleName(ModelParse* parse, int names, const char* optionWord, DWORD number) {
  if (!optionWord || names < 0 || names >= kNameKinds) return true;
  const char* eq = std::strchr(optionWord, '=');
  if (!eq || !eq[1]) return true;
  auto* entry = ParseNew<RuleName>(parse);
  char* name = entry ? ParseCopyText(parse, eq + 1, std::strlen(eq + 1)) : nullptr;
  if (!name) return false;
  entry->name = name;
  entry->number = number;
  parse->ruleNames[names].Append(entry);
  return true;
}

DWORD LookupRuleName(const ModelParse* parse, int names, const char* name) {
  if (!parse || !name || names < 0 || names >= kNameKinds) return 0;
  for (const RuleName* e = parse->ruleNames[names].first; e; e = e->next) {
    if (std::strcmp(e->name, name) == 0) return e->number;
  }
  return 0;
}

const JudgeEntry* FindParsedJudge(const ModelParse* parse, DWORD number) {
  for (const JudgeEntry* j = parse ? parse->judges.first : nullptr; j; j = j->next) {
    if (j->number == number) return j;
  }
  return nullptr;
}
