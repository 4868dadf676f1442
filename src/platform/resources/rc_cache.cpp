// Parsed resource scripts kept per process: a module's script is read, preprocessed and
// parsed once, and again only when one of the files its parse read has changed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <map>
#include <mutex>
#include <set>

#include "plat/rc_script.h"
#include "rc_lexer.h"

namespace plat {
namespace rc {
namespace {

thread_local FileReadRecorder* t_recorder = nullptr;

}  // namespace

FileReadRecorder::FileReadRecorder() : outer_(t_recorder) { t_recorder = this; }
FileReadRecorder::~FileReadRecorder() { t_recorder = outer_; }

void NoteFileRead(const std::string& hostPath, bool data) {
  if (t_recorder) t_recorder->files_.emplace_back(hostPath, data);
}

bool ReadNotedFile(const std::string& hostPath, std::string& bytes, bool dataFile) {
  NoteFileRead(hostPath, dataFile);
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::string data;
  if (ok) {
    // One read of the size the file has; a file that grew meanwhile is read on to its end.
    data.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    while (ok) {
      if (got == data.size()) data.resize(data.size() * 2);
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    data.resize(got);
  }
  ::close(fd);
  if (ok) bytes = std::move(data);
  return ok;
}

}  // namespace rc

namespace {

// What tells one version of a file from another without reading it: its identity, size,
// write time and change time (as the INI documents tell theirs).
struct Stamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long seconds = 0, nanoseconds = 0;
  long long changeSeconds = 0, changeNanoseconds = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp StampFrom(const struct stat& st) {
  Stamp s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.seconds = st.st_mtim.tv_sec;
  s.nanoseconds = st.st_mtim.tv_nsec;
  s.changeSeconds = st.st_ctim.tv_sec;
  s.changeNanoseconds = st.st_ctim.tv_nsec;
  return s;
}

Stamp StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Stamp{};
  return StampFrom(st);
}

// A script's parse: its table, or null with the error when the parse failed. A failure is
// kept as long as its files are unchanged, so a broken script is not parsed again on every
// resource load. Each file is listed once however often the script names it (a bitmap
// shared by thirty controls is one stamp to check). The script and its includes (files)
// decide the table and are checked at every load; the files resources' bytes come from
// (data) only when a resource that may come from one is looked for (ResourceDataUnchanged).
struct Parsed {
  std::vector<std::pair<std::string, Stamp>> files;
  std::vector<std::pair<std::string, Stamp>> data;
  std::shared_ptr<const ResourceTable> table;
  std::string error;
};

struct Cache {
  std::mutex lock;
  std::map<std::string, Parsed> scripts;
  std::size_t parses = 0;
  std::size_t stampChecks = 0;
};

Cache& cache() {
  static Cache* c = new Cache;  // never destroyed: modules may load during exit
  return *c;
}

// Called under the cache's lock. `known`: a stamp of one of the files (the script) the caller
// took just now, used instead of a look of its own.
bool Unchanged(Cache& c, const std::vector<std::pair<std::string, Stamp>>& files,
               const std::pair<std::string, Stamp>* known = nullptr) {
  for (const auto& [path, stamp] : files) {
    ++c.stampChecks;
    if (!((known && known->first == path ? known->second : StampOf(path)) == stamp)) return false;
  }
  return true;
}

// A failed parse has no resources to look for later: all its files decide.
bool Unchanged(Cache& c, const Parsed& p, const std::pair<std::string, Stamp>* known) {
  return Unchanged(c, p.files, known) && (p.table || Unchanged(c, p.data));
}

}  // namespace

std::shared_ptr<const ResourceTable> ParsedResourceScript(const std::string& hostPath, std::string& error,
                                                          const struct stat* scriptStat) {
  auto& c = cache();
  std::pair<std::string, Stamp> known;
  if (scriptStat) known = {hostPath, StampFrom(*scriptStat)};
  {
    std::lock_guard<std::mutex> g(c.lock);
    auto it = c.scripts.find(hostPath);
    if (it != c.scripts.end() && Unchanged(c, it->second, scriptStat ? &known : nullptr)) {
      if (!it->second.table) error = it->second.error;
      return it->second.table;
    }
  }
  // Stamps taken before reading: a file written during the parse is parsed again next time.
  Parsed parsed;
  auto table = std::make_shared<ResourceTable>();
  std::vector<std::pair<std::string, bool>> files;
  bool ok = false;
  {
    rc::FileReadRecorder recorder;
    const Stamp script = scriptStat ? known.second : StampOf(hostPath);
    ok = ParseResourceScriptFile(hostPath, *table, error);
    files = recorder.Files();
    parsed.files.emplace_back(hostPath, script);
  }
  std::set<std::string> listed{hostPath};
  for (const auto& [f, data] : files)
    if (listed.insert(f).second) (data ? parsed.data : parsed.files).emplace_back(f, StampOf(f));
  std::lock_guard<std::mutex> g(c.lock);
  ++c.parses;
  if (ok) parsed.table = std::move(table);
  else parsed.error = error;
  c.scripts[hostPath] = parsed;
  return parsed.table;
}

bool ResourceDataUnchanged(const std::string& hostPath, const std::shared_ptr<const ResourceTable>& table) {
  auto& c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  auto it = c.scripts.find(hostPath);
  if (it == c.scripts.end() || it->second.table != table) return false;
  if (Unchanged(c, it->second.data)) return true;
  c.scripts.erase(it);  // parsed again at the next load
  return false;
}

std::size_t ResourceScriptParses() {
  auto& c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  return c.parses;
}

std::size_t ResourceScriptStampChecks() {
  auto& c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  return c.stampChecks;
}

void ForgetParsedResourceScripts() {
  auto& c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  c.scripts.clear();
}

}  // namespace plat
