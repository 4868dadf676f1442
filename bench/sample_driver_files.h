// The sample printer's driver files, from the source tree, for a benchmark's printer: its
// model description, its UI resource module and language-neutral module, and every cursor
// and picture their scripts name. Called inside SetUpBenchPrinter's preparation.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "bench_printer.h"
#include "build_paths.h"

namespace bench {

inline std::string ReadSource(const std::string& relative) {
  std::ifstream in(kovatest::SourceDir() + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteSampleDriverFiles() {
  WriteWinFile(u"C:\\drv\\KOVA.KPD", ReadSource("samples/KOVA1.KMD"));
  WriteWinFile(u"C:\\drv\\KOVAUIUS.rc", ReadSource("samples/KOVAUIus.rc"));
  WriteWinFile(u"C:\\drv\\KOVACIXX.rc", ReadSource("samples/KOVACIXX.rc"));
  for (const char* name : {"hand.cur", "hand_pressed.cur", "page_portrait.bmp", "page_landscape.bmp", "feed_short.bmp",
                           "feed_long.bmp", "orient_portrait.bmp", "orient_landscape.bmp", "lock.bmp", "check_off.bmp",
                           "check_off_grey.bmp", "check_on.bmp", "check_on_grey.bmp"}) {
    const std::string file(name);
    WriteWinFile((u"C:\\drv\\" + std::u16string(file.begin(), file.end())).c_str(), ReadSource("samples/" + file));
  }
}

}  // namespace bench
