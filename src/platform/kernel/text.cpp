// Code pages: the Win32 and ntdll conversion calls, lead-byte tests and character steps,
// built on the platform's converters (plat/codepage.h) and the code pages' tables.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "kernel/codepage_tables.h"
#include "plat/codepage.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "win/kernel.h"

namespace {

// Bytes to UTF-16 with every NUL byte kept as a NUL: no double-byte character runs across
// a NUL, so a lead byte right before one is a lone lead byte.
std::u16string Decode(std::string_view bytes, UINT cp, bool* invalid) {
  std::u16string out;
  out.reserve(bytes.size());
  bool bad = false;
  std::size_t start = 0;
  // The loop runs one step past the end so that the last segment is flushed. For "ab", NUL, "c" it
  // converts "ab", appends a NUL, then converts "c". The invalid flag is the OR of every segment's
  // flag.
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == 0) {
      if (i > start) {
        bool segBad = false;
        out += plat::AnsiToWide(bytes.substr(start, i - start), cp, &segBad);
        bad = bad || segBad;
      }
      // A NUL is added only for a real NUL byte, not for the end of input, so the output has
      // exactly as many NULs as the input.
      if (i < bytes.size()) out.push_back(0);
      start = i + 1;
    }
  }
  if (invalid) *invalid = bad;
  return out;
}

// One UTF-16 unit as bytes of the code page; false when it has no mapping.
bool EncodeChar(WCHAR c, UINT cp, std::string& bytes) {
  // A NUL unit becomes one zero byte without going through the converter. For any other unit, the
  // converter's used-default flag is what marks it as unmapped.
  if (c == 0) {
    bytes.assign(1, '\0');
    return true;
  }
  bool used = false;
  bytes = plat::WideToAnsi(std::u16string_view(&c, 1), cp, &used);
  return !used;
}

bool HasLoneSurrogate(std::u16string_view s) {
  // A high surrogate counts as paired only when a low surrogate follows, and the pair is then
  // skipped as one. A low surrogate reached on its own is lone. D83D DE00 gives false; D83D 0041
  // or a lone DC00 gives true.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF) {
      if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        ++i;
        continue;
      }
      return true;
    }
    if (s[i] >= 0xDC00 && s[i] <= 0xDFFF) return true;
  }
  return false;
}

// Encodes for WideCharToMultiByte: the default character replaces what has no mapping.
std::string Encode(std::u16string_view text, UINT cp, LPCSTR defaultChar, bool& usedDefault) {
  usedDefault = false;
  // UTF-8 ignores defaultChar and never reports the default as used.
  if (cp == CP_UTF8) return plat::ToUtf8(text);
  bool any = false;
  // The whole text is converted once first. The per-unit pass runs only when something had no
  // mapping and the caller gave a default character. Without one, the converter's own replacement
  // stays and usedDefault mirrors its flag.
  std::string whole = plat::WideToAnsi(text, cp, &any);
  if (!any || !defaultChar) {
    usedDefault = any;
    return whole;
  }
  std::string def(1, defaultChar[0]);
  // The default takes a second byte only when its first byte is a lead byte of the code page and
  // the second byte is not NUL.
  if (plat::IsLeadByte(cp, static_cast<BYTE>(defaultChar[0])) && defaultChar[1]) def.push_back(defaultChar[1]);
  std::string out;
  std::string one;
  for (WCHAR c : text) {
    if (EncodeChar(c, cp, one)) {
      out += one;
    } else {
      out += def;
      usedDefault = true;
    }
  }
  return out;
}

UINT ValidCodePage(UINT cp) {
  // Aliases such as CP_ACP resolve to the code page they stand for. A result of 0 means failure,
  // so callers test it against zero.
  const UINT r = plat::ResolveCodePage(cp);
  return plat::IsSupportedCodePage(r) ? r : 0;
}

}  // namespace

extern "C" {

UINT WINAPI GetACP() { return plat::Machine().ansiCodePage; }
UINT WINAPI GetOEMCP() { return plat::Machine().oemCodePage; }

BOOL WINAPI IsValidCodePage(UINT CodePage) {
  // The aliases are refused here even though ValidCodePage resolves them for the conversion calls.
  if (CodePage == CP_ACP || CodePage == CP_OEMCP || CodePage == CP_MACCP || CodePage == CP_THREAD_ACP)
    return FALSE;
  return plat::IsSupportedCodePage(CodePage) ? TRUE : FALSE;
}

BOOL WINAPI GetCPInfo(UINT CodePage, LPCPINFO info) {
  CPINFOEXW ex;
  // Every failure of the extended call, including an unknown code page or a null info, is reported
  // as ERROR_INVALID_PARAMETER.
  if (!info || !GetCPInfoExW(CodePage, 0, &ex)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->MaxCharSize = ex.MaxCharSize;
  std::memcpy(info->DefaultChar, ex.DefaultChar, sizeof info->DefaultChar);
  std::memcpy(info->LeadByte, ex.LeadByte, sizeof info->LeadByte);
  return TRUE;
}

BOOL WINAPI GetCPInfoExW(UINT CodePage, DWORD dwFlags, LPCPINFOEXW info) {
  const UINT cp = ValidCodePage(CodePage);
  if (!cp || !info || dwFlags != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Zeroing first leaves the unused LeadByte entries as terminators and keeps the copied name
  // NUL-terminated.
  std::memset(info, 0, sizeof *info);
  info->DefaultChar[0] = '?';
  info->CodePage = cp;
  std::u16string name;
  if (cp == CP_UTF8) {
    info->MaxCharSize = 4;
    info->UnicodeDefaultChar = u'\uFFFD';
    name = u"65001 (UTF-8)";
  } else {
    // The table is used without a null check, so every code page other than UTF-8 that
    // ValidCodePage accepts must have one.
    const plat::CodePageTable* t = plat::FindCodePageTable(cp);
    info->MaxCharSize = t->maxCharSize;
    info->UnicodeDefaultChar = t->unicodeDefault;
    std::size_t at = 0;
    for (const auto& r : t->leadRanges) {
      // With MAX_LEADBYTES at 12, at most five ranges fit. At index 10 the test 12 >= 12 stops the
      // loop, leaving bytes 10 and 11 zero.
      if (at + 2 >= MAX_LEADBYTES) break;  // two NUL bytes end the list
      info->LeadByte[at++] = r.first;
      info->LeadByte[at++] = r.second;
    }
    name = t->name;
  }
  // The name is cut to MAX_PATH - 1 units so that the last element of CodePageName keeps the zero
  // left by memset.
  name.resize(std::min<std::size_t>(name.size(), MAX_PATH - 1));
  std::memcpy(info->CodePageName, name.data(), name.size() * sizeof(WCHAR));
  return TRUE;
}

BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) { return plat::IsLeadByte(CP_ACP, TestChar) ? TRUE : FALSE; }

BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
  // The code page is only validated here; the original value, alias or not, is what goes to the
  // lead-byte test.
  if (!ValidCodePage(CodePage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return plat::IsLeadByte(CodePage, TestChar) ? TRUE : FALSE;
}

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR src, int cbMultiByte, LPWSTR dst,
                               int cchWideChar) {
  // A zero length is refused, as are lengths below -1, an output count without a buffer, and
  // identical source and destination addresses.
  if (!src || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && !dst) ||
      (dst && static_cast<const void*>(dst) == static_cast<const void*>(src))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const UINT cp = ValidCodePage(CodePage);
  if (!cp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // UTF-8 admits only MB_ERR_INVALID_CHARS. Other code pages admit the listed flags, but not
  // MB_PRECOMPOSED and MB_COMPOSITE together.
  const DWORD allowed =
      cp == CP_UTF8 ? MB_ERR_INVALID_CHARS : (MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS);
  if ((dwFlags & ~allowed) || ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // A length of -1 is measured with strlen plus one, so the NUL is converted and counted in the
  // result.
  const std::size_t n = cbMultiByte == -1 ? std::strlen(src) + 1 : static_cast<std::size_t>(cbMultiByte);
  bool invalid = false;
  const std::u16string out = Decode(std::string_view(src, n), cp, &invalid);
  // Without MB_ERR_INVALID_CHARS, invalid input is still converted, using whatever the converter
  // substituted.
  if (invalid && (dwFlags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // The count is returned as an int, so more than 0x7FFFFFFF units cannot be reported.
  if (out.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return 0;
  }
  const int need = static_cast<int>(out.size());
  // A zero output count is a size query, and nothing is written.
  if (cchWideChar == 0) return need;
  if (need > cchWideChar) {
    // A short buffer is still filled. With 6 units needed and room for 4, the first 4 units are
    // written and the call returns 0.
    std::memcpy(dst, out.data(), static_cast<std::size_t>(cchWideChar) * sizeof(WCHAR));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size() * sizeof(WCHAR));
  return need;
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR src, int cchWideChar, LPSTR dst,
                               int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (!src || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 || (cbMultiByte > 0 && !dst) ||
      (dst && static_cast<const void*>(dst) == static_cast<const void*>(src))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const UINT cp = ValidCodePage(CodePage);
  if (!cp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // For UTF-8, a default character or a used-default flag is an invalid parameter, and
  // WC_ERR_INVALID_CHARS is the only flag allowed.
  if (cp == CP_UTF8) {
    if (lpDefaultChar || lpUsedDefaultChar) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (dwFlags & ~WC_ERR_INVALID_CHARS) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
  } else if (dwFlags & ~(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const std::size_t n = cchWideChar == -1 ? plat::WLen(src) + 1 : static_cast<std::size_t>(cchWideChar);
  const std::u16string_view text(src, n);
  // Lone surrogates fail the call only for UTF-8 with WC_ERR_INVALID_CHARS; in every other case
  // they go on to the encoder.
  if (cp == CP_UTF8 && (dwFlags & WC_ERR_INVALID_CHARS) && HasLoneSurrogate(text)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  bool used = false;
  const std::string out = Encode(text, cp, lpDefaultChar, used);
  if (out.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return 0;
  }
  const int need = static_cast<int>(out.size());
  if (cbMultiByte == 0) {
    // The used-default flag is set on a size query and on success, but it is left untouched when
    // the buffer is too small.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
    return need;
  }
  if (need > cbMultiByte) {
    std::memcpy(dst, out.data(), static_cast<std::size_t>(cbMultiByte));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size());
  if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
  return need;
}

// maxBytes is in bytes, so an odd final byte of room is never filled, and output that does not fit
// is cut without an error. With 7 bytes of room and 5 units decoded, 3 units are copied and
// *bytesOut is 6.
NTSTATUS WINAPI RtlMultiByteToUnicodeN(WCHAR* dst, ULONG maxBytes, ULONG* bytesOut, const CHAR* src, ULONG srcBytes) {
  if ((!dst && maxBytes) || (!src && srcBytes)) return STATUS_INVALID_PARAMETER;
  const std::u16string out = srcBytes ? Decode(std::string_view(src, srcBytes), CP_ACP, nullptr) : std::u16string();
  const std::size_t chars = std::min<std::size_t>(out.size(), maxBytes / sizeof(WCHAR));
  if (chars) std::memcpy(dst, out.data(), chars * sizeof(WCHAR));
  if (bytesOut) *bytesOut = static_cast<ULONG>(chars * sizeof(WCHAR));
  return STATUS_SUCCESS;
}

NTSTATUS WINAPI RtlUnicodeToMultiByteN(CHAR* dst, ULONG maxBytes, ULONG* bytesOut, const WCHAR* src, ULONG srcBytes) {
  // A null source is accepted while srcBytes is below sizeof(WCHAR), because the division below
  // then yields no units and src is never read.
  if ((!dst && maxBytes) || (!src && srcBytes >= sizeof(WCHAR))) return STATUS_INVALID_PARAMETER;
  const std::size_t chars = srcBytes / sizeof(WCHAR);
  // Into the caller's buffer directly: the call takes no memory.
  const std::size_t written =
      chars ? plat::WideToAnsiInto(std::u16string_view(src, chars), CP_ACP, dst, maxBytes) : 0;
  if (bytesOut) *bytesOut = static_cast<ULONG>(written);
  return STATUS_SUCCESS;
}

NTSTATUS WINAPI RtlMultiByteToUnicodeSize(ULONG* bytesOut, const CHAR* src, ULONG srcBytes) {
  // The answer is in bytes of UTF-16, which is twice the decoded unit count.
  if (!bytesOut || (!src && srcBytes)) return STATUS_INVALID_PARAMETER;
  const std::u16string out = srcBytes ? Decode(std::string_view(src, srcBytes), CP_ACP, nullptr) : std::u16string();
  *bytesOut = static_cast<ULONG>(out.size() * sizeof(WCHAR));
  return STATUS_SUCCESS;
}

NTSTATUS WINAPI RtlUnicodeToMultiByteSize(ULONG* bytesOut, const WCHAR* src, ULONG srcBytes) {
  if (!bytesOut || (!src && srcBytes >= sizeof(WCHAR))) return STATUS_INVALID_PARAMETER;
  const std::size_t chars = srcBytes / sizeof(WCHAR);
  *bytesOut = chars ? static_cast<ULONG>(plat::WideToAnsi(std::u16string_view(src, chars), CP_ACP).size()) : 0;
  return STATUS_SUCCESS;
}

LPSTR WINAPI CharNextExA(WORD CodePage, LPCSTR p, DWORD) {
  // At the terminator the pointer stays put. A lead byte followed by a NUL advances only one byte,
  // so the walk never steps past the end.
  if (!p || !*p) return const_cast<LPSTR>(p);
  if (plat::IsLeadByte(CodePage, static_cast<BYTE>(*p)) && p[1]) return const_cast<LPSTR>(p + 2);
  return const_cast<LPSTR>(p + 1);
}

LPSTR WINAPI CharNextA(LPCSTR lpsz) { return CharNextExA(CP_ACP, lpsz, 0); }

LPSTR WINAPI CharPrevExA(WORD CodePage, LPCSTR start, LPCSTR cur, DWORD) {
  // Lead bytes cannot be recognised when scanning backwards, so the walk restarts at start and
  // keeps the last character start before cur. For "a", a two-byte character, then "b", with cur
  // at "b", it stops at offset 1.
  if (!start || !cur || cur <= start) return const_cast<LPSTR>(start);
  LPCSTR q = start;
  for (;;) {
    LPCSTR next = CharNextExA(CodePage, q, 0);
    // next == q catches the terminator, where CharNextExA no longer moves, so the loop cannot spin
    // when cur lies past the string.
    if (next >= cur || next == q) return const_cast<LPSTR>(q);
    q = next;
  }
}

LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR cur) { return CharPrevExA(CP_ACP, start, cur, 0); }

}  // extern "C"
