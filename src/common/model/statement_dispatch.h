// Parsing a model description: the keyword table, the dispatch of each statement to its
// handler, the parse of a whole file and the quick pass that reads only its FileVersion.
#pragma once

#include <string>

#include "model/model_parse.h"
#include "model/model_reader.h"

using StatementHandler = int (*)(ModelParse* parse, Statement* statement);

struct KeywordEntry {
  const char* keyword;
  StatementHandler handler;
};

constexpr int kKeywordCount = 23;
// The keyword table in search order.
const KeywordEntry* GetKeywordTable();

// 0 when a handler accepted the statement, 3 otherwise, 5 when the statement refuses the
// whole description.
int DispatchStatement(ModelParse* parse, Statement* statement);

// Parses the file; null when it cannot be opened or mapped, memory runs out, or a
// statement refuses the description (see LastModelRefusal). The caller frees the result
// with FreeModelParse.
ModelParse* ParseModelDescription(const WCHAR* path);
// The same on bytes in memory (for tools and tests that hold the text already).
ModelParse* ParseModelBytes(const BYTE* bytes, DWORD size);

// Why the last parse of this thread refused its description: the file (empty for bytes in
// memory), the line of the statement (from 1), the statement's start ("*Judge 14") and what
// is wrong with it. The line is 0 when that parse refused nothing.
struct ModelRefusal {
  std::u16string file;
  DWORD line = 0;
  std::string statement;
  std::string because;
};
const std::size_t kRefusalFileChars = 260;
const std::size_t kRefusalStatementChars = 128;
ModelRefusal LastModelRefusal();

// Writes the value of the file's first FileVersion statement into out (at most 14
// characters and a terminator); leaves out untouched when there is none or the file cannot
// be opened. Always 1.
int ReadFileVersion(const WCHAR* path, WCHAR out[16]);
