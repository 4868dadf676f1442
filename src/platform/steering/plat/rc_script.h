// Resource modules: the resources of a module, as read from a resource script (.rc).
//
// The script language is a subset of the Windows resource-script syntax:
//  - preprocessor lines: #define NAME value (object-like), #undef, #include "file" (a file
//    beside the script, found without regard to case; of a .h or .c file only the
//    preprocessor lines count, as the resource compiler does), #ifdef, #ifndef, #if, #elif,
//    #else, #endif, #pragma (code_page(N) sets the code page of an 8-bit script, others are
//    ignored); comments // and /* */;
//  - LANGUAGE lang, sublang (for the following resources, or inside one resource's header);
//  - STRINGTABLE [options] BEGIN id[,] "text" ... END (or { }), ids as numbers, names
//    defined by #define or expressions of them; literals with "" and the escapes \n \t \r
//    \\ \" \0 \xHH and octal; adjacent literals are joined;
//  - name RCDATA / user-defined type [options] BEGIN numbers and strings END, or with a
//    file name: the file's bytes; name BITMAP "file": the bitmap without its file header;
//  - name DIALOG / DIALOGEX x, y, cx, cy [, help id] with STYLE, EXSTYLE, CAPTION, FONT,
//    CLASS, MENU, LANGUAGE, then BEGIN controls END: CONTROL "text", id, class, style, x, y,
//    cx, cy [, exstyle [, help id]] and the short forms (LTEXT, RTEXT, CTEXT, PUSHBUTTON,
//    DEFPUSHBUTTON, CHECKBOX, AUTOCHECKBOX, RADIOBUTTON, AUTORADIOBUTTON, STATE3, AUTO3STATE,
//    GROUPBOX, PUSHBOX, ICON, EDITTEXT, LISTBOX, COMBOBOX, SCROLLBAR) with the resource
//    compiler's default styles; styles are '|'-joined terms, NOT clearing bits. Both forms
//    are kept as DLGTEMPLATEEX (RT_DIALOG). The window system's names (WS_CHILD, BS_...,
//    IDOK, IDC_STATIC ...) are known without an #include;
//  - name ICON "file.ico" / CURSOR "file.cur": one RT_ICON / RT_CURSOR per image, numbered
//    from 1 across the script, and the RT_GROUP_ICON / RT_GROUP_CURSOR directory;
//  - name MENU [options] BEGIN items END: POPUP "text" [, options] BEGIN items END,
//    MENUITEM "text", id [, options] (GRAYED, INACTIVE, CHECKED, MENUBARBREAK, MENUBREAK,
//    HELP) and MENUITEM SEPARATOR, kept as a menu template (RT_MENU);
//  - MENUEX, ACCELERATORS, VERSIONINFO, TOOLBAR and the other standard types are read over
//    and not kept.
// The text is UTF-8 (a UTF-8 signature is skipped), UTF-16LE when it starts with its
// byte-order mark, or 8-bit text in the code page of a "#pragma code_page(N)" line (1252 or
// 932), which then counts for the whole file.
#pragma once

// Exported by the platform library (built with hidden visibility otherwise).
#pragma GCC visibility push(default)

#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "win/types.h"

namespace plat {

// A resource type or name: an integer id or a string (kept in upper case).
struct ResId {
  bool isInt = true;
  WORD id = 0;
  std::u16string name;

  static ResId Int(WORD v) { return ResId{true, v, {}}; }
  static ResId Str(std::u16string_view s);
  // From the LPCWSTR form of the Win32 calls: an integer resource (high bits zero),
  // "#123" (a number), or a name. False for null.
  static bool FromPointer(LPCWSTR p, ResId& out);
  bool operator==(const ResId& o) const { return isInt == o.isInt && (isInt ? id == o.id : name == o.name); }
};

struct ResourceEntry {
  ResId type;
  ResId name;
  LANGID language = 0;
  std::vector<BYTE> data;  // 16-byte aligned by the allocator
};

class ResourceTable {
 public:
  // Adds a resource; false when one of the same type, name and language exists.
  bool Add(ResourceEntry entry);
  // Exact language.
  const ResourceEntry* Find(const ResId& type, const ResId& name, LANGID lang) const;
  // The language Windows would pick without one asked for: the user's language, neutral,
  // the user's primary language with any sublanguage, the system's language, English (US),
  // then the first one in the script.
  const ResourceEntry* FindDefault(const ResId& type, const ResId& name) const;
  // True when the entry belongs to this table.
  bool Owns(const void* entry) const;
  const std::deque<ResourceEntry>& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }

 private:
  // The entries of one type and name, in the order they were added (positions in entries_).
  const std::vector<std::size_t>* Named(const ResId& type, const ResId& name) const;

  std::deque<ResourceEntry> entries_;  // stable addresses: HRSRC values point at them
  std::unordered_map<std::u16string, std::vector<std::size_t>> byName_;  // KeyOf(type, name)
};

// Parses a script. On failure answers false and a message "<file>(<line>): <what>".
bool ParseResourceScriptFile(const std::string& hostPath, ResourceTable& out, std::string& error);
// Parses script bytes; #include looks in includeDir (a host folder; empty: no includes).
bool ParseResourceScriptText(std::string_view bytes, const std::string& includeDir, const std::string& displayName,
                             ResourceTable& out, std::string& error);

// A script file parsed once per process: later calls share the table while the script and
// its includes keep their identity, size and write time; a changed or replaced one is parsed
// again. The files resources' bytes came from (bitmaps, icons, cursors...) are checked by
// ResourceDataUnchanged, when a resource that may come from one is looked for. Null with the
// message on failure (a failure is kept while every file its parse read is unchanged).
// `scriptStat`: the script's stat the caller took just before (the loader's look-up found the
// script with it), so that the script itself is not looked at again.
std::shared_ptr<const ResourceTable> ParsedResourceScript(const std::string& hostPath, std::string& error,
                                                          const struct stat* scriptStat = nullptr);
// Whether the files the resources of the kept parse `table` of the script came from are
// unchanged; when one changed (or the table is no longer the kept one) false, and the next
// ParsedResourceScript parses the script again.
bool ResourceDataUnchanged(const std::string& hostPath, const std::shared_ptr<const ResourceTable>& table);
// How many scripts were parsed through ParsedResourceScript, and forgetting what it keeps.
std::size_t ResourceScriptParses();
// How many file stamps the check of kept parses has taken (one per listed file per check).
std::size_t ResourceScriptStampChecks();
void ForgetParsedResourceScripts();

// The string-table block of strings id & ~15 ... id | 15 in the documented layout: for each
// of the 16 strings a WORD length and that many UTF-16 units, no NULs.
std::vector<BYTE> BuildStringBlock(const std::map<WORD, std::u16string>& strings, WORD blockIndex);

// The resources attached to a loaded module (its resource script); null for an unknown
// handle or a module without resources. NULL stands for the host executable's module.
// Defined by the loader.
// With `dataFiles`, once per load of the module: when a file its resources' bytes came from
// changed since its script was parsed, the script is parsed again and the module answers
// the new table (the old one stays with the module, for the resources handed out from it).
std::shared_ptr<const ResourceTable> ModuleResources(HMODULE module, bool* knownModule = nullptr,
                                                     bool dataFiles = false);
// True when the entry belongs to a table the module answers or answered.
bool ModuleOwnsResource(HMODULE module, const void* entry);

}  // namespace plat

#pragma GCC visibility pop
