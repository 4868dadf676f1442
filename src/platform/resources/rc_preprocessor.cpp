// Resource scripts: the preprocessor (comments, directives, includes, conditions, macros).
#include "rc_preprocessor.h"

#include "plat/paths.h"
#include "plat/wstr.h"
#include "rc_dialog.h"

namespace plat::rc {
namespace {

// Include nesting limit, checked in Include before a file is opened.
constexpr int kMaxIncludeDepth = 16;
// Past this depth of expansion, an identifier is emitted as it stands; this is what ends a
// self-referring macro.
constexpr int kMaxExpansionDepth = 32;
// The most steps (names looked up and tokens made) one token's expansion may take.
constexpr std::size_t kMaxExpansionSteps = 1u << 16;

// Replaces comments by a space (keeping their newlines) and joins lines ended by '\'.
std::u16string StripComments(const std::u16string& in) {
  std::u16string out;
  out.reserve(in.size());
  std::size_t i = 0;
  bool inString = false;
  while (i < in.size()) {
    WCHAR c = in[i];
    if (inString) {
      if (c != u'\\' && c != u'"' && c != u'\n') {
        std::size_t e = i + 1;
        while (e < in.size() && in[e] != u'\\' && in[e] != u'"' && in[e] != u'\n') ++e;
        out.append(in, i, e - i);
        i = e;
        continue;
      }
      out.push_back(c);
      if (c == u'\\' && i + 1 < in.size() && in[i + 1] != u'\n') {
        out.push_back(in[i + 1]);
        i += 2;
        continue;
      }
      // A newline also ends a literal, so an unterminated string cannot swallow comments on later
      // lines.
      if (c == u'"' || c == u'\n') inString = false;
      ++i;
      continue;
    }
    if (c != u'"' && c != u'/') {
      // A run of characters that start nothing is copied at once.
      std::size_t e = i + 1;
      while (e < in.size() && in[e] != u'"' && in[e] != u'/') ++e;
      out.append(in, i, e - i);
      i = e;
    } else if (c == u'"') {
      inString = true;
      out.push_back(c);
      ++i;
    } else if (c == u'/' && i + 1 < in.size() && in[i + 1] == u'/') {
      while (i < in.size() && in[i] != u'\n') ++i;
    } else if (c == u'/' && i + 1 < in.size() && in[i + 1] == u'*') {
      i += 2;
      out.push_back(u' ');
      while (i < in.size() && !(in[i] == u'*' && i + 1 < in.size() && in[i + 1] == u'/')) {
        if (in[i] == u'\n') out.push_back(u'\n');
        ++i;
      }
      // An unterminated block comment runs to the end of the text.
      i = i < in.size() ? i + 2 : i;
    } else {
      // A '/' that starts no comment is copied as it is.
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

// Script and include reads are noted as non-data files.
bool ReadHostFile(const std::string& path, std::string& bytes) { return ReadNotedFile(path, bytes); }

// Only s is lowered, so suffix must be given in lower case.
bool EndsWithNoCase(const std::string& s, const char* suffix) {
  std::string_view suf(suffix);
  if (s.size() < suf.size()) return false;
  for (std::size_t i = 0; i < suf.size(); ++i) {
    char a = s[s.size() - suf.size() + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != suf[i]) return false;
  }
  return true;
}

// System headers a script names for the compiler's own definitions; they are not needed here.
bool IsSystemHeader(const std::string& name) {
  // A name matches only as a whole, without regard to case. The size test makes "sub/windows.h" no
  // match. Consulted only when an include file cannot be found.
  static const char* const kNames[] = {"windows.h", "winres.h", "afxres.h", "winresrc.h", "commctrl.h",
                                       "winver.h", "richedit.h", "dlgs.h", "winuser.h", "winnt.h", "ntverp.h"};
  for (const char* n : kNames)
    if (EndsWithNoCase(name, n) && name.size() == std::string_view(n).size()) return true;
  return false;
}

}  // namespace

// The table goes in first and WindowSystemSymbols() after it, so a name in both ends up with the
// second value. A script's #define or #undef may change either.
Preprocessor::Preprocessor() {
  // What the compiler's own headers would define for the statements used here.
  static const std::pair<const char16_t*, const char16_t*> kPredefined[] = {
      {u"RC_INVOKED", u"1"},
      {u"LANG_NEUTRAL", u"0x00"}, {u"LANG_CHINESE", u"0x04"}, {u"LANG_CZECH", u"0x05"},
      {u"LANG_DANISH", u"0x06"}, {u"LANG_GERMAN", u"0x07"}, {u"LANG_ENGLISH", u"0x09"},
      {u"LANG_SPANISH", u"0x0a"}, {u"LANG_FINNISH", u"0x0b"}, {u"LANG_FRENCH", u"0x0c"},
      {u"LANG_HUNGARIAN", u"0x0e"}, {u"LANG_ITALIAN", u"0x10"}, {u"LANG_JAPANESE", u"0x11"},
      {u"LANG_KOREAN", u"0x12"}, {u"LANG_DUTCH", u"0x13"}, {u"LANG_NORWEGIAN", u"0x14"},
      {u"LANG_POLISH", u"0x15"}, {u"LANG_PORTUGUESE", u"0x16"}, {u"LANG_RUSSIAN", u"0x19"},
      {u"LANG_SWEDISH", u"0x1d"},
      {u"SUBLANG_NEUTRAL", u"0x00"}, {u"SUBLANG_DEFAULT", u"0x01"}, {u"SUBLANG_SYS_DEFAULT", u"0x02"},
      {u"SUBLANG_ENGLISH_US", u"0x01"}, {u"SUBLANG_ENGLISH_UK", u"0x02"}, {u"SUBLANG_JAPANESE_JAPAN", u"0x01"},
      {u"SUBLANG_GERMAN", u"0x01"}, {u"SUBLANG_FRENCH", u"0x01"}, {u"SUBLANG_KOREAN", u"0x01"},
      {u"SUBLANG_CHINESE_TRADITIONAL", u"0x01"}, {u"SUBLANG_CHINESE_SIMPLIFIED", u"0x02"},
  };
  for (const auto& [name, value] : kPredefined) defines_[name] = value;
  for (const auto& [name, value] : WindowSystemSymbols()) defines_[name] = value;
}

// Text is active outside every conditional group; inside one, the innermost group decides.
bool Preprocessor::Active() const { return conds_.empty() || conds_.back().active; }

// State is reset, so one Preprocessor can run more than once. The End token appended last carries
// the script's display name and last line, and the Parser relies on it being there.
bool Preprocessor::Run(std::string_view bytes, const std::string& includeDir, const std::string& displayName,
                       std::string& error) {
  tokens_.clear();
  conds_.clear();
  expansions_.clear();
  if (!RunText(DecodeScript(bytes), includeDir, displayName, false, 0, error)) return false;
  Token end;
  end.kind = Token::End;
  end.file = std::make_shared<const std::string>(displayName);
  end.line = tokens_.empty() ? 0 : tokens_.back().line;
  tokens_.push_back(end);
  return true;
}

// The whole text loses its comments first and is then read line by line. A line whose first
// non-blank character is '#' is a directive. Other lines are tokenized only when active and not
// header-only, and each identifier goes through ExpandToken. condDepth makes each file close the
// #if groups it opens.
bool Preprocessor::RunText(const std::u16string& raw, const std::string& includeDir, const std::string& displayName,
                           bool headerOnly, int depth, std::string& error) {
  auto file = std::make_shared<const std::string>(displayName);
  const std::u16string text = StripComments(raw);
  const std::size_t condDepth = conds_.size();
  std::size_t i = 0;
  int lineNo = 0;
  // About one token for every four characters of a script's text (a header gives only its
  // definitions, and an included script grows the vector as it goes).
  if (depth == 0 && !headerOnly) tokens_.reserve(tokens_.size() + text.size() / 4);
  std::vector<Token> lineTokens;
  while (i < text.size()) {
    std::size_t j = text.find(u'\n', i);
    if (j == std::u16string::npos) j = text.size();
    const std::u16string_view view = std::u16string_view(text).substr(i, j - i);
    ++lineNo;
    const int firstLine = lineNo;
    // Line numbers count from 1, and a comment that spanned lines has kept its newlines, so
    // numbers match the source.
    i = j + 1;
    std::size_t k = 0;
    while (k < view.size() && IsSpace(view[k])) ++k;
    if (k < view.size() && view[k] == u'#') {
      std::u16string line(view);
      // A directive continues over lines that end in a backslash.
      for (;;) {
        while (!line.empty() && line.back() == u'\r') line.pop_back();
        // Trailing '\r' is dropped before the backslash test so CRLF text continues too. lineNo
        // advances for each joined line so the lines after keep their true numbers, and the
        // directive is reported at firstLine.
        if (line.empty() || line.back() != u'\\' || i >= text.size()) break;
        line.pop_back();
        std::size_t e = text.find(u'\n', i);
        if (e == std::u16string::npos) e = text.size();
        line += text.substr(i, e - i);
        i = e + 1;
        ++lineNo;
      }
      // k + 1 skips the '#' and any blanks before it.
      if (!Directive(std::u16string_view(line).substr(k + 1), firstLine, file, includeDir, depth, error)) return false;
      continue;
    }
    // A header-only file contributes just its directives; its other lines are dropped.
    if (headerOnly || !Active()) continue;
    lineTokens.clear();
    if (!TokenizeLine(view, firstLine, file, lineTokens, error)) return false;
    for (Token& t : lineTokens) {
      if (t.kind != Token::Ident) {
        tokens_.push_back(std::move(t));
        continue;
      }
      if (!ExpandToken(t, tokens_, error)) return false;
    }
  }
  // A group left open at the end of a file is reported at that file's last line number.
  if (conds_.size() != condDepth) {
    error = displayName + "(" + std::to_string(lineNo) + "): #endif expected";
    return false;
  }
  return true;
}

// An expansion is built once per name and cached in expansions_. Every #define and successful
// #undef clears the cache, so a cached result always matches the current definitions. Only names
// that are defined start an expansion.
bool Preprocessor::ExpandToken(const Token& t, std::vector<Token>& out, std::string& error) {
  if (t.kind != Token::Ident || defines_.find(t.text) == defines_.end()) {
    out.push_back(t);
    return true;
  }
  auto known = expansions_.find(t.text);
  if (known == expansions_.end()) {
    std::vector<Token> expansion;
    // Each top-level name gets a fresh budget of 65536 steps, counting every call of Expand.
    std::size_t budget = kMaxExpansionSteps;
    if (!Expand(t, expansion, 0, budget)) {
      error = Where(t) + "the expansion of " + plat::ToUtf8(t.text) + " is too large";
      return false;
    }
    known = expansions_.emplace(t.text, std::move(expansion)).first;
  }
  // Every token of an expansion stands where the name stood.
  for (const Token& e : known->second) {
    out.push_back(e);
    out.back().line = t.line;
    out.back().file = t.file;
  }
  return true;
}

// Recursive; each call spends one step. A name nested 32 levels deep, or a self-referring one such
// as "#define A A", is emitted as an identifier when the depth limit is reached. The only failure
// is running out of budget, which a definition that fans out would do.
bool Preprocessor::Expand(const Token& t, std::vector<Token>& out, int depth, std::size_t& budget) {
  if (budget == 0) return false;
  --budget;
  if (t.kind != Token::Ident || depth >= kMaxExpansionDepth) {
    out.push_back(t);
    return true;
  }
  auto it = defines_.find(t.text);
  if (it == defines_.end()) {
    out.push_back(t);
    return true;
  }
  std::vector<Token> repl;
  std::string ignored;
  // A definition that cannot be tokenized leaves the name itself in the output.
  if (!TokenizeLine(it->second, t.line, t.file, repl, ignored)) {
    out.push_back(t);
    return true;
  }
  for (const Token& r : repl)
    if (!Expand(r, out, depth + 1, budget)) return false;
  return true;
}

// defined is settled on the raw tokens, so it tests the name written rather than its expansion.
// Every other token is expanded, and the whole expanded list must be used up by one expression.
bool Preprocessor::EvalCondition(const std::vector<Token>& args, std::size_t start, bool& result, std::string& error) {
  // "defined X" and "defined(X)" are settled before the expression is evaluated.
  std::vector<Token> toks;
  for (std::size_t i = start; i < args.size(); ++i) {
    const Token& t = args[i];
    if (t.kind == Token::Ident && t.text == u"defined") {
      std::size_t n = i + 1;
      bool paren = n < args.size() && args[n].kind == Token::Punct && args[n].text == u"(";
      if (paren) ++n;
      if (n >= args.size() || args[n].kind != Token::Ident) {
        error = Where(t) + "identifier expected after defined";
        return false;
      }
      Token v = t;
      v.kind = Token::Number;
      // The result replaces the defined operator with a number token at the same position.
      v.value = defines_.count(args[n].text) ? 1 : 0;
      toks.push_back(v);
      i = n;
      if (paren) {
        if (i + 1 >= args.size() || args[i + 1].text != u")") {
          error = Where(t) + "')' expected";
          return false;
        }
        ++i;
      }
      continue;
    }
    std::vector<Token> expanded;
    if (!ExpandToken(t, expanded, error)) return false;
    for (auto& e : expanded) {
      if (e.kind == Token::Ident) {  // an unknown name counts as 0
        e.kind = Token::Number;
        e.value = 0;
      }
      toks.push_back(std::move(e));
    }
  }
  if (toks.empty()) {
    error = (args.empty() ? std::string("script(0): ") : Where(args[0])) + "expression expected";
    return false;
  }
  std::size_t pos = 0;
  std::uint32_t v = 0;
  ExprEval eval(toks, pos, nullptr);
  if (!eval.Eval(v, nullptr, error)) return false;
  // Tokens left over after a complete expression are an error.
  if (pos != toks.size()) {
    error = Where(toks[pos]) + "unexpected text after the expression";
    return false;
  }
  result = v != 0;
  return true;
}

// The directive name is the run of identifier characters after '#' and blanks. Conditional
// directives are handled even in inactive text, so groups stay matched. Every other directive is
// ignored there.
bool Preprocessor::Directive(std::u16string_view body, int lineNo, const std::shared_ptr<const std::string>& file,
                             const std::string& includeDir, int depth, std::string& error) {
  std::size_t k = 0;
  while (k < body.size() && IsSpace(body[k])) ++k;
  std::size_t e = k;
  while (e < body.size() && IsIdentChar(body[e])) ++e;
  const std::u16string name(body.substr(k, e - k));
  std::u16string_view rest = body.substr(e);
  const std::string where = *file + "(" + std::to_string(lineNo) + "): ";

  if (name == u"ifdef" || name == u"ifndef" || name == u"if") {
    bool value = false;
    if (Active()) {
      std::vector<Token> args;
      if (!TokenizeLine(rest, lineNo, file, args, error)) return false;
      if (name == u"if") {
        if (!EvalCondition(args, 0, value, error)) return false;
      } else {
        if (args.empty() || args[0].kind != Token::Ident) {
          error = where + "identifier expected";
          return false;
        }
        value = defines_.count(args[0].text) != 0;
        if (name == u"ifndef") value = !value;
      }
    }
    // Inside inactive text value stays false, so no branch of the new group can become active.
    conds_.push_back(Cond{Active(), Active() && value, Active() && value, false});
    return true;
  }
  if (name == u"elif" || name == u"else" || name == u"endif") {
    if (conds_.empty()) {
      error = where + "#" + ToUtf8(name) + " without #if";
      return false;
    }
    Cond& c = conds_.back();
    if (name == u"endif") {
      conds_.pop_back();
      return true;
    }
    if (c.sawElse) {
      error = where + "#" + ToUtf8(name) + " after #else";
      return false;
    }
    if (name == u"else") {
      c.sawElse = true;
      // #else is active only when its parent is and no earlier branch was taken.
      c.active = c.parentActive && !c.taken;
      c.taken = c.taken || c.active;
      return true;
    }
    bool value = false;
    // An #elif's condition is evaluated only when its branch could be chosen, so errors in a
    // skipped #elif are not reported.
    if (c.parentActive && !c.taken) {
      std::vector<Token> args;
      if (!TokenizeLine(rest, lineNo, file, args, error)) return false;
      if (!EvalCondition(args, 0, value, error)) return false;
    }
    c.active = c.parentActive && !c.taken && value;
    c.taken = c.taken || c.active;
    return true;
  }
  if (!Active()) return true;
  if (name == u"define") {
    std::size_t a = 0;
    while (a < rest.size() && IsSpace(rest[a])) ++a;
    std::size_t b = a;
    while (b < rest.size() && IsIdentChar(rest[b])) ++b;
    // A macro name must start with a letter or '_'.
    if (a == b || !IsIdentStart(rest[a])) {
      error = where + "macro name expected";
      return false;
    }
    std::u16string macro(rest.substr(a, b - a));
    if (b < rest.size() && rest[b] == u'(') return true;  // function-like macros play no part in resources
    // The rest of the line, trimmed, is the value. An empty value defines a name that expands to
    // no tokens, and a new #define of a name replaces the old value.
    std::u16string value(rest.substr(b));
    while (!value.empty() && IsSpace(value.front())) value.erase(value.begin());
    while (!value.empty() && IsSpace(value.back())) value.pop_back();
    defines_[macro] = value;
    expansions_.clear();
    return true;
  }
  if (name == u"undef") {
    std::vector<Token> args;
    if (!TokenizeLine(rest, lineNo, file, args, error)) return false;
    // The cache is cleared only when a definition was actually removed.
    if (!args.empty() && args[0].kind == Token::Ident && defines_.erase(args[0].text)) expansions_.clear();
    return true;
  }
  if (name == u"include") {
    std::vector<Token> args;
    // <file> is not a literal: take it by hand.
    std::size_t a = 0;
    while (a < rest.size() && IsSpace(rest[a])) ++a;
    Token at;
    at.line = lineNo;
    at.file = file;
    if (a < rest.size() && rest[a] == u'<') {
      std::size_t b = rest.find(u'>', a);
      if (b == std::u16string_view::npos) {
        error = where + "'>' expected";
        return false;
      }
      Token t = at;
      t.kind = Token::Punct;  // marks the <...> form
      t.text.assign(rest.substr(a + 1, b - a - 1));
      args.push_back(t);
    } else {
      if (!TokenizeLine(rest, lineNo, file, args, error)) return false;
      if (args.empty() || args[0].kind != Token::String) {
        error = where + "file name expected";
        return false;
      }
    }
    return Include(args, at, includeDir, depth, error);
  }
  if (name == u"pragma" || name == u"line" || name == u"error" || name.empty()) {
    if (name == u"error") {
      // The message text follows "#error" exactly as written, including its leading blanks.
      error = where + "#error" + ToUtf8(rest);
      return false;
    }
    return true;  // #pragma code_page was applied when the text was decoded
  }
  error = where + "unknown directive #" + ToUtf8(name);
  return false;
}

// The name is looked up beside includeDir, the including file's directory. A name containing "..",
// an absolute name or an empty name is never found. A <...> include or a known system header that
// is not found is passed over; any other missing file fails.
bool Preprocessor::Include(const std::vector<Token>& args, const Token& at, const std::string& includeDir, int depth,
                           std::string& error) {
  const std::string where = Where(at);
  std::string name = ToUtf8(args[0].text);
  for (auto& c : name)
    if (c == '\\') c = '/';
  const bool angle = args[0].kind == Token::Punct;
  if (depth + 1 > kMaxIncludeDepth) {
    error = where + "includes nested too deeply";
    return false;
  }
  // Find the file beside the script, each component without regard to case.
  std::string host = includeDir;
  bool found = !includeDir.empty() && name.find("..") == std::string::npos && !name.empty() && name[0] != '/';
  if (found) {
    std::size_t p = 0;
    while (p <= name.size()) {
      std::size_t q = name.find('/', p);
      if (q == std::string::npos) q = name.size();
      std::string comp = name.substr(p, q - p);
      p = q + 1;
      if (comp.empty() || comp == ".") continue;
      std::string entry = FindEntryNoCase(host, comp);
      if (entry.empty()) {
        found = false;
        break;
      }
      host += "/" + entry;
    }
  }
  std::string bytes;
  if (!found || !ReadHostFile(host, bytes)) {
    if (angle || IsSystemHeader(name)) return true;  // the compiler's headers: not needed
    error = where + "cannot open include file " + name;
    return false;
  }
  // .h, .c and .hpp files give only their directives. Any other included file also gives tokens to
  // the resource statements.
  const bool headerOnly = EndsWithNoCase(name, ".h") || EndsWithNoCase(name, ".c") || EndsWithNoCase(name, ".hpp");
  // Includes inside the included file are resolved from its own directory.
  std::string dir = host.substr(0, host.rfind('/'));
  // Messages from the included file name it as the script wrote it.
  return RunText(DecodeScript(bytes), dir, name, headerOnly, depth + 1, error);
}

}  // namespace plat::rc
