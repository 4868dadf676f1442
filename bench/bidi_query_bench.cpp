// A full two-way query against the library that answers from a file: bind, open, model
// check, trays with their paper, media and attributes, options, memory, versions, apply and
// save, close, unbind.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/driver_context.h"
#include "base/printer_paths.h"
#include "bench_printer.h"
#include "build_paths.h"
#include "context/context_create.h"
#include "model/model_name_lookup.h"
#include "outside/bidi_query.h"
#include "plat/system.h"
#include "stored/paths_and_names.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/spool.h"

namespace {

// Made once per process by the static lambda, so every call answers the same context and the timed
// loop measures only repeated queries.
DriverContext* SetUpContext() {
  static DriverContext* context = [] {
    HANDLE h = bench::SetUpBenchPrinter("bidiquery", [] {
      // The built query library is copied byte for byte into the root's system directory as
      // Bidiman4NT.so, before the printer is installed.
      std::ifstream in(kovatest::BuiltFile("Bidiman4NT"), std::ios::binary);
      std::stringstream library;
      library << in.rdbuf();
      bench::WriteWinFile((plat::SystemDirectory() + u"\\Bidiman4NT.so").c_str(), library.str());
      WCHAR folder[MAX_PATH] = {};
      GetWindowsDirectoryW(folder, MAX_PATH);
      // The library answers from this INI in the Windows folder; each pair below is written into
      // its [Bench] section as key and value.
      const std::u16string answers = std::u16string(folder) + u"\\Bidiman4NT.ini";
      const char16_t* lines[][2] = {{u"Model", u"KOVA Sample"}, {u"Kind1", u"3 4 5 6"},    {u"Kind20", u"23 21 20 5"},
                                    {u"Kind21", u"1 1 0 3"},    {u"Kind23", u"1 4 8 0"},   {u"Kind2", u"1 3 16"},
                                    {u"Kind11", u"268435456"},  {u"Kind8", u"System 1.10"}, {u"Sub258", u"1"},
                                    {u"Sub2", u"PCL 2.3"}};
      for (auto& line : lines) WritePrivateProfileStringW(u"Bench", line[0], line[1], answers.c_str());
    });
    DriverContext* c = CreateContext(h, h, 0, 0, CTXK_INTERFACE, 0, nullptr, nullptr);
    if (!c) std::abort();
    // Both fields are set by hand: the attributes are marked as known, with bidi enabled.
    c->work->attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
    c->work->attributesKnown = 1;
    // Maps the context's model name to "KOVA Sample" under [Models] in the second INI, the same
    // name as the Model answer written above.
    WritePrivateProfileStringW(u"Models", GetModelName(c), u"KOVA Sample", GetSecondIniPath(c));
    // One untimed query must answer 1 or setup aborts; the benchmark then times this same call.
    if (QueryPrinterBidiSilent(c) != 1) std::abort();
    return c;
  }();
  return context;
}

void BM_FullTwoWayQuery(benchmark::State& state) {
  DriverContext* context = SetUpContext();
  for (auto _ : state) benchmark::DoNotOptimize(QueryPrinterBidiSilent(context));
  // Counts one item per full query.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FullTwoWayQuery);

}  // namespace
