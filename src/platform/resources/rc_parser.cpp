// Resource scripts, second stage: statements into a resource table.
#include <map>

#include "plat/codepage.h"
#include "plat/paths.h"
#include "plat/rc_script.h"
#include "plat/wstr.h"
#include "rc_dialog.h"
#include "rc_preprocessor.h"

namespace plat {
namespace {

using rc::Token;

// Numeric type ids stored as ResId::Int types. An ICON or CURSOR statement is filed under its
// group id (14 or 12), while the images inside it are stored under 3 or 1.
constexpr WORD RT_CURSOR_ID = 1;
constexpr WORD RT_BITMAP_ID = 2;
constexpr WORD RT_ICON_ID = 3;
constexpr WORD RT_MENU_ID = 4;
constexpr WORD RT_DIALOG_ID = 5;
constexpr WORD RT_STRING_ID = 6;
constexpr WORD RT_FONT_ID = 8;
constexpr WORD RT_ACCELERATOR_ID = 9;
constexpr WORD RT_RCDATA_ID = 10;
constexpr WORD RT_MESSAGETABLE_ID = 11;
constexpr WORD RT_GROUP_CURSOR_ID = 12;
constexpr WORD RT_GROUP_ICON_ID = 14;
constexpr WORD RT_VERSION_ID = 16;
constexpr WORD RT_PLUGPLAY_ID = 19;
constexpr WORD RT_VXD_ID = 20;
constexpr WORD RT_ANICURSOR_ID = 21;
constexpr WORD RT_ANIICON_ID = 22;
constexpr WORD RT_HTML_ID = 23;
constexpr WORD RT_MANIFEST_ID = 24;
constexpr WORD RT_DLGINIT_ID = 240;
constexpr WORD RT_TOOLBAR_ID = 241;

// How the body of a resource statement is read.
enum class Body {
  Data,        // RCDATA and user-defined types: a file name, or BEGIN numbers and strings END
  Bitmap,      // a bitmap file, kept without its 14-byte file header
  FileSkipped, // a file resource not kept yet
  BlockSkipped, // a statement with a header and a BEGIN ... END block, not kept
  Dialog,       // DIALOG: a dialog template
  DialogEx,     // DIALOGEX: a dialog template with help ids and a full font
  Icon,         // an .ico file: RT_ICON images and their RT_GROUP_ICON
  Cursor,       // a .cur file: RT_CURSOR images and their RT_GROUP_CURSOR
  Menu          // MENU: a menu template (MENUITEMTEMPLATEHEADER and its items)
};

// One row of kTypes: the keyword, matched without regard to case, the type id it stores, and how
// its body is read.
struct TypeKeyword {
  const char16_t* word;
  WORD id;
  Body body;
};

// Extended menus, accelerators, version blocks, tool bars and fonts are read over: nothing
// the driver does loads them.
const TypeKeyword kTypes[] = {
    {u"RCDATA", RT_RCDATA_ID, Body::Data},
    {u"HTML", RT_HTML_ID, Body::Data},
    {u"MANIFEST", RT_MANIFEST_ID, Body::Data},
    {u"MESSAGETABLE", RT_MESSAGETABLE_ID, Body::Data},
    {u"PLUGPLAY", RT_PLUGPLAY_ID, Body::Data},
    {u"VXD", RT_VXD_ID, Body::Data},
    {u"BITMAP", RT_BITMAP_ID, Body::Bitmap},
    {u"ICON", RT_GROUP_ICON_ID, Body::Icon},
    {u"CURSOR", RT_GROUP_CURSOR_ID, Body::Cursor},
    {u"FONT", RT_FONT_ID, Body::FileSkipped},
    {u"ANICURSOR", RT_ANICURSOR_ID, Body::FileSkipped},
    {u"ANIICON", RT_ANIICON_ID, Body::FileSkipped},
    {u"DIALOG", RT_DIALOG_ID, Body::Dialog},
    {u"DIALOGEX", RT_DIALOG_ID, Body::DialogEx},
    {u"MENU", RT_MENU_ID, Body::Menu},
    {u"MENUEX", RT_MENU_ID, Body::BlockSkipped},
    {u"ACCELERATORS", RT_ACCELERATOR_ID, Body::BlockSkipped},
    {u"VERSIONINFO", RT_VERSION_ID, Body::BlockSkipped},
    {u"TOOLBAR", RT_TOOLBAR_ID, Body::BlockSkipped},
    {u"DLGINIT", RT_DLGINIT_ID, Body::BlockSkipped},
    {u"DESIGNINFO", 0, Body::BlockSkipped},
};

// Memory options are accepted and stepped over by Options between a resource's type and its body.
// They change nothing in the table that is built.
const char16_t* const kMemoryOptions[] = {u"PRELOAD", u"LOADONCALL", u"FIXED",  u"MOVEABLE", u"DISCARDABLE",
                                          u"PURE",    u"IMPURE",     u"SHARED", u"NONSHARED"};

// Walks the preprocessed tokens once, with pos_ as the cursor. Most resources go into out_ as
// their statements end. Strings collect per language in strings_ and are written as blocks only by
// Finish. The token vector must be non-empty and end with an End token, because Peek falls back on
// its last element.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, const std::string& baseDir, ResourceTable& out, std::string& error)
      : t_(tokens), baseDir_(baseDir), out_(out), error_(error) {}

  // Top-level statements are LANGUAGE (sets the default for the statements after it), STRINGTABLE
  // or a named resource. The first failure stops the run with error_ set, and Finish runs only
  // after every statement has parsed.
  bool Run() {
    while (Peek().kind != Token::End) {
      if (IsWord(u"LANGUAGE")) {
        ++pos_;
        if (!Language(language_)) return false;
      } else if (IsWord(u"STRINGTABLE")) {
        ++pos_;
        if (!StringTable()) return false;
      } else if (!NamedResource()) {
        return false;
      }
    }
    return Finish();
  }

 private:
  // Past the end, Peek answers the final End token that Preprocessor::Run appends, so lookahead
  // does not index beyond the vector.
  const Token& Peek(std::size_t ahead = 0) const { return pos_ + ahead < t_.size() ? t_[pos_ + ahead] : t_.back(); }
  bool IsWord(const char16_t* w, std::size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == Token::Ident && EqualNoCase(t.text, w);
  }
  bool IsPunct(const char16_t* p) const { return Peek().kind == Token::Punct && Peek().text == p; }
  // BEGIN/END and braces are interchangeable everywhere a block is read.
  bool IsBegin() const { return IsWord(u"BEGIN") || IsPunct(u"{"); }
  bool IsEnd() const { return IsWord(u"END") || IsPunct(u"}"); }
  // The message points at the current token, which may lie after the start of the failing
  // statement.
  bool Fail(const std::string& what) {
    error_ = rc::Where(Peek()) + what;
    return false;
  }

  // Moves pos_ past the expression. isLong reports an L suffix, which DataBlock uses to choose 4
  // bytes over 2.
  bool Expr(std::uint32_t& v, bool* isLong = nullptr) {
    rc::ExprEval eval(t_, pos_, nullptr);  // names are already replaced by their definitions
    return eval.Eval(v, isLong, error_);
  }

  // A LANGID holds the sublanguage in its top 6 bits and the primary language in its low 10. For
  // example, LANG_ENGLISH 0x09 with SUBLANG_ENGLISH_US 0x01 gives (1 << 10) | 9 = 0x0409.
  bool Language(LANGID& lang) {
    std::uint32_t primary = 0, sub = 0;
    if (!Expr(primary)) return false;
    if (!IsPunct(u",")) return Fail("',' expected in LANGUAGE");
    ++pos_;
    if (!Expr(sub)) return false;
    // These limits keep each part inside its bit field, so the shift cannot spill into the other
    // part.
    if (primary > 0x3FF || sub > 0x3F) return Fail("language out of range");
    lang = static_cast<LANGID>((sub << 10) | primary);
    return true;
  }

  // Options between a resource's type and its body; LANGUAGE sets that resource's language.
  bool Options(LANGID& lang) {
    // Options may come in any order and any number; the first token that is none of them ends the
    // loop. lang is the statement's own copy, so a LANGUAGE here leaves language_ alone.
    for (;;) {
      bool memory = false;
      for (const char16_t* w : kMemoryOptions)
        if (IsWord(w)) memory = true;
      if (memory) {
        ++pos_;
      } else if (IsWord(u"LANGUAGE")) {
        ++pos_;
        if (!Language(lang)) return false;
      } else if (IsWord(u"CHARACTERISTICS") || IsWord(u"VERSION")) {
        ++pos_;
        std::uint32_t ignored = 0;
        if (!Expr(ignored)) return false;
      } else {
        return true;
      }
    }
  }

  // Entries are "id, text" or "id text". strings_ keeps one map per language across every
  // STRINGTABLE block, so an id must be unique within its language over the whole script. Nothing
  // reaches out_ until Finish.
  bool StringTable() {
    LANGID lang = language_;
    if (!Options(lang)) return false;
    if (!IsBegin()) return Fail("BEGIN expected");
    ++pos_;
    auto& table = strings_[lang];
    while (!IsEnd()) {
      if (Peek().kind == Token::End) return Fail("END expected");
      // A copy, so that error messages still point at the id after Expr has moved pos_.
      const Token at = Peek();
      std::uint32_t id = 0;
      if (!Expr(id)) return false;
      // Ids must fit a WORD, because Finish files id >> 4 as the block number.
      if (id > 0xFFFF) {
        error_ = rc::Where(at) + "string id " + std::to_string(id) + " out of range";
        return false;
      }
      // The comma between id and text is optional.
      if (IsPunct(u",")) ++pos_;
      if (Peek().kind != Token::String) return Fail("string expected");
      std::u16string text;
      while (Peek().kind == Token::String) text += t_[pos_++].text;  // adjacent literals join
      // A second entry with the same id in the same language fails, even when it sits in another
      // STRINGTABLE block.
      if (!table.emplace(static_cast<WORD>(id), std::move(text)).second) {
        error_ = rc::Where(at) + "duplicate string id " + std::to_string(id);
        return false;
      }
    }
    ++pos_;
    return true;
  }

  // Backslashes become '/' first, and the rewritten name is the cache key, so "a\\b.bmp" and
  // "a/b.bmp" share one read. The name is resolved under baseDir_ one component at a time,
  // matching each directory entry without regard to case. An empty baseDir_, an absolute name or
  // any ".." component is refused.
  bool ReadFile(const Token& nameTok, std::vector<BYTE>& bytes) {
    std::string name = ToUtf8(nameTok.text);
    for (auto& c : name)
      if (c == '\\') c = '/';
    // A file the script names again (a bitmap shared by many controls) is read once.
    if (auto it = read_.find(name); it != read_.end()) {
      bytes = it->second;
      return true;
    }
    std::string host = baseDir_;
    bool ok = !baseDir_.empty() && !name.empty() && name[0] != '/';
    std::size_t p = 0;
    // Using <= lets the last component (after the final '/') be visited. Empty components, from
    // doubled or trailing slashes, are skipped.
    while (ok && p <= name.size()) {
      std::size_t q = name.find('/', p);
      if (q == std::string::npos) q = name.size();
      std::string comp = name.substr(p, q - p);
      p = q + 1;
      if (comp.empty() || comp == ".") continue;
      if (comp == "..") {
        ok = false;
        break;
      }
      std::string entry = FindEntryNoCase(host, comp);
      // When a component is not found, ok becomes false and the loop ends before the next
      // component.
      if (entry.empty()) ok = false;
      host += "/" + entry;
    }
    std::string s;
    // The read is noted as a data file (true), so the caller's record of files read includes it.
    if (!ok || !rc::ReadNotedFile(host, s, true)) {
      error_ = rc::Where(nameTok) + "cannot open file " + name;
      return false;
    }
    bytes.assign(s.begin(), s.end());
    read_.emplace(name, bytes);
    return true;
  }

  // Wide literals go in as UTF-16LE code units. Narrow literals go in through WideToAnsi with 0 as
  // its second argument. No NUL is added after either. Each number takes 2 little-endian bytes, or
  // 4 with an L suffix: 0x12345L gives 45 23 01 00, while 0x12345 gives just 45 23.
  bool DataBlock(std::vector<BYTE>& data) {
    ++pos_;  // BEGIN
    while (!IsEnd()) {
      if (Peek().kind == Token::End) return Fail("END expected");
      if (Peek().kind == Token::String) {
        const Token& s = t_[pos_++];
        if (s.wide) {
          for (WCHAR c : s.text) {
            data.push_back(static_cast<BYTE>(c & 0xFF));
            data.push_back(static_cast<BYTE>(c >> 8));
          }
        } else {
          const std::string bytes = WideToAnsi(s.text, 0);
          data.insert(data.end(), bytes.begin(), bytes.end());
        }
      } else {
        std::uint32_t v = 0;
        bool isLong = false;
        if (!Expr(v, &isLong)) return false;
        const int n = isLong ? 4 : 2;
        for (int i = 0; i < n; ++i) data.push_back(static_cast<BYTE>((v >> (8 * i)) & 0xFF));
      }
      // Commas between items are optional.
      if (IsPunct(u",")) ++pos_;
    }
    ++pos_;
    return true;
  }

  // Header tokens before BEGIN are passed over unread. Depth then counts nested blocks: for BEGIN
  // BEGIN END END it goes 1, 2, 1, 0 and stops after the fourth token.
  bool SkipBlock() {
    // The header runs to the first BEGIN; the block ends at its matching END.
    while (!IsBegin()) {
      if (Peek().kind == Token::End) return Fail("BEGIN expected");
      ++pos_;
    }
    int depth = 0;
    do {
      if (Peek().kind == Token::End) return Fail("END expected");
      if (IsBegin()) ++depth;
      else if (IsEnd()) --depth;
      ++pos_;
    } while (depth > 0);
    return true;
  }

  // Items of a menu level up to its END, as the menu template holds them: each item's
  // flags (MF_POPUP for a pop-up, MF_END on the level's last item), a command item's id,
  // its text with a NUL; a pop-up's items follow it.
  bool MenuLevel(std::vector<BYTE>& out, int depth) {
    // Caps the recursion through nested POPUPs at 33 levels.
    if (depth > 32) return Fail("menu nested too deeply");
    if (!IsBegin()) return Fail("BEGIN expected");
    ++pos_;
    // Items are buffered because MF_END can only be set on the last one after the level's END is
    // reached. Each pop-up's child bytes are kept aside so they follow the pop-up's own record.
    struct Item {
      WORD flags = 0;
      WORD id = 0;
      std::u16string text;
      std::vector<BYTE> children;
    };
    std::vector<Item> items;
    auto put = [&out](WORD w) {
      out.push_back(static_cast<BYTE>(w & 0xFF));
      out.push_back(static_cast<BYTE>(w >> 8));
    };
    while (!IsEnd()) {
      if (Peek().kind == Token::End) return Fail("END expected");
      Item item;
      const bool popup = IsWord(u"POPUP");
      if (!popup && !IsWord(u"MENUITEM")) return Fail("MENUITEM or POPUP expected");
      ++pos_;
      // A separator stays with flags 0, id 0 and empty text, so it is written as 0, 0 and a single
      // NUL.
      if (!popup && IsWord(u"SEPARATOR")) {
        ++pos_;
        items.push_back(std::move(item));
        continue;
      }
      if (Peek().kind != Token::String) return Fail("menu text expected");
      while (Peek().kind == Token::String) item.text += t_[pos_++].text;
      if (!popup) {
        if (!IsPunct(u",")) return Fail("',' expected in MENUITEM");
        ++pos_;
        std::uint32_t id = 0;
        if (!Expr(id)) return false;
        item.id = static_cast<WORD>(id);
      }
      // Options: GRAYED, INACTIVE, CHECKED, MENUBARBREAK, MENUBREAK, HELP.
      static const struct {
        const char16_t* word;
        WORD flag;
      } kOptions[] = {{u"GRAYED", 0x1},       {u"INACTIVE", 0x2},  {u"CHECKED", 0x8},
                      {u"MENUBARBREAK", 0x20}, {u"MENUBREAK", 0x40}, {u"HELP", 0x4000}};
      // Any number of commas may separate options. The first token that is neither a comma nor a
      // known option ends the list.
      for (;;) {
        if (IsPunct(u",")) {
          ++pos_;
          continue;
        }
        bool known = false;
        for (const auto& o : kOptions)
          if (IsWord(o.word)) {
            item.flags |= o.flag;
            known = true;
          }
        if (!known) break;
        ++pos_;
      }
      // Pop-ups carry no id. 0x10 both marks them and tells the writing loop below to leave out
      // the id word.
      if (popup) {
        item.flags |= 0x10;  // MF_POPUP
        if (!MenuLevel(item.children, depth + 1)) return false;
      }
      items.push_back(std::move(item));
    }
    ++pos_;
    // Every level of the template ends with an item marked as the last: an empty pop-up would
    // leave its level without an end, and the reader would take the items after it as its own.
    if (items.empty()) return Fail("a menu level without items");
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Item& item = items[i];
      // The final item of the level gets 0x80: with three items, only the third is written with
      // flags | 0x80.
      put(static_cast<WORD>(item.flags | (i + 1 == items.size() ? 0x80 : 0)));  // MF_END
      if (!(item.flags & 0x10)) put(item.id);
      // The text is written as UTF-16 code units, then one zero word.
      for (char16_t c : item.text) put(c);
      put(0);
      out.insert(out.end(), item.children.begin(), item.children.end());
    }
    return true;
  }

  // A resource's name is a single token: a number up to 0xFFFF, or an identifier or string kept as
  // a text name. An identifier still present after expansion is an undefined name. The type is a
  // keyword from kTypes, another word (a user-defined type), a number or a string.
  bool NamedResource() {
    const Token nameTok = Peek();
    ResId name;
    // A numeric name is the token's own value; no expression is evaluated here.
    if (nameTok.kind == Token::Number) {
      if (nameTok.value > 0xFFFF) return Fail("resource id out of range");
      name = ResId::Int(static_cast<WORD>(nameTok.value));
    } else if (nameTok.kind == Token::Ident || nameTok.kind == Token::String) {
      name = ResId::Str(nameTok.text);
    } else {
      return Fail("resource name expected");
    }
    ++pos_;
    const Token typeTok = Peek();
    ResId type;
    Body body = Body::Data;
    bool keep = true;
    if (typeTok.kind == Token::Ident) {
      const TypeKeyword* kw = nullptr;
      for (const auto& k : kTypes)
        if (EqualNoCase(typeTok.text, k.word)) kw = &k;
      if (kw) {
        type = ResId::Int(kw->id);
        body = kw->body;
        keep = kw->id != 0;
      } else {
        type = ResId::Str(typeTok.text);  // a user-defined type by name
      }
    } else if (typeTok.kind == Token::Number) {
      if (typeTok.value > 0xFFFF) return Fail("resource type out of range");
      // String resources are built only from STRINGTABLE blocks by Finish, so a statement of
      // numeric type 6 is refused.
      if (typeTok.value == RT_STRING_ID) return Fail("string resources are written as STRINGTABLE");
      type = ResId::Int(static_cast<WORD>(typeTok.value));
    } else if (typeTok.kind == Token::String) {
      type = ResId::Str(typeTok.text);
    } else {
      return Fail("resource type expected");
    }
    ++pos_;
    // Skipped blocks return before options are read; SkipBlock passes over everything up to BEGIN.
    if (body == Body::BlockSkipped) return SkipBlock();
    LANGID lang = language_;
    if (body == Body::Dialog || body == Body::DialogEx) {
      std::vector<BYTE> dialog;
      // ParseDialog reads on from pos_, including the dialog's own options. It may change lang.
      if (!rc::ParseDialog(t_, pos_, body == Body::DialogEx, lang, dialog, error_)) return false;
      return AddResource(nameTok, ResourceEntry{type, name, lang, std::move(dialog)});
    }
    if (!Options(lang)) return false;
    std::vector<BYTE> data;
    if (body == Body::Menu) {
      // A menu template starts with four zero bytes, then the items of its top level.
      data = {0, 0, 0, 0};  // MENUITEMTEMPLATEHEADER: version 0, offset 0
      if (!MenuLevel(data, 0)) return false;
      return AddResource(nameTok, ResourceEntry{type, name, lang, std::move(data)});
    }
    if (Peek().kind == Token::String) {
      const Token fileTok = t_[pos_++];
      // The file name is consumed but not opened, so a missing font or animated file is no error.
      if (body == Body::FileSkipped) return true;
      if (!ReadFile(fileTok, data)) return false;
      if (body == Body::Icon || body == Body::Cursor) return IconGroup(nameTok, fileTok, type, name, lang, data);
      if (body == Body::Bitmap) {
        // A bitmap file must start with 'B' 'M' and be at least 14 bytes long. The stored resource
        // starts right after that file header.
        if (data.size() < 14 || data[0] != 'B' || data[1] != 'M') {
          error_ = rc::Where(fileTok) + "not a bitmap file";
          return false;
        }
        data.erase(data.begin(), data.begin() + 14);
      }
    } else if (IsBegin() && body == Body::Data) {
      if (!DataBlock(data)) return false;
    } else {
      return Fail("file name or BEGIN expected");
    }
    if (!keep) return true;
    // out_.Add answering false is taken as a duplicate type, name and language.
    if (!out_.Add(ResourceEntry{type, name, lang, std::move(data)})) {
      error_ = rc::Where(nameTok) + "duplicate resource " + ToUtf8(nameTok.text);
      return false;
    }
    return true;
  }

  bool AddResource(const Token& nameTok, ResourceEntry entry) {
    if (!out_.Add(std::move(entry))) {
      error_ = rc::Where(nameTok) + "duplicate resource " + ToUtf8(nameTok.text);
      return false;
    }
    return true;
  }

  // An icon or cursor file: each image is a resource of its own, numbered across the
  // script, and the group under the statement's name lists them.
  bool IconGroup(const Token& nameTok, const Token& fileTok, const ResId& type, const ResId& name, LANGID lang,
                 const std::vector<BYTE>& file) {
    const bool cursor = type.isInt && type.id == RT_GROUP_CURSOR_ID;
    std::vector<std::pair<WORD, std::vector<BYTE>>> images;
    std::vector<BYTE> group;
    std::string what;
    // SplitIconFile is handed this counter by reference, and icons and cursors number separately,
    // so image ids continue from one ICON or CURSOR statement to the next.
    WORD& next = cursor ? nextCursorId_ : nextIconId_;
    if (!rc::SplitIconFile(file, cursor, next, images, group, what)) {
      error_ = rc::Where(fileTok) + what;
      return false;
    }
    // Images are added before their group. A clash on an image id is reported against the
    // statement's name.
    for (auto& [id, bytes] : images)
      if (!AddResource(nameTok, ResourceEntry{ResId::Int(cursor ? RT_CURSOR_ID : RT_ICON_ID), ResId::Int(id), lang,
                                              std::move(bytes)}))
        return false;
    return AddResource(nameTok, ResourceEntry{type, name, lang, std::move(group)});
  }

  // Each language's strings are stored in blocks of 16 ids. Block b holds ids 16b to 16b+15 and is
  // filed under name b+1: id 100 is in block 6, stored as RT_STRING name 7. The result of out_.Add
  // is not checked here.
  bool Finish() {
    for (const auto& [lang, strings] : strings_) {
      std::map<WORD, bool> blocks;
      // The map's keys give each block once, in ascending order.
      for (const auto& [id, text] : strings) blocks[static_cast<WORD>(id >> 4)] = true;
      for (const auto& [block, unused] : blocks) {
        (void)unused;
        ResourceEntry e{ResId::Int(RT_STRING_ID), ResId::Int(static_cast<WORD>(block + 1)), lang,
                        BuildStringBlock(strings, block)};
        out_.Add(std::move(e));
      }
    }
    return true;
  }

  // The tokens are borrowed and must outlive the Parser.
  const std::vector<Token>& t_;
  std::size_t pos_ = 0;
  std::string baseDir_;
  ResourceTable& out_;
  std::string& error_;
  std::map<std::string, std::vector<BYTE>> read_;  // the files read so far, by the name written
  // Image id counters start at 1 for each parse.
  WORD nextIconId_ = 1;
  WORD nextCursorId_ = 1;
  LANGID language_ = 0x0409;  // the resource compiler's default: English (United States)
  // Per language, string id to text, kept sorted so Finish meets the blocks in order.
  std::map<LANGID, std::map<WORD, std::u16string>> strings_;
};

}  // namespace

// The script is preprocessed, then parsed into a local table, and out is replaced only when both
// stages succeed. The include directory is also the base under which data files are looked up.
bool ParseResourceScriptText(std::string_view bytes, const std::string& includeDir, const std::string& displayName,
                             ResourceTable& out, std::string& error) {
  error.clear();
  rc::Preprocessor pp;
  if (!pp.Run(bytes, includeDir, displayName, error)) return false;
  ResourceTable table;
  Parser parser(pp.Tokens(), includeDir, table, error);
  if (!parser.Run()) return false;
  out = std::move(table);
  return true;
}

bool ParseResourceScriptFile(const std::string& hostPath, ResourceTable& out, std::string& error) {
  std::string bytes;
  if (!rc::ReadNotedFile(hostPath, bytes)) {
    error = hostPath + ": cannot open";
    return false;
  }
  const std::size_t slash = hostPath.rfind('/');
  // For "res/app.rc" the directory is "res" and the display name "app.rc". A path with no '/' uses
  // "." as its directory and the whole path as its display name.
  const std::string dir = slash == std::string::npos ? std::string(".") : hostPath.substr(0, slash);
  const std::string display = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  return ParseResourceScriptText(bytes, dir, display, out, error);
}

}  // namespace plat
