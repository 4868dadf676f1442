// Reading a model description: the file, its bytes and its statements.
#include "model/model_reader.h"

#include <array>
#include <atomic>
#include <cstring>

#include "base/memory.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/security.h"
#include "win/spool.h"

namespace {

// Builds the byte class table at compile time. CR and LF both end a line, space and tab are
// blanks, and all four also delimit. Keyword bytes are letters, digits and the listed punctuation.
// Bytes from 0x80 up get no class at all, so they belong to no keyword or option word.
constexpr std::array<BYTE, 256> MakeClasses() {
  std::array<BYTE, 256> t{};
  t[0x0D] |= kClassLineEnd | kClassDelimiter;
  t[0x0A] |= kClassLineEnd | kClassDelimiter;
  t[0x20] |= kClassBlank | kClassDelimiter;
  t[0x09] |= kClassBlank | kClassDelimiter;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kClassKeyword;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kClassKeyword;
  for (int c = '0'; c <= '9'; ++c) t[c] |= kClassKeyword | kClassDigit | kClassHexDigit;
  for (int c = 'A'; c <= 'F'; ++c) t[c] |= kClassHexDigit;
  for (int c = 'a'; c <= 'f'; ++c) t[c] |= kClassHexDigit;
  for (char c : {'@', '/', '[', '\\', ']', '^', '_', '`'}) t[static_cast<BYTE>(c)] |= kClassKeyword;
  // Option words take every printable ASCII byte except '/' and ':', so an option word stops at
  // the colon that introduces the value.
  for (int c = 0x21; c <= 0x7E; ++c) {
    if (c != '/' && c != ':') t[c] |= kClassOptionWord;
  }
  for (char c : {'"', '#', '$', '%', '&', '\'', '(', ')', '*', ',', '.', '/', ':', ';', '<', '=', '>', '?', '{',
                 '|', '}'}) {
    t[static_cast<BYTE>(c)] |= kClassDelimiter;
  }
  return t;
}

constexpr std::array<BYTE, 256> kClasses = MakeClasses();

[[nodiscard]] bool IsOptionWordChar(BYTE b) { return (kClasses[b] & kClassOptionWord) != 0; }

// Marks each byte that the current ANSI code page treats as the first of a two-byte character.
void FillLeadBytes(bool* table) {
  const UINT cp = GetACP();
  for (int b = 0; b < 256; ++b) table[b] = IsDBCSLeadByteEx(cp, static_cast<BYTE>(b)) != 0;
}

}  // namespace

BYTE ModelCharClass(BYTE b) { return kClasses[b]; }

namespace {

// One table per code page seen (the code page changes only in tests), newest first. A table
// once published is never changed or freed while the library is attached, so readers need no
// lock; none is thread-local, so that a thread keeps nothing of the library past a call.
struct LeadBytes {
  UINT codePage;
  bool table[256];
  const LeadBytes* older;
};
// Head of the lead-byte tables, newest first; tables are only ever pushed at the head, and the
// whole list is dropped at once.
std::atomic<const LeadBytes*> g_leadBytes{nullptr};

}  // namespace

// Gives the lead-byte table of the current ANSI code page. Published tables are searched first; a
// new table is made only when none matches, then pushed with a compare-and-swap.
const bool* AnsiLeadBytes() {
  const UINT cp = GetACP();
  const LeadBytes* head = g_leadBytes.load(std::memory_order_acquire);
  for (;;) {
    for (const LeadBytes* t = head; t; t = t->older)
      if (t->codePage == cp) return t->table;
    auto* made = static_cast<LeadBytes*>(AllocMem(sizeof(LeadBytes)));
    if (!made) {
      // No memory: a table of no lead bytes, as for a single-byte code page.
      static constexpr bool kNone[256] = {};
      // The static empty table outlives the call and is not kept in the list, so a later call
      // tries to build a real table again.
      return kNone;
    }
    made->codePage = cp;
    FillLeadBytes(made->table);
    made->older = head;
    // On failure, compare_exchange_strong loads the current head into head, so the next pass also
    // searches the table another thread just published.
    if (g_leadBytes.compare_exchange_strong(head, made, std::memory_order_acq_rel)) return made->table;
    FreeMem(made);  // another thread added a table: look again
  }
}

// Detaches the whole list in one exchange; any table pointer handed out earlier is freed with it,
// so this may run only when no reader still holds one.
void FreeAnsiLeadBytes() {
  const LeadBytes* t = g_leadBytes.exchange(nullptr);
  while (t) {
    const LeadBytes* older = t->older;
    FreeMem(const_cast<LeadBytes*>(t));
    t = older;
  }
}

// ---------------------------------------------------------------------------------------
// Text buffers. They grow geometrically: a value of n bytes costs O(n) copying.

namespace {
// Capacities count text bytes only; each allocation is one byte larger for the terminating NUL.
constexpr DWORD kInitialCapacity = 1024;
constexpr DWORD kMaxCapacity = 0x7FFFFFF0u;
}  // namespace

bool InitTextBuffer(TextBuffer& buffer) {
  buffer = TextBuffer{};
  buffer.bytes = static_cast<char*>(AllocMem(kInitialCapacity + 1));
  if (!buffer.bytes) return false;
  buffer.capacity = kInitialCapacity;
  return true;
}

void FreeTextBuffer(TextBuffer& buffer) {
  FreeMem(buffer.bytes);
  buffer = TextBuffer{};
}

// Keeps the storage for reuse; bytes is null after a failed InitTextBuffer, hence the check.
void ClearTextBuffer(TextBuffer& buffer) {
  buffer.length = 0;
  buffer.position = 0;
  if (buffer.bytes) buffer.bytes[0] = 0;
}

namespace {
// Doubles from the current capacity, or from 1024 when there is none, until needed fits: with
// capacity 1024 and needed 3000 it goes to 2048, then 4096. Only length bytes are copied, and on
// failure the old buffer stays as it was.
[[nodiscard]] bool GrowTextBuffer(TextBuffer& buffer, DWORD needed) {
  if (needed <= buffer.capacity && buffer.bytes) return true;
  if (needed > kMaxCapacity) return false;
  DWORD capacity = buffer.capacity ? buffer.capacity : kInitialCapacity;
  while (capacity < needed) capacity = capacity > kMaxCapacity / 2 ? kMaxCapacity : capacity * 2;
  auto* bytes = static_cast<char*>(AllocMem(capacity + 1));
  if (!bytes) return false;
  if (buffer.bytes) {
    std::memcpy(bytes, buffer.bytes, buffer.length);
    FreeMem(buffer.bytes);
  }
  buffer.bytes = bytes;
  buffer.capacity = capacity;
  return true;
}
}  // namespace

bool AppendTextByte(TextBuffer& buffer, char b) {
  // Grows only when the buffer is full; the kMaxCapacity test refuses before length + 1 could go
  // past the largest capacity.
  if (buffer.length >= buffer.capacity || !buffer.bytes) {
    if (buffer.length >= kMaxCapacity || !GrowTextBuffer(buffer, buffer.length + 1)) return false;
  }
  buffer.bytes[buffer.length++] = b;
  buffer.bytes[buffer.length] = 0;
  return true;
}

// Clearing first sets length to 0, so a growth inside GrowTextBuffer copies none of the old text
// it is about to overwrite.
bool SetTextBuffer(TextBuffer& buffer, const char* text, DWORD length) {
  ClearTextBuffer(buffer);
  if (!GrowTextBuffer(buffer, length)) return false;
  if (length) std::memcpy(buffer.bytes, text, length);
  buffer.length = length;
  buffer.bytes[length] = 0;
  return true;
}

// When any of the four buffers cannot be made, FreeStatement releases the statement together with
// the buffers set up so far.
Statement* CreateStatement() {
  auto* s = static_cast<Statement*>(AllocMem(sizeof(Statement)));
  if (!s) return nullptr;
  if (!InitTextBuffer(s->keyword) || !InitTextBuffer(s->option1) || !InitTextBuffer(s->option2) ||
      !InitTextBuffer(s->value)) {
    FreeStatement(s);
    return nullptr;
  }
  return s;
}

void FreeStatement(Statement* statement) {
  if (!statement) return;
  FreeTextBuffer(statement->keyword);
  FreeTextBuffer(statement->option1);
  FreeTextBuffer(statement->option2);
  FreeTextBuffer(statement->value);
  FreeMem(statement);
}

// ---------------------------------------------------------------------------------------
// The file.

WCHAR* GetDataFilePath(HANDLE hPrinter) {
  // The first call only asks for the size; a size smaller than DRIVER_INFO_2W means there is no
  // usable information.
  DWORD needed = 0;
  GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return nullptr;
  auto* info = static_cast<BYTE*>(AllocMem(needed));
  if (!info) return nullptr;
  WCHAR* copy = nullptr;
  DWORD again = 0;
  // The second call fills the block sized by the first; the count it reports in again is not used.
  if (GetPrinterDriverW(hPrinter, nullptr, 2, info, needed, &again)) {
    const auto* d = reinterpret_cast<const DRIVER_INFO_2W*>(info);
    if (d->pDataFile && d->pDataFile[0]) {
      // The string lies inside the block the spooler filled; its length is bounded by it.
      const auto* end = reinterpret_cast<const WCHAR*>(info + needed);
      const WCHAR* p = d->pDataFile;
      const bool inside = reinterpret_cast<const BYTE*>(p) >= info && p < end;
      std::size_t n = 0;
      if (inside) {
        while (p + n < end && p[n]) ++n;
      }
      if (inside && p + n < end) {
        copy = static_cast<WCHAR*>(AllocMem(static_cast<DWORD>((n + 1) * sizeof(WCHAR))));
        if (copy) std::memcpy(copy, p, n * sizeof(WCHAR));
      }
    }
  }
  FreeMem(info);
  return copy;
}

// Maps the file read-only. Files of 4 GiB or more (a nonzero high part) are refused. Because
// INVALID_FILE_SIZE is also a real size, GetLastError decides whether the size query failed. The
// mapping and file handles are closed at once, since the mapped view keeps the file readable until
// it is unmapped. An empty file cannot be mapped with a zero size, so it yields null.
ModelReader* OpenModelReader(const WCHAR* path) {
  if (!path || !path[0]) return nullptr;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE || !file) return nullptr;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  if ((size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) || high != 0) {
    CloseHandle(file);
    return nullptr;
  }
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
  if (mapping) CloseHandle(mapping);
  CloseHandle(file);
  if (!view) return nullptr;
  auto* reader = static_cast<ModelReader*>(AllocMem(sizeof(ModelReader)));
  if (!reader) {
    UnmapViewOfFile(view);
    return nullptr;
  }
  reader->view = static_cast<const BYTE*>(view);
  reader->size = size;
  reader->remaining = size;
  reader->mapped = true;
  // Each reader takes the code page's lead bytes once, so one file is read with one code page
  // throughout.
  FillLeadBytes(reader->leadBytes);
  return reader;
}

// The caller keeps ownership of bytes, which must outlive the reader; mapped is left unset, so
// CloseModelReader frees only the reader.
ModelReader* OpenModelReaderOnBytes(const BYTE* bytes, DWORD size) {
  if (!bytes && size) return nullptr;
  auto* reader = static_cast<ModelReader*>(AllocMem(sizeof(ModelReader)));
  if (!reader) return nullptr;
  reader->view = bytes;
  reader->size = size;
  reader->remaining = size;
  FillLeadBytes(reader->leadBytes);
  return reader;
}

void CloseModelReader(ModelReader* reader) {
  if (!reader) return;
  if (reader->mapped && reader->view) UnmapViewOfFile(reader->view);
  FreeMem(reader);
}

// Returns 1 (end of data) without touching out once the view is used up; position and remaining
// always move together.
int ReadModelByte(ModelReader* reader, BYTE* out) {
  if (reader->remaining == 0) return 1;
  --reader->remaining;
  *out = reader->view[reader->position++];
  return 0;
}

// ---------------------------------------------------------------------------------------
// Statements.

namespace {

// The same values as kReadDone, kReadEndOfFile, kReadMalformed and kReadOutOfMemory in the parse
// header.
constexpr int kDone = 0;
constexpr int kEnd = 1;
constexpr int kMalformed = 3;
constexpr int kNoMemory = 4;

// Reads up to and including the next CR or LF.
int SkipLine(ModelReader* r) {
  // Stops at the first CR or LF, so the LF of a CRLF pair is left to be skipped as a line end by
  // the next ReadKeyword.
  BYTE b = 0;
  for (;;) {
    if (ReadModelByte(r, &b)) return kEnd;
    if (IsLineEnd(b)) return kDone;
  }
}

// A statement starts only at '*'. A line starting "*%" and a line starting with any other byte are
// skipped whole, and bare line ends are passed over. statementStart records the offset of the '*'.
// For example, "*OpenUI *PageSize: PickOne" gives the keyword "OpenUI" and leaves the blank after
// it in current.
int ReadKeyword(Statement* s, ModelReader* r, BYTE& current) {
  BYTE b = 0;
  for (;;) {
    if (ReadModelByte(r, &b)) return kEnd;
    if (IsLineEnd(b)) continue;
    if (b == '*') {
      r->statementStart = r->position - 1;
      if (ReadModelByte(r, &b)) return kEnd;
      if (b != '%') break;
    }
    if (SkipLine(r)) return kEnd;
  }
  while (IsKeywordChar(b)) {
    if (!AppendTextByte(s->keyword, static_cast<char>(b))) return kNoMemory;
    if (ReadModelByte(r, &b)) return kEnd;
  }
  current = b;
  // A '*' followed directly by a blank, a colon or another non-keyword byte gives an empty
  // keyword, which is malformed.
  return s->keyword.length ? kDone : kMalformed;
}

int SkipBlanks(ModelReader* r, BYTE& current) {
  while (IsBlank(current)) {
    if (ReadModelByte(r, &current)) return kEnd;
  }
  return kDone;
}

int ReadOptionWord(TextBuffer& word, ModelReader* r, BYTE& current) {
  while (IsOptionWordChar(current)) {
    if (!AppendTextByte(word, static_cast<char>(current))) return kNoMemory;
    if (ReadModelByte(r, &current)) return kEnd;
  }
  return word.length ? kDone : kMalformed;
}

// Leading blanks are skipped. The value runs to the first line end outside quotes, parentheses and
// braces, so such text may span lines, with the inner line ends kept. A colon followed directly by
// a line end gives an empty value. Running out of data before the closing line end returns end of
// file, even when bytes were read.
int ReadValue(TextBuffer& value, ModelReader* r) {
  BYTE b = 0;
  do {
    if (ReadModelByte(r, &b)) return kEnd;
  } while (IsBlank(b));
  bool quoted = false;
  DWORD parens = 0;
  DWORD braces = 0;
  for (;;) {
    if (!quoted && parens == 0 && braces == 0 && IsLineEnd(b)) return kDone;
    if (!AppendTextByte(value, static_cast<char>(b))) return kNoMemory;
    // The trail byte of a two-byte character is copied unexamined, so a trail byte equal to '"',
    // '%' or a bracket is not taken as syntax.
    if (r->leadBytes[b]) {
      BYTE trail = 0;
      if (ReadModelByte(r, &trail)) return kEnd;
      if (!AppendTextByte(value, static_cast<char>(trail))) return kNoMemory;
    } else {
      switch (b) {
        case '"':
          quoted = !quoted;
          break;
        case '(':
          // Parentheses cannot open inside quotes, and braces cannot open inside quotes or
          // parentheses; a closing bracket without its opener is malformed.
          if (quoted) return kMalformed;
          ++parens;
          break;
        case ')':
          if (quoted || parens == 0) return kMalformed;
          --parens;
          break;
        case '{':
          if (quoted || parens) return kMalformed;
          ++braces;
          break;
        case '}':
          if (quoted || parens || braces == 0) return kMalformed;
          --braces;
          break;
        case '%':
          // Inside quotes '%' copies the next byte as it is, so a quote after '%' does not close
          // the string; a line end there is malformed.
          if (quoted) {
            BYTE next = 0;
            if (ReadModelByte(r, &next)) return kEnd;
            if (IsLineEnd(next)) return kMalformed;
            if (!AppendTextByte(value, static_cast<char>(next))) return kNoMemory;
          }
          break;
        default:
          break;
      }
    }
    if (ReadModelByte(r, &b)) return kEnd;
  }
}

}  // namespace

int ReadStatement(Statement* s, ModelReader* r) {
  ClearTextBuffer(s->keyword);
  ClearTextBuffer(s->option1);
  ClearTextBuffer(s->option2);
  ClearTextBuffer(s->value);
  BYTE current = 0;
  int code = ReadKeyword(s, r, current);
  // A keyword that ends at a line end makes a statement with no options and no value.
  if (code == kDone && !IsLineEnd(current)) {
    code = SkipBlanks(r, current);
    // Continuing the example, the blank is skipped, option1 reads "*PageSize" up to the colon, and
    // ReadValue then reads "PickOne". A third word before the colon is malformed.
    if (code == kDone && current != ':') {
      code = ReadOptionWord(s->option1, r, current);
      if (code == kDone) code = SkipBlanks(r, current);
      if (code == kDone && current != ':') {
        code = ReadOptionWord(s->option2, r, current);
        if (code == kDone) code = SkipBlanks(r, current);
        if (code == kDone && current != ':') code = kMalformed;
      }
    }
    // Reached only with current on the colon, which is not stored; ReadValue begins with the byte
    // after it.
    if (code == kDone) code = ReadValue(s->value, r);
  }
  // Positions are reset so that each field is read from its first byte by whoever handles the
  // statement.
  s->keyword.position = s->option1.position = s->option2.position = s->value.position = 0;
  return code;
}
