/*
 * Converts text between UTF-16 and UTF-8 and turns strings, bytes, registry printer-data values
 * and system errors into readable sentences. DecodeValue builds on Units, Quoted, Hex32 and
 * HexBytes. The PlaceError overloads work as a chain: PlaceOfFileError spots FileErrorText's
 * wording at the end of a reason and calls the error_code overload, which in turn calls the DWORD
 * overload. That last one holds every sentence about where the root lies. No state is kept between
 * calls.
 */
#include "host_text.h"

#include <sys/resource.h>
#include <sys/statvfs.h>

#include <cstdio>

#include "host_files.h"
#include "plat/wstr.h"
#include "win/errors.h"
#include "win/systext.h"

namespace drvhost {

std::string U8(std::u16string_view s) { return plat::ToUtf8(s); }
std::u16string U16(std::string_view s) { return plat::FromUtf8(s); }
// A null pointer gives an empty string without reaching View.
std::string U8(const WCHAR* s) { return s ? plat::ToUtf8(plat::View(s)) : std::string(); }

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Quoted(std::u16string_view s) {
  std::string out = "\"";
  // Escaping runs over the UTF-8 form, so bytes of 0x80 and above pass unchanged and non-ASCII
  // text stays readable. Only a quote gets a backslash; bytes below 0x20 and 0x7F become \xNN.
  for (char c : U8(s)) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"') {
      out.push_back('\\');
      out.push_back(c);
    } else if (u < 0x20 || u == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

std::string HexBytes(const BYTE* data, std::size_t size) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < size; ++i) {
    // Four bytes are enough for a space, two hex digits and the NUL. For example, {0x01, 0xab}
    // gives "01 ab".
    std::snprintf(buf, sizeof buf, "%s%02x", i ? " " : "", data[i]);
    out += buf;
  }
  return out;
}

std::string Hex32(DWORD v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", v);
  return buf;
}

std::string Excerpt(std::string_view text, std::size_t most) {
  std::string out = "\"";
  // This escapes the backslash too, and every byte of 0x7F and above. A multi-byte character
  // therefore shows as several \xNN.
  for (std::size_t i = 0; i < text.size() && i < most; ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (text[i] == '"' || text[i] == '\\') {
      out += '\\';
      out += text[i];
    } else if (u < 0x20 || u >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += text[i];
    }
  }
  // The "..." follows the closing quote only when the text was cut: "abcdef" with most 4 gives
  // "abcd"... in quotes.
  return out + (text.size() > most ? "\"..." : "\"");
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string TypeName(DWORD type) {
  switch (type) {
    case 0: return "REG_NONE";
    case 1: return "REG_SZ";
    case 2: return "REG_EXPAND_SZ";
    case 3: return "REG_BINARY";
    case 4: return "REG_DWORD";
    case 7: return "REG_MULTI_SZ";
    default: return "type " + std::to_string(type);
  }
}

namespace {

std::u16string Units(const std::vector<BYTE>& bytes) {
  std::u16string s;
  // Each unit is a little-endian pair of bytes, and an odd last byte is dropped: 0x41 0x00 gives
  // u'A'.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) s.push_back(static_cast<WCHAR>(bytes[i] | (bytes[i + 1] << 8)));
  return s;
}

}  // namespace

std::string DecodeValue(DWORD type, const std::vector<BYTE>& bytes) {
  // Types 1 and 2 are the string types TypeName names. An odd byte count cannot hold UTF-16, so it
  // falls through to hex.
  if ((type == 1 || type == 2) && bytes.size() % 2 == 0) {
    std::u16string s = Units(bytes);
    // Only one terminating NUL is removed; a value without one is still shown, with the note after
    // it.
    if (!s.empty() && s.back() == 0) {
      s.pop_back();
      return Quoted(s);
    }
    return Quoted(s) + " (no NUL)";
  }
  if (type == 4 && bytes.size() == 4) {
    // The top byte is widened before its shift of 24. For example, bytes 01 00 00 80 give
    // 2147483649 (0x80000001).
    DWORD v = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
    return std::to_string(v) + " (" + Hex32(v) + ")";
  }
  if (type == 7 && bytes.size() % 2 == 0 && bytes.size() >= 2) {
    std::u16string s = Units(bytes);
    std::string out;
    std::size_t start = 0;
    // The list ends at the first empty string, the double-NUL end. Data of just a NUL pair gives
    // "[]".
    while (start < s.size() && s[start] != 0) {
      std::size_t end = s.find(u'\0', start);
      if (end == std::u16string::npos) end = s.size();
      out += (out.empty() ? "" : ", ") + Quoted(s.substr(start, end - start));
      start = end + 1;
    }
    return "[" + out + "]";
  }
  return bytes.empty() ? "(empty)" : HexBytes(bytes.data(), bytes.size()) + " (" + std::to_string(bytes.size()) + " bytes)";
}

std::string ErrorText(DWORD error) {
  WCHAR text[512] = {};
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                 512, nullptr);
  // n counts the characters written. The system text ends in a line break, which the loop below
  // strips.
  std::string said = n ? U8(std::u16string_view(text, n)) : std::string();
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) said.pop_back();
  return "error " + std::to_string(error) + (said.empty() ? "" : ": " + said);
}

std::string PrinterOpenError(const std::string& printer, const std::string& root, DWORD error) {
  std::string text = "cannot open the printer \"" + printer + "\" (" + ErrorText(error) + ")";
  if (error == ERROR_INVALID_PRINTER_NAME)
    text += "; it is not installed in " + root + ": drvhost printers " + root +
            " lists the printers, drvhost install adds one";
  return text;
}

std::string PlaceError(DWORD error, const std::string& root) {
  if (error == ERROR_DISK_FULL || error == 39 /* ERROR_HANDLE_DISK_FULL */)
    return "there is no space left on the device that holds " + root + "; make room there and try again";
  // The file-size limit is named only when this process has one: a file too large for
  // another reason is said by its error's own words.
  rlimit size {};
  if (error == ERROR_FILE_TOO_LARGE && ::getrlimit(RLIMIT_FSIZE, &size) == 0 && size.rlim_cur != RLIM_INFINITY)
    return "the file-size limit of this process (ulimit -f) is below the size of a file the command writes in " + root +
           "; raise the limit, or lift it (ulimit -f unlimited), and try again";
  // A root on a read-only file system refuses every write, whatever error the refused call
  // was given on its way up.
  struct statvfs disk {};
  // When the root lies on a read-only file system, any error is reported as that, whatever code
  // came up.
  if (error == ERROR_WRITE_PROTECT || (::statvfs(root.c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY)))
    return root + " lies on a read-only file system, where nothing can be written; make it writable and try again";
  return "";
}

std::string PlaceError(const std::error_code& error, const std::string& root) {
  if (error == std::errc::no_space_on_device) return PlaceError(ERROR_DISK_FULL, root);
  if (error == std::errc::file_too_large) return PlaceError(ERROR_FILE_TOO_LARGE, root);
  // A read-only file system refuses a folder to be made before a file in it, and the next
  // call then fails for the folder's absence: the file system says what it is.
  struct statvfs fs {};
  // The statvfs check catches a failure that arrived as a missing folder, because the folder's own
  // creation had been refused.
  if (error == std::errc::read_only_file_system || (::statvfs(root.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY)))
    return PlaceError(ERROR_WRITE_PROTECT, root);
  return "";
}

std::string PlaceOfFileError(const std::string& reason, const std::string& root) {
  for (const std::errc kind :
       {std::errc::no_space_on_device, std::errc::read_only_file_system, std::errc::file_too_large}) {
    const std::string said = FileErrorText(std::make_error_code(kind));
    // The reason must end in FileErrorText's exact words for the kind. Space is checked first,
    // then read-only, then the size limit.
    if (reason.size() >= said.size() && reason.compare(reason.size() - said.size(), said.size(), said) == 0)
      return PlaceError(std::make_error_code(kind), root);
  }
  return "";
}

}  // namespace drvhost
