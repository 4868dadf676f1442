// Hostile copies of a TrueType font installed on the machine, made at test time: the
// installed file with some of its table values changed (every advance of `hmtx`, the em
// of `head`), written to a folder of the test that goes with the table of copies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "run_folder.h"

namespace kovatest {

// The font the copies are made from; empty when the machine has none of them.
inline std::string InstalledSansFont() {
  for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/TTF/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

// What a copy changes; an unset value is left as the font has it.
struct FontEdit {
  std::optional<std::uint16_t> advance;     // every advance width of `hmtx`
  std::optional<std::uint16_t> unitsPerEm;  // `head.unitsPerEm`
};

class HostileFonts {
 public:
  // Reads the installed font; ok() is false (with why()) when there is none or it is not a
  // font file whose tables can be found.
  HostileFonts() {
    const std::string source = InstalledSansFont();
    if (source.empty()) {
      why_ = "no DejaVu Sans on this machine (the fonts-dejavu-core package)";
      return;
    }
    std::ifstream in(source, std::ios::binary);
    original_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!Table("head") || !Table("hhea") || !Table("hmtx")) {
      why_ = source + " has no head, hhea or hmtx table";
      return;
    }
    folder_ = NewTestFolder("fonts");
    if (folder_.empty()) why_ = "no folder for the edited fonts";
  }
  ~HostileFonts() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  HostileFonts(const HostileFonts&) = delete;
  HostileFonts& operator=(const HostileFonts&) = delete;

  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }

  // Writes a copy with the edit under `name` in the folder; its path, or empty.
  std::string Make(const std::string& name, const FontEdit& edit) {
    if (!ok()) return {};
    std::vector<unsigned char> bytes = original_;
    if (edit.unitsPerEm) Put16(bytes, Table("head")->offset + 18, *edit.unitsPerEm);
    if (edit.advance) {
      const std::size_t metrics = Get16(bytes, Table("hhea")->offset + 34);
      const TableAt hmtx = *Table("hmtx");
      for (std::size_t i = 0; i < metrics && 4 * i + 2 <= hmtx.length; ++i) Put16(bytes, hmtx.offset + 4 * i, *edit.advance);
    }
    const std::filesystem::path path = folder_ / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? path.string() : std::string();
  }

 private:
  struct TableAt {
    std::size_t offset;
    std::size_t length;
  };
  static std::uint32_t Get16(const std::vector<unsigned char>& b, std::size_t at) {
    return at + 2 <= b.size() ? static_cast<std::uint32_t>(b[at] << 8 | b[at + 1]) : 0;
  }
  static std::uint32_t Get32(const std::vector<unsigned char>& b, std::size_t at) {
    return Get16(b, at) << 16 | Get16(b, at + 2);
  }
  static void Put16(std::vector<unsigned char>& b, std::size_t at, std::uint16_t v) {
    if (at + 2 > b.size()) return;
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
  }
  // The table of that tag in the font's directory, when it lies inside the file.
  std::optional<TableAt> Table(const char* tag) const {
    const std::size_t tables = Get16(original_, 4);
    for (std::size_t i = 0; i < tables; ++i) {
      const std::size_t record = 12 + 16 * i;
      if (record + 16 > original_.size()) break;
      if (std::string(reinterpret_cast<const char*>(&original_[record]), 4) != tag) continue;
      const TableAt t{Get32(original_, record + 8), Get32(original_, record + 12)};
      if (t.offset + t.length > original_.size() || t.length < 36) return std::nullopt;
      return t;
    }
    return std::nullopt;
  }

  std::vector<unsigned char> original_;
  std::filesystem::path folder_;
  std::string why_;
};

}  // namespace kovatest
