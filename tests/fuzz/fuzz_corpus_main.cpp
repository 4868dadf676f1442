// A driver for compilers without libFuzzer: runs the fuzz target once over every file of
// the folders (or files) named on the command line. Fails when a folder holds no file.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool RunFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A target that uses the platform without a system root of its own gets this run's
  // temporary root rather than the platform's default one, and leaves nothing behind.
  std::filesystem::path root;
  if (!std::getenv("KOVA_SYSTEM_ROOT")) {
    std::string folder = (std::filesystem::temp_directory_path() / "kova-fuzz-corpus-XXXXXX").string();
    if (::mkdtemp(folder.data())) {
      root = folder;
      ::setenv("KOVA_SYSTEM_ROOT", folder.c_str(), 1);
    }
  }
  int runs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    std::error_code ec;
    if (std::filesystem::is_directory(arg, ec)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg, ec)) {
        if (entry.is_regular_file() && RunFile(entry.path())) ++runs;
      }
    } else if (RunFile(arg)) {
      ++runs;
    }
  }
  std::printf("%d inputs run\n", runs);
  std::error_code ec;
  if (!root.empty()) std::filesystem::remove_all(root, ec);
  return runs > 0 ? 0 : 1;
}
