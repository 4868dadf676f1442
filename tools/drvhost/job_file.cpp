// The print-job file reader.
#include "job_file.h"

#include "named_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "host_files.h"
#include "host_text.h"

namespace drvhost {
namespace {

[[nodiscard]] bool ParseNumber(const std::string& word, long& out) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 0);
  // strtol with base 0 takes decimal, 0x hex and leading-0 octal, and a sign: "0x10" gives 16,
  // "010" gives 8, "-5" gives -5. errno catches a value beyond long, and the end check rejects
  // trailing characters, so "12a" fails.
  if (errno != 0 || !end || *end != '\0') return false;
  out = v;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Words of hex digit pairs ("1B45", "1b 45") appended as bytes.
[[nodiscard]] bool ParseHexWord(const std::string& word, std::vector<BYTE>& out) {
  // An odd length would leave half a byte, so the word is refused. "1B45" becomes 0x1B then 0x45.
  if (word.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < word.size(); i += 2) {
    const int hi = HexDigit(word[i]);
    const int lo = HexDigit(word[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // For "1B", hi is 1 and lo is 11, giving 27.
    out.push_back(static_cast<BYTE>(hi * 16 + lo));
  }
  return true;
}

// The largest escape input or output the host hands over.
constexpr std::size_t kMaxEscapeBytes = 0x10000;

// escape <code> [hex bytes...] [out=<n>] | escape <code> text <text>
// escape copies <n> | escape passthrough [hex bytes...] | escape passthrough text <text>
[[nodiscard]] bool ParseEscape(const std::string& line, TextStream& words, DrawCall& call, std::string& error) {
  // The kind is set before any check, so a failed call still reads as an escape.
  call.kind = DrawCall::Kind::Escape;
  std::string what;
  if (!(words >> what)) {
    error = "escape wants a code or a name (copies, passthrough)";
    return false;
  }
  const bool passThrough = what == "passthrough";
  if (what == "copies") {
    std::string w;
    long n = 0;
    if (!(words >> w) || !ParseNumber(w, n) || n < 0 || n > 0xFFFFFFFFL) {
      error = "escape copies wants a count";
      return false;
    }
    // "copies" is sent as code 17. The count follows as four little-endian bytes: 3 gives 03 00 00
    // 00. Any words after the count are not read.
    call.escapeCode = 17;
    for (int i = 0; i < 4; ++i) call.input.push_back(static_cast<BYTE>(static_cast<unsigned long>(n) >> (8 * i)));
    return true;
  }
  if (passThrough) {
    call.escapeCode = 19;
  } else {
    long code = 0;
    // Any first word other than copies or passthrough must be a number that fits in 32 bits
    // unsigned. Otherwise it is reported as an unknown escape.
    if (!ParseNumber(what, code) || code < 0 || code > 0xFFFFFFFFL) {
      error = "unknown escape \"" + what + "\"";
      return false;
    }
    call.escapeCode = static_cast<ULONG>(code);
  }
  std::vector<BYTE> data;
  bool text = false;
  // "text" is taken only before any hex bytes. After bytes it goes to ParseHexWord and fails. out=
  // may stand anywhere among the bytes, but not after text, because text takes the rest of the
  // line.
  for (std::string w; words >> w;) {
    if (w == "text" && data.empty()) {
      // The rest of the line, as it stands, with a NUL (none for pass-through data).
      const std::size_t at = line.find(" text ");
      const std::string rest = at == std::string::npos ? std::string() : line.substr(at + 6);
      data.assign(rest.begin(), rest.end());
      if (!passThrough) data.push_back(0);
      text = true;
      break;
    }
    if (w.rfind("out=", 0) == 0) {
      long n = 0;
      // The output size may be 0 to 65536 bytes; 0 means no output.
      if (!ParseNumber(w.substr(4), n) || n < 0 || static_cast<std::size_t>(n) > kMaxEscapeBytes) {
        error = "out= wants a size up to 65536";
        return false;
      }
      call.outputSize = static_cast<ULONG>(n);
      continue;
    }
    if (!ParseHexWord(w, data)) {
      error = "bad hex bytes \"" + w + "\"";
      return false;
    }
  }
  (void)text;
  if (passThrough) {
    if (data.size() > 0xFFFF) {
      error = "pass-through data holds at most 65535 bytes";
      return false;
    }
    // The pass-through data is prefixed with its length as two little-endian bytes, hence the
    // 65535 limit. 300 bytes gives the prefix 2C 01.
    call.input = {static_cast<BYTE>(data.size()), static_cast<BYTE>(data.size() >> 8)};
    call.input.insert(call.input.end(), data.begin(), data.end());
  } else {
    call.input = std::move(data);
  }
  // The limit is checked on the final input, so for pass-through data the two prefix bytes count
  // too.
  if (call.input.size() > kMaxEscapeBytes) {
    error = "escape input larger than 65536 bytes";
    return false;
  }
  return true;
}

// Coordinates stay well inside 32 bits so that the engine's 28.4 fixed point holds them.
constexpr long kMaxCoord = 1L << 26;

// Numbers separated by commas, each from low to high; false on any other word.
[[nodiscard]] bool ParseNumberList(const std::string& word, long low, long high, std::vector<LONG>& out) {
  // Every piece between commas must parse. An empty piece, as in "1,,2", "1,2," or an empty word,
  // fails. Once the last comma is passed, at goes beyond the size and the loop ends. Callers clear
  // out first, so on failure only their own partial values remain.
  std::size_t at = 0;
  while (at <= word.size()) {
    const std::size_t comma = std::min(word.find(',', at), word.size());
    long v = 0;
    if (!ParseNumber(word.substr(at, comma - at), v) || v < low || v > high) return false;
    out.push_back(static_cast<LONG>(v));
    at = comma + 1;
  }
  return !out.empty();
}

// The words of a text statement between its colour and its characters: glyphs, angle=<n>,
// dx=<n>,<n>... and clip=<l>,<t>,<r>,<b>; "--" ends them. Answers the rest of the line, or
// sets error.
std::string ParseTextOptions(TextStream& words, DrawCall& call, std::string& error) {
  // The whole rest of the line after the colour is read at once. Options are then peeled off its
  // front one word at a time, split on single spaces.
  std::string rest;
  std::getline(words, rest);
  for (;;) {
    rest = std::string(Trim(rest));
    // The first word that is no option starts the text. "--" ends the options, so a text may
    // itself begin with "glyphs" or "dx=". For example, "angle=90 -- glyphs" gives escapement 90
    // and the text "glyphs".
    const std::string word = rest.substr(0, rest.find(' '));
    const std::string after = word.size() < rest.size() ? rest.substr(word.size()) : std::string();
    // A "--" with nothing after it answers empty. ParseJob then rejects that as text without
    // characters, which is why errors are signalled through error rather than by the result.
    if (word == "--") return std::string(Trim(after));
    if (word == "glyphs") {
      call.glyphIndexes = true;
    } else if (word.rfind("angle=", 0) == 0) {
      long v = 0;
      if (!ParseNumber(word.substr(6), v) || v < 0 || v > 359) {
        error = "angle= wants whole degrees from 0 to 359";
        return {};
      }
      call.escapement = static_cast<int>(v);
    } else if (word.rfind("dx=", 0) == 0) {
      // A later dx= replaces an earlier one, and the same holds for clip=.
      call.spacing.clear();
      if (!ParseNumberList(word.substr(3), -kMaxCoord, kMaxCoord, call.spacing)) {
        error = "dx= wants advances in pixels, separated by commas";
        return {};
      }
    } else if (word.rfind("clip=", 0) == 0) {
      call.clip.clear();
      // "0,0,100,50" passes. "100,0,0,50" fails because left lies past right.
      if (!ParseNumberList(word.substr(5), -kMaxCoord, kMaxCoord, call.clip) || call.clip.size() != 4 ||
          call.clip[0] > call.clip[2] || call.clip[1] > call.clip[3]) {
        error = "clip= wants <left>,<top>,<right>,<bottom>, left not past right nor top past bottom";
        return {};
      }
    } else {
      return rest;
    }
    rest = after;
  }
}

}  // namespace

bool ParseJob(const std::string& text, JobPlan& out, std::string& error) {
  // The plan is reset first, so nothing from an earlier use of out survives. On failure, out holds
  // what was parsed up to the bad line.
  out = JobPlan{};
  TextStream in(text, "read job file");
  std::string raw;
  int lineNo = 0;
  // A reset waits for the next page statement. An escape between them is refused. A reset still
  // waiting at the end of the file fails on the reset's own line.
  bool resetPending = false;
  int resetLine = 0;  // the line of the reset that waits for its page
  std::vector<ResetField> pendingReset;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    // A trailing CR is dropped, so files with CRLF line ends parse the same.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line(Trim(raw));
    // Blank lines and comment lines are skipped but still counted, so messages name the real line.
    if (line.empty() || line[0] == '#') continue;
    TextStream words(line, "read job line");
    std::string keyword;
    words >> keyword;
    if (keyword == "document") {
      // The line is trimmed and starts with the keyword, so the rest is the name with its inner
      // spaces. It may be empty.
      out.document = std::string(Trim(line.substr(keyword.size())));
    } else if (keyword == "devmode") {
      out.devmodeFile = std::string(Trim(line.substr(keyword.size())));
      if (out.devmodeFile.empty()) return fail("devmode wants a file name");
    } else if (keyword == "job") {
      std::string w;
      long v = 0;
      // The id starts at 1, because 0 in the plan leaves the choice of id to the spooler.
      if (!(words >> w) || !ParseNumber(w, v) || v < 1 || v > 0xFFFFFFFFL) return fail("job wants a number from 1");
      out.jobId = static_cast<DWORD>(v);
    } else if (keyword == "page") {
      JobPagePlan page;
      // The page takes every field gathered since the last page. Several reset lines combine, in
      // order, duplicates included.
      page.reset = std::move(pendingReset);
      pendingReset.clear();
      resetPending = false;
      out.pages.push_back(std::move(page));
    } else if (keyword == "reset") {
      std::string w;
      while (words >> w) {
        const std::size_t eq = w.find('=');
        // A word must have a non-empty name and value: "paper=" and "=a4" both fail.
        if (eq == std::string::npos || eq == 0 || eq + 1 == w.size()) return fail("reset wants field=value words");
        const std::string name = w.substr(0, eq), value = w.substr(eq + 1);
        if (!IsPublicSettingName(name)) return fail("unknown device-mode field \"" + name + "\"");
        // Applying the value to a zeroed scratch device-mode only checks it, so a bad value is
        // reported on this line. Just the name and text are kept.
        DEVMODEW scratch{};
        std::string wrong;
        if (!ApplyPublicSetting(scratch, name, value, wrong)) return fail(wrong);
        pendingReset.push_back(ResetField{name, value});
      }
      if (pendingReset.empty()) return fail("reset names no field");
      resetPending = true;
      resetLine = lineNo;
    } else if (keyword == "text") {
      if (out.pages.empty()) return fail("text outside a page");
      DrawCall call;
      call.lineNumber = lineNo;
      call.kind = DrawCall::Kind::Text;
      std::string x, y, size, colour;
      long vx = 0, vy = 0, vs = 0, vc = 0;
      // The font is one word, so a font name with spaces cannot be given here.
      if (!(words >> x >> y >> call.font >> size >> colour))
        return fail("text wants <x> <y> <font> <size> <colour> <text>");
      if (!ParseNumber(x, vx) || !ParseNumber(y, vy) || vx < -kMaxCoord || vx > kMaxCoord || vy < -kMaxCoord ||
          vy > kMaxCoord)
        return fail("bad text position");
      if (!ParseNumber(size, vs) || vs < 1 || vs > 4096) return fail("the text size is 1 to 4096 pixels");
      // The colour is limited to 24 bits.
      if (!ParseNumber(colour, vc) || vc < 0 || vc > 0xFFFFFFL) return fail("the colour is a number from 0 to 0xFFFFFF");
      std::string why;
      const std::string rest = ParseTextOptions(words, call, why);
      if (!why.empty()) return fail(why);
      // The text is converted from UTF-8 before the emptiness check.
      call.text = U16(rest);
      if (call.text.empty()) return fail("text without characters");
      call.coords = {static_cast<LONG>(vx), static_cast<LONG>(vy)};
      call.size = static_cast<LONG>(vs);
      call.color = static_cast<ULONG>(vc);
      out.pages.back().calls.push_back(std::move(call));
    } else if (keyword == "escape") {
      DrawCall call;
      call.lineNumber = lineNo;
      std::string why;
      if (!ParseEscape(line, words, call, why)) return fail(why);
      // Escapes before any page belong to the document. After a page they join that page's calls
      // in file order.
      if (out.pages.empty()) {
        if (resetPending) return fail("escape between a reset and its page");
        out.documentEscapes.push_back(std::move(call));
      } else {
        out.pages.back().calls.push_back(std::move(call));
      }
    } else if (keyword == "rect" || keyword == "line" || keyword == "polygon") {
      if (out.pages.empty()) return fail(keyword + " outside a page");
      DrawCall call;
      call.lineNumber = lineNo;
      call.kind = keyword == "rect" ? DrawCall::Kind::Rect : keyword == "line" ? DrawCall::Kind::Line
                                                                               : DrawCall::Kind::Polygon;
      std::vector<std::string> ws;
      for (std::string w; words >> w;) ws.push_back(w);
      if (ws.empty()) return fail(keyword + " wants a colour");
      // A rectangle and a line end with their colour, a polygon starts with it.
      const bool colourFirst = call.kind == DrawCall::Kind::Polygon;
      long color = 0;
      if (!ParseNumber(colourFirst ? ws.front() : ws.back(), color) || color < 0 || color > 0xFFFFFFL)
        return fail("the colour is a number from 0 to 0xFFFFFF");
      call.color = static_cast<ULONG>(color);
      if (colourFirst)
        ws.erase(ws.begin());
      else
        ws.pop_back();
      for (const std::string& w : ws) {
        long v = 0;
        if (!ParseNumber(w, v) || v < -kMaxCoord || v > kMaxCoord) return fail("bad coordinate \"" + w + "\"");
        call.coords.push_back(static_cast<LONG>(v));
      }
      const std::size_t n = call.coords.size();
      // A rectangle or line needs exactly four coordinates. A polygon needs at least three whole
      // pairs.
      if ((call.kind != DrawCall::Kind::Polygon && n != 4) ||
          (call.kind == DrawCall::Kind::Polygon && (n < 6 || n % 2 != 0)))
        return fail(keyword == "polygon" ? "polygon wants a colour, then at least three x y pairs"
                                         : keyword + " wants four coordinates, then a colour");
      out.pages.back().calls.push_back(std::move(call));
    } else {
      // Any other first word fails the whole parse.
      return fail("unknown statement " + Excerpt(keyword));
    }
  }
  if (resetPending) {
    // The line number is moved back so the message points at the reset that never got its page.
    lineNo = resetLine;
    return fail("reset without a following page");
  }
  return true;
}

}  // namespace drvhost
