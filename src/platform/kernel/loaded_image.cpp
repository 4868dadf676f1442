// The writable static storage of a loaded shared object, taken and compared byte for byte.
#include "kernel/loaded_image.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace plat::loaded {

// Keeps the stat fields that mark a file and its last change: device, inode, size, and
// modification and status-change times with their nanoseconds.
FileStamp StampFrom(const struct stat& st) {
  FileStamp out;
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  out.size = st.st_size;
  out.mtime = st.st_mtim;
  out.ctime = st.st_ctim;
  return out;
}

// stat follows a symbolic link, so the stamp is that of its target; on false, `out` is left
// untouched and errno is as stat set it.
bool StampOf(const std::string& host, FileStamp& out) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return false;
  out = StampFrom(st);
  return true;
}

namespace {

// Reads a loaded object's storage outside the sanitizer's view: the storage between its
// globals is poisoned under AddressSanitizer, yet it is the object's too.
__attribute__((no_sanitize("address", "undefined"))) void CopyOut(std::uintptr_t from, std::size_t n,
                                                                  unsigned char* to) {
  // Volatile reads make each byte its own load, which the compiler cannot merge into a library
  // copy that the sanitizer would check.
  const volatile unsigned char* p = reinterpret_cast<const volatile unsigned char*>(from);
  for (std::size_t i = 0; i < n; ++i) to[i] = p[i];
}

// The first offset in [from, n) where the object's storage differs from `want`, or n.
__attribute__((no_sanitize("address", "undefined"))) std::size_t FirstDifference(std::uintptr_t at, std::size_t n,
                                                                                 const unsigned char* want,
                                                                                 std::size_t from = 0) {
  const volatile unsigned char* p = reinterpret_cast<const volatile unsigned char*>(at);
  // Bytes are compared one at a time until at + i is 8-aligned, so the word reads below are
  // aligned. For example, when `at` ends in 3 and `from` is 0, bytes 0 to 4 go here and i is 5.
  std::size_t i = from;
  for (; i < n && (at + i) % 8 != 0; ++i)
    if (p[i] != want[i]) return i;
  // Blocks of eight words while they are equal (the words of a block are compared together,
  // which the compiler may do several at a time), then whole words.
  for (; i + 64 <= n; i += 64) {
    // These loads are not volatile, so the eight words can be compared together. A block that
    // differs leaves i at its start, and the later loops find the exact byte. For example, a
    // difference at aligned offset 70 stops this loop at 64, the word loop at 64, and the byte
    // loop returns 70.
    const auto* have = reinterpret_cast<const std::uint64_t*>(at + i);
    std::uint64_t differ = 0;
    for (int w = 0; w < 8; ++w) {
      std::uint64_t wanted;
      std::memcpy(&wanted, want + i + 8 * w, 8);
      differ |= have[w] ^ wanted;
    }
    if (differ) break;
  }
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t have = *reinterpret_cast<const volatile std::uint64_t*>(at + i);
    std::uint64_t wanted;
    std::memcpy(&wanted, want + i, 8);
    if (have != wanted) break;
  }
  // The word loops stop at the first unequal word without passing it, so this tail returns the
  // exact offset or n.
  for (; i < n; ++i)
    if (p[i] != want[i]) return i;
  return n;
}

// Carries the object to find into CollectImage and the image that it fills.
struct PhdrSearch {
  const link_map* map;
  std::shared_ptr<LoadedImage> image;
};

// Matches the object by load address and name. Returning 1 stops dl_iterate_phdr, which then
// returns 1, so TakeImage reads a 0 as no match.
int CollectImage(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<PhdrSearch*>(data);
  if (info->dlpi_addr != search->map->l_addr || !info->dlpi_name ||
      std::strcmp(info->dlpi_name, search->map->l_name) != 0)
    return 0;
  // The RELRO end is rounded up to 4096. A writable segment that starts inside it is trimmed to
  // begin after it. For example, RELRO from 0x1000 to 0x1c40 gives an end of 0x2000, and a segment
  // from 0x1000 to 0x3000 keeps only 0x2000 to 0x3000. A segment that lies wholly inside RELRO
  // becomes empty and is skipped.
  std::uintptr_t relroFrom = 0, relroTo = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_GNU_RELRO) {
      relroFrom = info->dlpi_addr + ph.p_vaddr;
      relroTo = (relroFrom + ph.p_memsz + 4095) & ~std::uintptr_t{4095};
    }
  }
  auto& image = *search->image;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    // tlsImage holds only the initialized bytes (p_filesz). tlsSize also counts the zero-filled
    // rest (p_memsz).
    if (ph.p_type == PT_TLS) {
      image.tlsImage = Span{info->dlpi_addr + ph.p_vaddr, ph.p_filesz};
      image.tlsSize = ph.p_memsz;
    }
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_W)) continue;
    std::uintptr_t from = info->dlpi_addr + ph.p_vaddr;
    std::uintptr_t to = from + ph.p_memsz;
    if (relroFrom <= from && from < relroTo) from = relroTo < to ? relroTo : to;
    if (from < to) image.spans.push_back(Span{from, to - from});
  }
  return 1;
}

// Copies whole pages a word at a time, outside the sanitizer's view (as CopyOut).
__attribute__((no_sanitize("address", "undefined"))) void CopyWords(std::uintptr_t from, std::size_t n,
                                                                    std::uint64_t* to) {
  const volatile std::uint64_t* p = reinterpret_cast<const volatile std::uint64_t*>(from);
  for (std::size_t i = 0; i < n / 8; ++i) to[i] = p[i];
}

}  // namespace

// The spans are copied back to back in their order into one buffer. ChangesSince walks them in the
// same order with a running base offset, so the two must agree. Returns null when `map` is null or
// no loaded object matches it.
std::shared_ptr<const LoadedImage> TakeImage(const link_map* map) {
  if (!map) return nullptr;
  PhdrSearch search{map, std::make_shared<LoadedImage>()};
  if (dl_iterate_phdr(CollectImage, &search) == 0) return nullptr;
  auto& image = *search.image;
  std::size_t total = 0;
  for (const Span& s : image.spans) total += s.size;
  image.bytes.resize(total);
  std::size_t at = 0;
  for (const Span& s : image.spans) {
    CopyOut(s.at, s.size, image.bytes.data() + at);
    at += s.size;
  }
  return search.image;
}

// Other threads' blocks of thread-local storage cannot be seen from here.
std::vector<std::string> ChangesSince(void* dl, const link_map* map, const LoadedImage& image) {
  // Differences at most kJoin bytes apart form one range. For example, differences at 10 and 20
  // give from 10 and to 11; next is 20, which is within 27, so to becomes 21 and one range of 11
  // bytes results. At most kMaxRanges data ranges are kept, though the scan goes on.
  constexpr std::size_t kMaxRanges = 64;
  constexpr std::size_t kJoin = 16;
  std::vector<std::string> changes;
  // Formats a range as "<where>+<from>:<length>" in decimal. Data ranges have an empty `where` and
  // offsets from the load address.
  auto range = [](const char* where, std::uintptr_t from, std::uintptr_t to) {
    return std::string(where) + "+" + std::to_string(from) + ":" + std::to_string(to - from);
  };
  std::size_t base = 0;
  for (const Span& s : image.spans) {
    std::size_t i = 0;
    while ((i = FirstDifference(s.at, s.size, image.bytes.data() + base, i)) < s.size) {
      const std::size_t from = i;
      std::size_t to = i + 1;
      for (;;) {
        const std::size_t next = FirstDifference(s.at, s.size, image.bytes.data() + base, to);
        if (next >= s.size || next > to + kJoin) break;
        to = next + 1;
      }
      if (changes.size() < kMaxRanges) changes.push_back(range("", s.at + from - map->l_addr, s.at + to - map->l_addr));
      i = to;
    }
    base += s.size;
  }
  // The block is the calling thread's own. It is compared with the initial image padded with zeros
  // to tlsSize, and one range from the first difference to the block's end is reported.
  void* block = nullptr;
  if (image.tlsSize && dlinfo(dl, RTLD_DI_TLS_DATA, &block) == 0 && block) {
    std::vector<unsigned char> first(image.tlsSize, 0);
    CopyOut(image.tlsImage.at, image.tlsImage.size, first.data());
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::size_t i = FirstDifference(at, first.size(), first.data());
    if (i < first.size()) changes.push_back(range("thread-local", i, first.size()));
  }
  return changes;
}

namespace {

// ranges and prots are parallel: one entry for each PT_LOAD segment with a nonzero page extent.
struct Segments {
  const link_map* map;
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;  // page-aligned [from, to)
  std::vector<int> prots;
  std::uintptr_t relroFrom = 0, relroTo = 0;
};

int CollectSegments(dl_phdr_info* info, std::size_t, void* data) {
  auto* out = static_cast<Segments*>(data);
  if (info->dlpi_addr != out->map->l_addr || !info->dlpi_name || std::strcmp(info->dlpi_name, out->map->l_name) != 0)
    return 0;
  // Segments are widened to whole pages. The RELRO end is rounded down instead, so only pages
  // wholly inside RELRO are made read-only later. A RELRO of 0x1000 to 0x1c40 with 4096-byte pages
  // gives an empty range and no change.
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    const std::uintptr_t from = (info->dlpi_addr + ph.p_vaddr) & ~(page - 1);
    const std::uintptr_t to = (info->dlpi_addr + ph.p_vaddr + ph.p_memsz + page - 1) & ~(page - 1);
    if (ph.p_type == PT_GNU_RELRO) {
      out->relroFrom = from;
      out->relroTo = (info->dlpi_addr + ph.p_vaddr + ph.p_memsz) & ~(page - 1);
    }
    if (ph.p_type != PT_LOAD || from >= to) continue;
    out->ranges.emplace_back(from, to);
    out->prots.push_back(((ph.p_flags & PF_R) ? PROT_READ : 0) | ((ph.p_flags & PF_W) ? PROT_WRITE : 0) |
                         ((ph.p_flags & PF_X) ? PROT_EXEC : 0));
  }
  return 1;
}

}  // namespace

// Returns false without remapping when any two segments' page ranges overlap. A failure inside the
// loop leaves the segments before it already replaced.
bool MakePrivate(const link_map* map) {
  if (!map) return false;
  Segments seg{map, {}, {}};
  if (dl_iterate_phdr(CollectSegments, &seg) == 0 || seg.ranges.empty()) return false;
  for (std::size_t i = 0; i < seg.ranges.size(); ++i)
    for (std::size_t j = i + 1; j < seg.ranges.size(); ++j)
      if (seg.ranges[i].first < seg.ranges[j].second && seg.ranges[j].first < seg.ranges[i].second) return false;
  // Each segment's bytes are copied into memory of its own, which then takes the segment's
  // place (the old pages go with the move): nothing of the object reads the file after this.
  for (std::size_t i = 0; i < seg.ranges.size(); ++i) {
    const auto [from, to] = seg.ranges[i];
    const std::size_t n = to - from;
    // The copy is made while the new pages are writable. Their protection is then set to the
    // segment's own before the move, so the pages that replace the old ones at `from` already
    // carry it. n is a whole number of pages, so CopyWords' n / 8 words cover it all.
    void* copy = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy == MAP_FAILED) return false;
    CopyWords(from, n, static_cast<std::uint64_t*>(copy));
    if (::mprotect(copy, n, seg.prots[i]) != 0 ||
        ::mremap(copy, n, n, MREMAP_MAYMOVE | MREMAP_FIXED, reinterpret_cast<void*>(from)) == MAP_FAILED) {
      ::munmap(copy, n);
      return false;
    }
  }
  // RELRO pages inside a writable segment got write access from that segment's flags, so they are
  // set back to read-only here.
  if (seg.relroFrom < seg.relroTo &&
      ::mprotect(reinterpret_cast<void*>(seg.relroFrom), seg.relroTo - seg.relroFrom, PROT_READ) != 0)
    return false;
  return true;
}

}  // namespace plat::loaded
