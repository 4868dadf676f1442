#include "pages/template_words.h"

#include <cstring>

#include "win/resources.h"
#include "win/window.h"

namespace {

// A reader over the template's bytes that never reads past them.
class Reader {
 public:
  Reader(const unsigned char* data, DWORD size) : data_(data), size_(size) {}
  [[nodiscard]] bool Ok() const { return ok_; }
  WORD Word() {
    if (at_ + 2 > size_) return Fail();
    WORD w;
    std::memcpy(&w, data_ + at_, 2);
    at_ += 2;
    return w;
  }
  DWORD Dword() {
    const WORD low = Word();
    return low | (static_cast<DWORD>(Word()) << 16);
  }
  void Skip(DWORD n) {
    if (at_ + n > size_) Fail();
    else at_ += n;
  }
  void AlignDword() { Skip((4 - at_ % 4) % 4); }
  // A name or ordinal (0: none, 0xFFFF: an ordinal follows, else a string); an ordinal
  // goes to *ordinal (0 for a name).
  std::u16string NameOrOrdinal(WORD* ordinal = nullptr) {
    std::u16string s;
    WORD first = Word();
    if (ordinal) *ordinal = 0;
    if (first == 0xFFFF) {
      const WORD value = Word();
      if (ordinal) *ordinal = value;
      return s;
    }
    while (ok_ && first) {
      s.push_back(static_cast<char16_t>(first));
      first = Word();
    }
    return s;
  }

 private:
  WORD Fail() {
    ok_ = false;
    at_ = size_;
    return 0;
  }
  const unsigned char* data_;
  DWORD size_;
  DWORD at_ = 0;
  bool ok_ = true;
};

constexpr WORD kStaticOrdinal = 0x0082;

}  // namespace

bool ReadTemplateWords(HMODULE module, WORD dialogId, TemplateWords* out) {
  if (!out || !module) return false;
  *out = TemplateWords{};
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(dialogId), RT_DIALOG);
  if (!info) return false;
  HGLOBAL loaded = LoadResource(module, info);
  const auto* data = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
  const DWORD size = SizeofResource(module, info);
  if (!data || !size) return false;
  Reader r(data, size);
  const WORD version = r.Word();
  const WORD signature = r.Word();
  const bool extended = version == 1 && signature == 0xFFFF;
  DWORD style = 0;
  if (extended) {
    r.Dword();  // help id
    r.Dword();  // extended style
    style = r.Dword();
  } else {
    style = version | (static_cast<DWORD>(signature) << 16);
    r.Dword();  // extended style
  }
  const WORD count = r.Word();
  r.Skip(8);  // x, y, cx, cy
  r.NameOrOrdinal();  // menu
  r.NameOrOrdinal();  // class
  out->caption = r.NameOrOrdinal();
  if (style & DS_SETFONT) {
    r.Word();  // point size
    if (extended) r.Skip(4);  // weight, italic, character set
    r.NameOrOrdinal();
  }
  std::u16string label;  // the caption of the label right before, colon dropped
  for (WORD i = 0; i < count && r.Ok(); ++i) {
    r.AlignDword();
    DWORD id = 0;
    if (extended) {
      r.Dword();  // help id
      r.Dword();  // extended style
      r.Dword();  // style
      r.Skip(8);
      id = r.Dword();
    } else {
      r.Dword();  // style
      r.Dword();  // extended style
      r.Skip(8);
      id = r.Word();
    }
    WORD ordinal = 0;
    const std::u16string cls = r.NameOrOrdinal(&ordinal);
    const std::u16string caption = r.NameOrOrdinal();
    const WORD extra = r.Word();
    r.Skip(extra);
    if (!r.Ok()) break;
    const bool isStatic = ordinal == kStaticOrdinal || cls == u"Static";
    const bool isLabel = isStatic && !caption.empty() && caption.back() == u':';
    TemplateControlWords c;
    c.id = id;
    c.words = caption.empty() ? label : caption;
    if (isLabel) c.words.pop_back();
    out->controls.push_back(c);
    label = isLabel ? caption.substr(0, caption.size() - 1) : std::u16string();
  }
  return r.Ok();
}
