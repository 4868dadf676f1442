#include "profile_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "../core/absent_paths.h"
#include "../core/step_holds.h"
#include "../core/store_locks.h"
#include "../core/store_changes.h"
#include "../core/written_files.h"
#include "kernel/attributes.h"
#include "kernel/files_internal.h"
#include "kernel/leftovers.h"
#include "plat/ini_text.h"
#include "plat/codepage.h"
#include "plat/paths.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "win/errors.h"

namespace plat::profile {
namespace {

constexpr DWORD kReadOnly = 0x01;  // FILE_ATTRIBUTE_READONLY
constexpr DWORD kArchive = 0x20;   // FILE_ATTRIBUTE_ARCHIVE

// Largest INI file the API reads; a bigger one is treated as unreadable.
constexpr off_t kMaxFileSize = 256 * 1024 * 1024;

std::atomic<unsigned> g_tempSerial{0};

DWORD ErrnoToWin(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_WRITE_FAULT;
  }
}

// errno of a failed read of a file that is there as a Windows error code.
DWORD ReadErrorOf(int e) {
  switch (e) {
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_READ_FAULT;
  }
}

std::string LockPathFor(const std::string& host) {
  // One lock file per INI file, kept in the platform's store so that no extra file shows up
  // beside the INI file.
  return StoreFolder("profile") + "/" + plat::IniLockName(host);
}

// The writer lock of an INI file: an exclusive flock on its lock file, held across threads
// and processes. A lock file goes with its INI file's name (ForgetLockOf), unlinked by a
// holder of its lock; so a lock is taken, then the lock file is made sure to be the one the
// name gives now (a lock file unlinked while it was waited on is one nobody else takes), and
// taken again on the file named then.
class FileLock {
 public:
  FileLock(const std::string& path, const std::string& host) : path_(path) {
    for (int tries = 0; tries < 100; ++tries) {
      fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (fd_ < 0) return;
      StoreLockWait wait;
      wait.kind = StoreLockKind::kIniFile;
      wait.name = host;
      wait.fd = fd_;
      const int locked = locks::LockExclusive(wait);
      struct stat held {}, named {};
      if (locked == 0 && ::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
          held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        return;
      ::close(fd_);
      fd_ = -1;
      if (locked != 0) {
        cancelled_ = locked == ECANCELED;
        return;
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  bool ok() const { return fd_ >= 0; }
  // The error of a lock not taken: the wait given up, or the lock file not to be had.
  DWORD error() const { return cancelled_ ? ERROR_CANCELLED : ERROR_ACCESS_DENIED; }
  // Unlinks the lock file, with its lock held: for an INI file that is not there.
  void Remove() {
    if (fd_ >= 0) ::unlink(path_.c_str());
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool cancelled_ = false;
};

// What tells one version of a file from another without reading it. A file replaced by the
// profile calls is a new inode; a file rewritten in place changes its size, its last-write
// time or its change time.
struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  struct timespec mtime {};
  struct timespec ctime {};
  bool operator==(const Identity& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

Identity IdentityOf(const struct stat& st) {
  return Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// The file system stamps changes with the coarse clock (one tick is a few milliseconds), so
// two writes in one tick can leave a file with the same size and times. A version whose
// change time lies before the tick in which it was looked at can no longer be confused with
// a later one: any later change is stamped at that tick or after. `before` is the coarse
// clock read before the stat.
bool Settled(const Identity& id, const struct timespec& before) {
  return id.ctime.tv_sec < before.tv_sec || (id.ctime.tv_sec == before.tv_sec && id.ctime.tv_nsec < before.tv_nsec);
}

struct timespec CoarseNow() {
  struct timespec t {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &t);  // answered without entering the kernel
  return t;
}

// Reads a whole file; `id` gets the identity of what was read. `missing`, when given, is
// set when the file or one of its folders does not exist; `failure`, when given, gets the
// error of a file that is there but could not be read (0 otherwise: read, missing, or not a
// file).
bool ReadAll(const std::string& host, std::string& bytes, Identity* id, bool* missing = nullptr,
             DWORD* failure = nullptr) {
  if (failure) *failure = 0;
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (missing) *missing = fd < 0 && (errno == ENOENT || errno == ENOTDIR);
  if (fd < 0) {
    if (failure && errno != ENOENT && errno != ENOTDIR) *failure = errno == EISDIR ? 0 : ReadErrorOf(errno);
    return false;
  }
  struct stat s {};
  const bool stated = ::fstat(fd, &s) == 0;
  if (!stated || !S_ISREG(s.st_mode) || s.st_size > kMaxFileSize) {
    if (failure && !stated) *failure = ReadErrorOf(errno);
    if (failure && stated && S_ISREG(s.st_mode)) *failure = ERROR_FILE_TOO_LARGE;
    ::close(fd);
    return false;
  }
  bytes.clear();
  try {
    bytes.resize(static_cast<std::size_t>(s.st_size));
  } catch (...) {
    ::close(fd);  // no memory for the bytes: the file is not held open
    throw;
  }
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A read that stopped on an error is not the end of the file.
      if (failure) *failure = ReadErrorOf(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  ::close(fd);
  if (id) *id = IdentityOf(s);
  // A file that grew or shrank while it was read is not the version the stat describes.
  if (id && got != static_cast<std::size_t>(s.st_size)) id->size = -1;
  return true;
}

// Writes into a new, empty file.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  const std::size_t fits = static_cast<std::size_t>(BytesThatFitOnDisk(0, bytes.size()));  // a full disk (tests)
  while (done < bytes.size()) {
    if (done == fits) {
      errno = ENOSPC;
      return false;
    }
    ssize_t n = ::write(fd, bytes.data() + done, fits - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Staging files: `.kvini-<pid>-<serial>`, made new (never one that is there) and held
// under an exclusive flock by their writer from the moment they are made until they are
// written and closed. The folder is listed in the process's staging record before the first
// of them is made there (leftovers.h), so that the next command on the root removes what a
// killed writer left; one that no live writer holds, found in the folder, was left by a
// writer that was killed, and the next writer in the folder removes it too. A writer whose
// staging file was removed in the instant between its creation and its lock, or between its
// close and its rename, finds it gone at the rename and stages again.
constexpr const char* kStagingPrefix = leftovers::kIniStagingPrefix;
constexpr std::size_t kStagingPrefixChars = sizeof leftovers::kIniStagingPrefix - 1;
constexpr int kStagingTries = 4;

// Removes the staging files no live writer holds from the folder.
void SweepStaging(const std::string& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> open(::opendir(folder.c_str()), &::closedir);
  DIR* const dir = open.get();
  if (!dir) return;
  const int dfd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    if (std::strncmp(e->d_name, kStagingPrefix, kStagingPrefixChars) != 0) continue;
    const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dfd, e->d_name, 0);
    ::close(fd);
  }
}

// Makes a new staging file in the folder and takes its lock; -1 with errno on failure.
int MakeStaging(const std::string& folder, std::string& temp) {
  leftovers::NoteIniStaging(folder);
  for (int tries = 0;; ++tries) {
    temp = folder + "/" + kStagingPrefix + std::to_string(::getpid()) + "-" + std::to_string(++g_tempSerial);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST && tries < kStagingTries) continue;  // a killed writer's file of the same pid
      return -1;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    return fd;
  }
}

// The test step "ini staged NAME N": the N-th staging file of the INI file NAME (its file
// name) written whole, before it takes the file's place.
void HoldAtStaged(const std::string& target) {
  static std::mutex lock;
  static std::vector<std::pair<std::string, unsigned>> counts;
  const std::size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  unsigned n = 0;
  {
    std::lock_guard<std::mutex> g(lock);
    auto it = counts.begin();
    while (it != counts.end() && it->first != name) ++it;
    if (it == counts.end()) it = counts.insert(it, {name, 0u});
    n = ++it->second;
  }
  holds::HoldAtStep("ini staged " + name + " " + std::to_string(n));
}

// The sharing record of a file a write replaced, when that was its last name.
// After the write took the file's place: the write is made whatever this bookkeeping meets (a
// record that could not be forgotten under a failed allocation stays, as a stale one would).
void ForgetReplaced(const struct stat* replaced) noexcept {
  try {
    if (replaced && replaced->st_nlink <= 1) ForgetShareRecord(replaced->st_dev, replaced->st_ino);
  } catch (...) {
  }
}

// Writes the bytes into a new file in the folder and renames it over the target, so a
// reader sees either the old or the new file, never a part.
// keepMode is set when the target exists: the new file takes its mode and replaces it.
// `replaced`, when the target exists, is its stat: the file the write replaces, whose sharing
// record goes with it. `attributes`, when given, are the Windows attributes the new file is to
// carry: stored for it before it takes the target's place and put back when it does not, so
// that the file never stands there without them (a store with no room fails the write whole).
DWORD WriteTempAndRename(const std::string& folder, const std::string& target, const std::string& bytes, bool keepMode,
                         mode_t mode, bool* crossDevice, const struct stat* replaced, const DWORD* attributes) {
  *crossDevice = false;
  SweepStaging(folder);
  for (int tries = 0;; ++tries) {
    std::string temp;
    int fd = MakeStaging(folder, temp);
    if (fd < 0) return ErrnoToWin(errno);
    bool ok = WriteAll(fd, bytes);
    int err = ok ? 0 : errno;
    if (ok && keepMode) (void)::fchmod(fd, mode);  // an existing file keeps its mode, best effort
    struct stat staged {};
    if (ok && attributes && ::fstat(fd, &staged) != 0) {
      ok = false;
      err = errno;
    }
    if (::close(fd) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (!ok) {
      ::unlink(temp.c_str());
      return ErrnoToWin(err ? err : EIO);
    }
    AttributesBefore before;
    if (attributes) {
      DWORD stored = ERROR_NOT_ENOUGH_MEMORY;
      try {
        stored = StoreAttributesChecked(target, staged, *attributes, &before);
      } catch (...) {
      }
      if (stored != ERROR_SUCCESS) {
        ::unlink(temp.c_str());
        return stored;
      }
    }
    if (holds::Armed()) HoldAtStaged(target);
    // Renaming over an existing file makes some file systems (ext4) push the new file's data
    // to disk before the rename returns: milliseconds per write. The two names are exchanged
    // instead and the old file, now under the temporary name, removed; readers still see the
    // old or the new file whole. What a call wrote is in the page cache when it returns, so a
    // process that dies afterwards loses nothing; nothing here is meant to survive a crash of
    // the machine itself, so nothing is synced. A file system without the exchange (or a
    // target removed meanwhile) takes the rename.
    if (keepMode && ::syscall(SYS_renameat2, AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
      ::unlink(temp.c_str());
      plat::changes::Bump(plat::changes::Store::FileWrites);
      ForgetReplaced(replaced);
      return ERROR_SUCCESS;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
      err = errno;
      if (attributes) PutBackAttributes(before);
      ::unlink(temp.c_str());
      // The staging file taken for a killed writer's (or the target's folder gone: a few
      // tries, then its error).
      if (err == ENOENT && tries < kStagingTries) continue;
      if (err == EXDEV) *crossDevice = true;
      return ErrnoToWin(err);
    }
    plat::changes::Bump(plat::changes::Store::FileWrites);
    ForgetReplaced(replaced);
    return ERROR_SUCCESS;
  }
}

// The documents of recently used files, each kept with the exact bytes and code page it
// came from and the identity of the file version those bytes are. A call whose stat of the
// file finds the identity of a settled version uses the document without reading the file;
// otherwise the file is read, and a document of equal bytes is reused without parsing.
class ParseCache {
 public:
  std::shared_ptr<const Document> FindVersion(const std::string& host, UINT cp, const Identity& id) {
    std::lock_guard<std::mutex> g(lock_);
    for (auto& e : entries_) {
      if (e.host == host && e.cp == cp && e.settled && e.id == id) {
        e.use = ++clock_;
        return e.doc;
      }
    }
    return nullptr;
  }
  std::shared_ptr<const Document> FindBytes(const std::string& host, const std::string& bytes, UINT cp) {
    std::lock_guard<std::mutex> g(lock_);
    for (auto& e : entries_) {
      if (e.host == host && e.cp == cp && e.hasBytes && e.bytes == bytes) {
        e.use = ++clock_;
        return e.doc;
      }
    }
    return nullptr;
  }
  // The kept document of the file's version (by its identity when settled, else by its
  // bytes when given), for an edit. When nothing else holds it, the document itself leaves
  // the cache with its bytes (taken.out), so that no reader finds it while it changes: the
  // edit puts back what it wrote or left unchanged, and after a failed write the file, which
  // stayed as it was, is read again. Else a copy. No document when none is kept.
  struct Taken {
    std::unique_ptr<Document> doc;
    bool out = false;
    std::string bytes;
    bool hasBytes = false;
    Identity id;
    bool settled = false;
  };
  Taken TakeForEdit(const std::string& host, UINT cp, const Identity* id, const std::string* bytes) {
    Taken taken;
    std::lock_guard<std::mutex> g(lock_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      Entry& e = *it;
      if (e.host != host || e.cp != cp) continue;
      const bool match = (id && e.settled && e.id == *id) || (bytes && e.hasBytes && e.bytes == *bytes);
      if (!match) continue;
      if (e.doc.use_count() == 1) {
        taken.doc = std::make_unique<Document>(std::move(*e.doc));
        taken.out = true;
        taken.bytes = std::move(e.bytes);
        taken.hasBytes = e.hasBytes;
        taken.id = e.id;
        taken.settled = e.settled;
        entries_.erase(it);
      } else {
        taken.doc = std::make_unique<Document>(*e.doc);
      }
      break;
    }
    return taken;
  }
  void Put(const std::string& host, std::string bytes, UINT cp, std::shared_ptr<Document> doc,
           const Identity& id, bool settled, bool withBytes = true) {
    std::lock_guard<std::mutex> g(lock_);
    Entry* slot = nullptr;
    for (auto& e : entries_)
      if (e.host == host) slot = &e;
    if (!slot && entries_.size() < kEntries) slot = &entries_.emplace_back();
    if (!slot) {
      slot = &entries_[0];
      for (auto& e : entries_)
        if (e.use < slot->use) slot = &e;
    }
    // The document of a large file is kept by its version alone: its bytes are not kept a
    // second time to be compared (nor those of a document put back without them).
    const bool keepBytes = withBytes && bytes.size() <= kMaxComparedFile;
    if (!keepBytes) bytes.clear();
    *slot = Entry{host, std::move(bytes), keepBytes, cp, std::move(doc), id, settled, ++clock_};
  }

 private:
  static constexpr std::size_t kEntries = 16;
  static constexpr std::size_t kMaxComparedFile = 1024 * 1024;
  struct Entry {
    std::string host;
    std::string bytes;
    bool hasBytes = false;
    UINT cp = 0;
    // Handed out read-only; only an edit that took it from the cache changes it.
    std::shared_ptr<Document> doc;
    Identity id;
    bool settled = false;
    unsigned long long use = 0;
  };
  std::mutex lock_;
  std::vector<Entry> entries_;
  unsigned long long clock_ = 0;
};

ParseCache& Cache() {
  static ParseCache* cache = new ParseCache;  // used until the process ends
  return *cache;
}

std::string ParentOf(const std::string& host) {
  std::size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

// The full Windows name of an INI file: a null name is win.ini, a name without any folder
// lies in the Windows directory. False for an empty name.
bool FullIniName(const WCHAR* name, std::u16string& full) {
  if (!name) {
    full = WindowsDirectory() + u"\\win.ini";
    return true;
  }
  std::u16string_view n = View(name);
  if (n.empty()) return false;
  bool hasFolder = n.find_first_of(u"\\/:") != std::u16string_view::npos;
  full = hasFolder ? std::u16string(n) : WindowsDirectory() + u"\\" + std::u16string(n);
  return true;
}

}  // namespace

DWORD ResolveIniPath(const WCHAR* name, std::string& host) {
  std::u16string full;
  if (!FullIniName(name, full)) return ERROR_INVALID_PARAMETER;
  return MapPath(full.c_str(), host);
}

std::u16string IniMemoKey(const WCHAR* name) {
  std::u16string full;
  if (!FullIniName(name, full)) return {};
  return absent::KeyOf(full.c_str(), u'i');
}

DWORD ResolveIniPathAndStat(const WCHAR* name, std::string& host, StatProbe& probe) {
  probe.found = false;
  std::u16string full;
  if (!FullIniName(name, full)) return ERROR_INVALID_PARAMETER;
  return MapPathAndStat(full.c_str(), host, probe);
}

std::shared_ptr<const Document> ReadDocument(const std::string& host, const struct stat* st, bool* found, bool* missing,
                                             DWORD* failure) {
  if (found) *found = false;
  if (missing) *missing = false;
  if (failure) *failure = 0;
  const UINT cp = ResolveCodePage(0);
  if (st) {
    if (!S_ISREG(st->st_mode) || st->st_size > kMaxFileSize) {
      if (failure && S_ISREG(st->st_mode)) *failure = ERROR_FILE_TOO_LARGE;
      return std::make_shared<const Document>();
    }
    if (const DWORD rc = CheckShareOfMomentaryUse(st->st_dev, st->st_ino, false); rc != ERROR_SUCCESS) {
      written::NoteHostFailure(host, rc);
      if (failure) *failure = rc;
      return std::make_shared<const Document>();
    }
    if (auto doc = Cache().FindVersion(host, cp, IdentityOf(*st))) {
      if (found) *found = true;
      return doc;
    }
  }
  const struct timespec before = CoarseNow();
  std::string bytes;
  Identity id;
  if (!ReadAll(host, bytes, &id, missing, failure)) return std::make_shared<const Document>();
  if (const DWORD rc = st ? ERROR_SUCCESS : CheckShareOfMomentaryUse(id.dev, id.ino, false); rc != ERROR_SUCCESS) {
    written::NoteHostFailure(host, rc);
    if (failure) *failure = rc;
    return std::make_shared<const Document>();
  }
  if (found) *found = true;
  if (auto doc = Cache().FindBytes(host, bytes, cp)) return doc;
  auto doc = std::make_shared<Document>(Document::Parse(bytes, cp));
  Cache().Put(host, std::move(bytes), cp, doc, id, Settled(id, before));
  return doc;
}

void ForgetLockOf(const std::string& host) {
  const std::string path = LockPathFor(host);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;  // the common case: a file no profile call wrote
  FileLock lock(path, host);
  struct stat file {};
  if (lock.ok() && ::lstat(host.c_str(), &file) != 0 && errno == ENOENT) lock.Remove();
}

namespace {

DWORD EditLocked(const std::string& host, bool createIfMissing, const std::function<void(Document&)>& edit);

}  // namespace

void ForgetLocksBelow(const std::string& oldFolder, const std::string& newFolder, int depth) {
  std::vector<std::pair<std::string, bool>> names;
  {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(newFolder.c_str()), &::closedir);
    if (!dir) return;
    while (const dirent* e = ::readdir(dir.get())) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      names.emplace_back(e->d_name, e->d_type == DT_DIR);
    }
  }
  for (const auto& [name, folder] : names) {
    if (folder && depth < 16) ForgetLocksBelow(oldFolder + "/" + name, newFolder + "/" + name, depth + 1);
    else if (!folder) ForgetLockOf(oldFolder + "/" + name);
  }
}

DWORD EditDocument(const std::string& host, bool createIfMissing, const std::function<void(Document&)>& edit) {
  FileLock lock(LockPathFor(host), host);
  if (!lock.ok()) return lock.error();
  const DWORD rc = EditLocked(host, createIfMissing, edit);
  // An edit that left no file (one of a missing file that made none, or failed) leaves no lock.
  struct stat st {};
  if (::lstat(host.c_str(), &st) != 0 && errno == ENOENT) lock.Remove();
  return rc;
}

namespace {

DWORD EditLocked(const std::string& host, bool createIfMissing, const std::function<void(Document&)>& edit) {

  struct stat st {};
  bool exists = ::stat(host.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
  std::string folder = ParentOf(host);
  if (!exists) {
    struct stat ds {};
    if (::stat(folder.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode)) return ERROR_PATH_NOT_FOUND;
  }
  // The file's Windows attributes live in the platform's attribute store; a read-only
  // file is not written, and the others carry over to the replacing file.
  DWORD attributes = exists ? StoredAttributes(host, st) : 0;
  if (exists && ((attributes & kReadOnly) || (st.st_mode & S_IWUSR) == 0)) return ERROR_ACCESS_DENIED;

  if (exists) {
    DWORD rc = CheckShareOfMomentaryUse(st.st_dev, st.st_ino, true);
    if (rc != ERROR_SUCCESS) return rc;
  }
  const UINT cp = ResolveCodePage(0);
  // The document is edited in place: the kept one of the version this process wrote or
  // read last (when the stat taken under the lock shows the file is still that version, or
  // the file's bytes are those it was kept with), else the file parsed as it is now.
  ParseCache::Taken taken;
  if (exists) {
    const Identity id = IdentityOf(st);
    taken = Cache().TakeForEdit(host, cp, &id, nullptr);
    if (!taken.doc) {
      std::string bytes;
      if (!ReadAll(host, bytes, nullptr)) return ERROR_ACCESS_DENIED;
      taken = Cache().TakeForEdit(host, cp, nullptr, &bytes);
      if (!taken.doc) taken.doc = std::make_unique<Document>(Document::Parse(bytes, cp));
    }
    taken.doc->ClearChanged();
  } else {
    taken.doc = std::make_unique<Document>();
  }
  Document& doc = *taken.doc;
  edit(doc);
  if (!doc.changed()) {
    // Nothing to write: a document taken from the cache goes back as it was kept.
    if (taken.out)
      Cache().Put(host, std::move(taken.bytes), cp, std::shared_ptr<Document>(std::move(taken.doc)), taken.id,
                  taken.settled, taken.hasBytes);
    return ERROR_SUCCESS;
  }
  if (!exists && !createIfMissing) return ERROR_SUCCESS;

  std::string out = doc.Serialize(cp);
  mode_t mode = st.st_mode & 07777;
  bool crossDevice = false;
  const struct stat* replaced = exists ? &st : nullptr;
  // A write marks the file for archiving, as any write does; its other attributes stay.
  const DWORD kept = attributes | kArchive;
  const DWORD* keep = exists ? &kept : nullptr;
  DWORD rc = WriteTempAndRename(StoreFolder("profile"), host, out, exists, mode, &crossDevice, replaced, keep);
  if (rc != ERROR_SUCCESS && crossDevice)
    rc = WriteTempAndRename(folder, host, out, exists, mode, &crossDevice, replaced, keep);
  if (rc != ERROR_SUCCESS) return rc;
  // The file is written: what follows only keeps what is known of it, and a failure there
  // (a failed allocation) never reports the write as not made. A document not kept is read
  // from the file again.
  try {
    plat::written::Note(host);
    if (!exists) plat::absent::NoteCreated();
    Identity written;  // unknown for a new file: the next call reads it
    bool settled = false;
    if (exists) {
      const struct timespec before = CoarseNow();
      struct stat now {};
      if (::stat(host.c_str(), &now) == 0) {
        if (now.st_size == static_cast<off_t>(out.size())) {
          written = IdentityOf(now);
          settled = Settled(written, before);
        }
      }
    }
    Cache().Put(host, std::move(out), cp, std::shared_ptr<Document>(std::move(taken.doc)), written, settled);
  } catch (...) {
  }
  return rc;
}

}  // namespace

}  // namespace plat::profile

namespace plat {

std::string IniLockName(std::string_view host) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : host) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') u = static_cast<unsigned char>(u - 'A' + 'a');
    h = (h ^ u) * 1099511628211ull;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.lock", static_cast<unsigned long long>(h));
  return name;
}

}  // namespace plat
