// The sample printer's driver files, from the source tree, for a benchmark's printer: its
// model description, its UI resource module and language-neutral module, and every cursor
// and picture their scripts name. Called inside SetUpBenchPrinter's preparation. Or the
// sample printer installed whole, as `drvhost install` installs it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "plat/system.h"
#include "win/spool.h"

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
  // Every file the scripts name: one missing fails the script's parse, and a module that
  // does not load is asked for again at every string a context loads.
  for (const char* name : {"hand.cur", "hand_pressed.cur", "page_portrait.bmp", "page_landscape.bmp", "feed_short.bmp",
                           "feed_long.bmp", "orient_portrait.bmp", "orient_landscape.bmp", "lock.bmp", "check_off.bmp",
                           "check_off_grey.bmp", "check_on.bmp", "check_on_grey.bmp", "binding_long.bmp",
                           "binding_short.bmp", "punch_2.bmp", "punch_3.bmp", "staple_top_left.bmp",
                           "staple_top_right.bmp", "staple_two_left.bmp"}) {
    const std::string file(name);
    WriteWinFile((u"C:\\drv\\" + std::u16string(file.begin(), file.end())).c_str(), ReadSource("samples/" + file));
  }
}

// Installs the sample printer under `name` into a root of its own (removed at exit) as an
// application finds it: `drvhost install` copies the driver files its printer.ini lists into
// the driver folder, adds the printer and lets the interface library set it up (its settings
// folders and INI files). The process then plays in that root; answers the root and an open
// handle of the printer.
inline std::pair<std::string, HANDLE> InstallSamplePrinter(const char* tag, const char* name) {
  std::string pattern = std::string("/tmp/kova-") + tag + "-bench-XXXXXX";
  const char* dir = mkdtemp(pattern.data());
  if (!dir) std::abort();
  static std::vector<std::string> roots;
  if (roots.empty())
    std::atexit([] {
      std::error_code ignored;
      for (const std::string& root : roots) std::filesystem::remove_all(root, ignored);
    });
  roots.push_back(dir);
  const std::string command = std::string("'") + kovatest::BuiltFile("drvhost") + "' install '" + dir + "' '" + name +
                              "' '" + kovatest::SourceDir() + "/samples' >/dev/null";
  if (std::system(command.c_str()) != 0 || !plat::SetSystemRoot(dir)) std::abort();
  const std::string narrow(name);
  std::u16string wide(narrow.begin(), narrow.end());
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(wide.data(), &h, &defaults)) std::abort();
  return {dir, h};
}

}  // namespace bench
