// A device-settings save of a section that comes first in a large INI file: [P] with
// `keys` keys before `tail` small sections of three keys each. A commit of a batch changes
// 100 keys of [P] (and with `adds` set, also adds a key that the next round removes, so that
// lines move); the same file read from disk (read and parsed, nothing kept) is timed in the
// same run, and the counter save_per_read gives the one against the other.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/ini_key_batch.h"
#include "bench_printer.h"
#include "cpu_clock.h"
#include "plat/system.h"
#include "win/files.h"
#include "win/profile.h"

namespace {

constexpr int kChangedKeys = 100;
// More files than the profile calls keep parsed: reading them in turn reads every time.
constexpr int kReadCopies = 20;

void SetUpRoot() {
  static bool done = [] {
    bench::MakeBenchRoot("inibatch");
    CreateDirectoryW(u"C:\\cfg", nullptr);
    return true;
  }();
  (void)done;
}

std::string FileText(int keys, int tail) {
  std::string text = "[P]\r\n";
  for (int i = 0; i < keys; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
  for (int s = 0; s < tail; ++s) {
    text += "[Section" + std::to_string(s) + "]\r\n";
    text += "a=1\r\nb=22\r\nc=333\r\n";
  }
  return text;
}

void WriteHostFile(const char16_t* path, const std::string& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::abort();
  DWORD written = 0;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) std::abort();
  CloseHandle(file);
}

std::u16string CopyName(int n) {
  const std::string name = "C:\\cfg\\read" + std::to_string(n) + ".ini";
  return std::u16string(name.begin(), name.end());
}

void BM_BatchSaveOfAFirstSection(benchmark::State& state) {
  SetUpRoot();
  const int keys = static_cast<int>(state.range(0));
  const int tail = static_cast<int>(state.range(1));
  const bool adds = state.range(2) != 0;
  const std::string text = FileText(keys, tail);
  const char16_t* file = u"C:\\cfg\\saved.ini";
  WriteHostFile(file, text);
  for (int n = 0; n < kReadCopies; ++n) WriteHostFile(CopyName(n).c_str(), text);
  std::vector<std::u16string> names;
  for (int i = 0; i < kChangedKeys; ++i) {
    const std::string name = "Key" + std::to_string(i * (keys / kChangedKeys));
    names.emplace_back(name.begin(), name.end());
  }
  double saveMicros = 0, readMicros = 0;
  int round = 0, reads = 0;
  for (auto _ : state) {
    // The values change every round, so that every commit writes the file.
    const std::string value = std::to_string(++round);
    const std::u16string wide(value.begin(), value.end());
    const double start = kovabench::ThreadMicros();
    IniKeyBatch batch(file, u"P");
    for (const std::u16string& name : names) batch.Add(name.c_str(), wide.c_str());
    if (adds) batch.Add(u"Added", round % 2 ? u"1" : nullptr);
    if (!batch.Commit()) std::abort();
    saveMicros += kovabench::ThreadMicros() - start;

    state.PauseTiming();
    const std::u16string copy = CopyName(reads++ % kReadCopies);
    WCHAR answer[16] = {};
    const double readStart = kovabench::ThreadMicros();
    GetPrivateProfileStringW(u"P", u"Key0", u"", answer, 16, copy.c_str());
    readMicros += kovabench::ThreadMicros() - readStart;
    state.ResumeTiming();
  }
  state.counters["file_kb"] = static_cast<double>(text.size()) / 1024.0;
  state.counters["read_ms"] = readMicros / 1000.0 / static_cast<double>(reads);
  state.counters["save_ms"] = saveMicros / 1000.0 / static_cast<double>(reads);
  state.counters["save_per_read"] = readMicros > 0 ? saveMicros / readMicros : 0;
  DeleteFileW(file);
  for (int n = 0; n < kReadCopies; ++n) DeleteFileW(CopyName(n).c_str());
}
BENCHMARK(BM_BatchSaveOfAFirstSection)
    ->ArgNames({"keys", "tail", "adds"})
    ->ArgsProduct({{1000, 4000, 16000}, {1000, 4000, 16000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
