// Resource-script parse throughput: the sample printer's UI resource script (about 2300
// lines of string tables and dialog templates) parsed from its text, each run whole.
// Reports scripts and bytes per second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "build_paths.h"
#include "plat/rc_script.h"

namespace {

const std::string& SampleScript() {
  static const std::string text = [] {
    std::ifstream in(kovatest::SourceDir() + "/samples/KOVAUIus.rc", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return text;
}

// The resources' files (cursors, bitmaps) lie beside the script.
std::string SampleDir() { return kovatest::SourceDir() + "/samples"; }

void BM_ParseSampleScript(benchmark::State& state) {
  const std::string& text = SampleScript();
  const std::string dir = SampleDir();
  for (auto _ : state) {
    plat::ResourceTable table;
    std::string error;
    if (!plat::ParseResourceScriptText(text, dir, "KOVAUIus.rc", table, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(table.Entries().size());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseSampleScript)->Unit(benchmark::kMillisecond);

}  // namespace
