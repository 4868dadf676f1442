// The statement loop of a parse and the dispatch by keyword.
#include "model/statement_dispatch.h"

#include <cstring>

#include "model/command_groups.h"
#include "model/option_statements.h"
#include "model/rule_statements.h"

namespace {

// Keywords with their handlers; DispatchStatement remembers a match by its index in this table.
constexpr KeywordEntry kKeywords[kKeywordCount] = {
    {"FileVersion", HandleFileVersion},     {"OpenUI", HandleOpenUI},
    {"CloseUI", HandleCloseUI},             {"NumericValue", HandleNumericValue},
    {"StringValue", HandleStringValue},     {"PageValue", HandlePageValue},
    {"PageMMValue", HandlePageMMValue},     {"SlotPaper", HandleSlotPaper},
    {"OptionCommand", HandleOptionCommand}, {"CommandGroup", HandleCommandGroup},
    {"DeviceFonts", HandleDeviceFonts},     {"FontCartridge", HandleFontCartridge},
    {"TTFS", HandleTTFS},                   {"CommandString", HandleCommandString},
    {"Judge", HandleJudge},                 {"Item", HandleItem},
    {"Action", HandleAction},               {"Transact", HandleTransact},
    {"AlertAction", HandleAlertAction},     {"Alert", HandleAlert},
    {"Exclusive", HandleExclusive},         {"UIResDLLName", HandleUIResDLLName},
    {"ExcDepDLLName", HandleExcDepDLLName},
};

// Kept in plain arrays: a thread-local with a destructor would pin the deliverable in memory
// (a loaded library that registers one can never be unloaded).
struct RefusalRecord {
  WCHAR file[kRefusalFileChars];
  DWORD line;
  char statement[kRefusalStatementChars];
  const char* because;  // a constant text
};
// The last refusal of a parse on this thread; ParseReader clears it at the start of each parse and
// LastModelRefusal reads it.
thread_local RefusalRecord t_refusal;

// Copies from into to starting at index at, keeping room for the terminator: with N 4, at 1 and
// "abc" it writes a and b and puts 0 at index 3. A null from only terminates the text.
template <typename Char, std::size_t N>
void CopyCut(Char (&to)[N], const Char* from, std::size_t at = 0) {
  std::size_t i = at;
  for (; from && *from && i + 1 < N; ++from) to[i++] = *from;
  to[i < N ? i : N - 1] = 0;
}

template <std::size_t N>
std::size_t LengthOf(const char (&text)[N]) {
  std::size_t n = 0;
  while (n < N && text[n]) ++n;
  return n;
}

// Line of a byte of the file, from 1: a CR LF pair ends one line, a lone CR or LF too.
DWORD LineAt(const ModelReader* reader, DWORD offset) {
  DWORD line = 1;
  for (DWORD i = 0; i < offset && i < reader->size; ++i) {
    const BYTE b = reader->view[i];
    if (b == 0x0A || (b == 0x0D && !(i + 1 < reader->size && reader->view[i + 1] == 0x0A))) ++line;
  }
  return line;
}

// Fills t_refusal with the reason, the path cut to fit, the statement's starting line, and the
// statement as a star, its keyword and up to two nonempty option words, cut to the buffer.
void NoteRefusal(const ModelParse* parse, const ModelReader* reader, const Statement* s, const WCHAR* path) {
  t_refusal.because = parse->refusedBecause;
  CopyCut(t_refusal.file, path);
  t_refusal.line = LineAt(reader, reader->statementStart);
  t_refusal.statement[0] = '*';
  CopyCut(t_refusal.statement, s->keyword.bytes, 1);
  for (const TextBuffer* word : {&s->option1, &s->option2}) {
    if (!word->length) continue;
    const std::size_t n = LengthOf(t_refusal.statement);
    // Stops when the space would take the last slot, which the terminator needs.
    if (n + 1 >= kRefusalStatementChars) break;
    t_refusal.statement[n] = ' ';
    CopyCut(t_refusal.statement, word->bytes, n + 1);
  }
}

int ParseWithReader(ModelParse* parse, ModelReader* reader, const WCHAR* path) {
  Statement* statement = CreateStatement();
  if (!statement) return kReadOutOfMemory;
  int code = kReadDone;
  // A malformed statement is skipped and reading goes on; any other code, end of file included,
  // ends the loop and is returned.
  while (code == kReadDone || code == kReadMalformed) {
    code = ReadStatement(statement, reader);
    if (code == kReadDone) code = DispatchStatement(parse, statement);
  }
  // Noted before FreeStatement, while the statement still holds the refused keyword and words.
  if (code == kReadRefused) NoteRefusal(parse, reader, statement, path);
  FreeStatement(statement);
  return code;
}

ModelParse* ParseReader(ModelReader* reader, const WCHAR* path) {
  // Cleared first, even without a reader, so LastModelRefusal reports only this parse's refusal.
  t_refusal = RefusalRecord{};
  if (!reader) return nullptr;
  ModelParse* parse = CreateModelParse();
  const int code = parse ? ParseWithReader(parse, reader, path) : kReadOutOfMemory;
  CloseModelReader(reader);
  // Only reaching the end of the file counts as success; any other code discards the parse.
  if (code != kReadEndOfFile) {
    FreeModelParse(parse);
    return nullptr;
  }
  // The rule-name lists live only as long as the parse reads.
  for (auto& names : parse->ruleNames) names = ParseList<RuleName>{};
  parse->openName = nullptr;
  parse->openFirst = parse->openExact = nullptr;
  return parse;
}

}  // namespace

const KeywordEntry* GetKeywordTable() { return kKeywords; }

// While an option is open, its own keyword and Default followed by it go to the option handlers
// first: with Resolution open, DefaultResolution reaches HandleDefaultLine. What they do not
// handle goes on to the keyword table.
int DispatchStatement(ModelParse* parse, Statement* s) {
  const char* keyword = s->keyword.bytes;
  if (parse->openName) {
    int handled = 0;
    if (std::strcmp(keyword, parse->openName) == 0) {
      handled = HandleOptionLine(parse, s);
    } else if (std::strncmp(keyword, "Default", 7) == 0 && std::strcmp(keyword + 7, parse->openName) == 0) {
      handled = HandleDefaultLine(parse, s);
    }
    if (handled == 1) return kReadDone;
  }
  int index = -1;
  // rememberedKeyword is the last matched index plus 1 (0: none), so a run of statements with one
  // keyword skips the linear search; the index is range-checked and compared again before use.
  const int remembered = parse->rememberedKeyword - 1;
  if (remembered >= 0 && remembered < kKeywordCount && std::strcmp(kKeywords[remembered].keyword, keyword) == 0) {
    index = remembered;
  } else {
    for (int i = 0; i < kKeywordCount; ++i) {
      if (std::strcmp(kKeywords[i].keyword, keyword) == 0) {
        index = i;
        break;
      }
    }
  }
  if (index < 0) {
    // An unknown keyword forgets the remembered one and reports malformed, which the read loop
    // skips.
    parse->rememberedKeyword = 0;
    return kReadMalformed;
  }
  parse->rememberedKeyword = index + 1;
  if (kKeywords[index].handler(parse, s) == 1) return kReadDone;
  // A handler's failure ends the read only when it set parse->refused; otherwise the statement is
  // skipped as malformed.
  return parse->refused ? kReadRefused : kReadMalformed;
}

ModelParse* ParseModelDescription(const WCHAR* path) { return ParseReader(OpenModelReader(path), path); }

ModelParse* ParseModelBytes(const BYTE* bytes, DWORD size) {
  return ParseReader(OpenModelReaderOnBytes(bytes, size), nullptr);
}

// An exception while copying yields an empty record; a null reason leaves because at
// ModelRefusal's default.
ModelRefusal LastModelRefusal() {
  ModelRefusal out;
  try {
    out.file = t_refusal.file;
    out.line = t_refusal.line;
    out.statement = t_refusal.statement;
    if (t_refusal.because) out.because = t_refusal.because;
  } catch (...) {
    out = ModelRefusal{};
  }
  return out;
}

// Converts the value of the first FileVersion statement into out, which is written only when one
// is read; 1 is returned on every path, even when the file cannot be opened.
int ReadFileVersion(const WCHAR* path, WCHAR out[16]) {
  ModelReader* reader = OpenModelReader(path);
  if (!reader) return 1;
  if (Statement* statement = CreateStatement()) {
    int code = kReadDone;
    while (code == kReadDone || code == kReadMalformed) {
      code = ReadStatement(statement, reader);
      if (code == kReadDone && std::strcmp(statement->keyword.bytes, "FileVersion") == 0) {
        ConvertFileVersion(statement->value.bytes, statement->value.length, out);
        break;
      }
    }
    FreeStatement(statement);
  }
  CloseModelReader(reader);
  return 1;
}
