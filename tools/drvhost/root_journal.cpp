#include "root_journal.h"

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/dropped_answer.h"
#include "folder_entries.h"
#include "host_files.h"
#include "host_text.h"
#include "plat/paths.h"
#include "plat/system.h"
#include "root_lock.h"

namespace fs = std::filesystem;

namespace drvhost {
namespace {

constexpr char kHeader[] = "kova-root-journal 1";
// A file larger than this is kept as a hard link rather than a copy.
constexpr std::uintmax_t kLinkAbove = std::uintmax_t{1} << 20;
// The most entries a journal is read with: far more than a root holds files.
constexpr std::size_t kMaxEntries = 200000;

std::string JournalFolder(const std::string& root) { return root + "/store/journal"; }
std::string OpenFolder(const std::string& root) { return JournalFolder(root) + "/open"; }
std::string JournalFile(const std::string& root) { return OpenFolder(root) + "/journal.txt"; }
std::string SavedFolder(const std::string& root) { return OpenFolder(root) + "/saved"; }

std::string Reason(int error) { return FileErrorText(std::error_code(error, std::generic_category())); }

// A journal that cannot be written down or removed on a full or read-only root: with the
// place and what to do, in the words every command uses for them.
std::string WithWhatToDo(const std::string& error, const std::string& root) {
  const std::string place = PlaceOfFileError(error, root);
  return place.empty() ? error : error + ": " + place;
}

// The mark a command leaves in its journal when it failed and could not put back what it had
// changed (an empty file, which even a full disk takes): the next command then says so
// rather than that it was killed.
std::string FailedMark(const std::string& root) { return OpenFolder(root) + "/failed"; }

// Lock files of the platform's stores are never kept, put back or removed: they hold no
// state, and another process may hold one.
[[nodiscard]] bool IsLockName(const std::string& name) {
  return name == "lock" || (name.size() >= 5 && name.compare(name.size() - 5, 5, ".lock") == 0);
}

// Paths in the journal are written with tab, line end and backslash escaped.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

[[nodiscard]] bool Unescape(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    if (text[i] == '\\') out += '\\';
    else if (text[i] == 't') out += '\t';
    else if (text[i] == 'n') out += '\n';
    else return false;
  }
  return true;
}

// A path below the root as the journal may name it: relative, without "." or ".." parts.
[[nodiscard]] bool PlainRelative(const std::string& path) {
  if (path.empty() || path.front() == '/') return false;
  for (const auto& part : fs::path(path))
    if (part == "." || part == ".." || part.empty()) return false;
  return true;
}

// The test switch: the process kills itself at this step (0: never).
long KillStep() {
  static const long step = [] {
    const char* env = std::getenv("KOVA_TEST_KILL_AT_STEP");
    return env ? std::strtol(env, nullptr, 10) : 0L;
  }();
  return step;
}

// A step of the journal or of its undo: where the test switches kill or hold the process.
void CountStep(const char* what) {
  static long steps = 0;
  HoldAtStep(what);
  if (KillStep() > 0 && ++steps == KillStep()) ::raise(SIGKILL);
}

[[nodiscard]] bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
  if (sa.st_size != sb.st_size) return false;
  const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  const int fb = fa < 0 ? -1 : ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
  bool same = fa >= 0 && fb >= 0;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  while (same) {
    const ssize_t na = ::read(fa, ba.data(), ba.size());
    ssize_t nb = 0;
    // Reads of a regular file give what is asked up to its end.
    while (na > 0 && nb < na) {
      const ssize_t n = ::read(fb, bb.data() + nb, static_cast<std::size_t>(na - nb));
      if (n <= 0) break;
      nb += n;
    }
    if (na < 0 || nb != std::max<ssize_t>(na, 0)) same = false;
    else if (na == 0) break;
    else same = std::equal(ba.begin(), ba.begin() + na, bb.begin());
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

// Copies a file whole with its access and change times, so that what is put back reads as
// unchanged to whoever compares file times (the driver does, with its files' copies).
[[nodiscard]] bool CopyWithTimes(const std::string& from, const std::string& to, std::string& error) {
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0) {
    error = "cannot read " + from + ": " + Reason(errno);
    return false;
  }
  if (!CopyWholeFile(from, to, error)) return false;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) {
    error = "cannot set the times of " + to + ": " + Reason(errno);
    return false;
  }
  return true;
}

// Removes the staging files of a target (its name, then kStagingMark and six characters once
// or more) that a killed command left beside it.
[[nodiscard]] bool RemoveStagingOf(const std::string& target, std::string& error) {
  const fs::path path(target);
  const std::string targetName = path.filename().string();
  std::error_code ec;
  std::vector<FolderEntry> entries;
  // A folder that is not there holds no staging file; one that could not be listed may.
  if (!ListFolder(path.parent_path().string(), entries, ec) && ec != std::errc::no_such_file_or_directory) {
    error = "cannot list " + path.parent_path().string() + ": " + FileErrorText(ec);
    return false;
  }
  for (const FolderEntry& entry : entries) {
    if (!IsStagingNameOf(entry.name, targetName)) continue;
    const fs::path staged = path.parent_path() / entry.name;
    if (::unlink(staged.c_str()) != 0 && errno != ENOENT) {
      error = "cannot remove " + staged.string() + ": " + Reason(errno);
      return false;
    }
  }
  return true;
}

// Puts one kept file back from its saved copy, its staging files removed; a saved copy that
// is gone was put back already. A place now held by no regular file is left as it is and named in `notes`.
[[nodiscard]] bool PutBackFile(const std::string& root, const RootJournal::Entry& e, std::vector<std::string>& notes,
                 std::string& error) {
  const std::string target = root + "/" + e.path;
  if (!RemoveStagingOf(target, error)) return false;
  struct stat st {};
  const bool present = ::lstat(target.c_str(), &st) == 0;
  if (!present && errno != ENOENT) {
    error = "cannot look at " + target + ": " + Reason(errno);
    return false;
  }
  if (present && !S_ISREG(st.st_mode)) {
    if (!e.saved.empty()) notes.push_back(target + " is no longer a file and was left as it is");
    return true;
  }
  if (e.saved.empty()) {
    if (present && ::unlink(target.c_str()) != 0 && errno != ENOENT) {
      error = "cannot remove " + target + ": " + Reason(errno);
      return false;
    }
    return true;
  }
  const std::string saved = SavedFolder(root) + "/" + e.saved;
  struct stat kept {};
  if (::lstat(saved.c_str(), &kept) != 0) return true;
  // A file written again with the same bytes has a new time, which the driver reads as a
  // change: its time goes back too.
  const bool sameBytes = present && SameFile(saved, target);
  if (sameBytes && kept.st_mtim.tv_sec == st.st_mtim.tv_sec && kept.st_mtim.tv_nsec == st.st_mtim.tv_nsec) return true;
  std::error_code ec;
  fs::create_directories(fs::path(target).parent_path(), ec);
  if (::rename(saved.c_str(), target.c_str()) == 0) return true;
  if (errno != EXDEV) {
    error = "cannot put back " + target + ": " + Reason(errno);
    return false;
  }
  // The journal lies on another file system than the file: the times alone go back where
  // the bytes are the same (which needs no room there), else a copy.
  if (sameBytes) {
    const struct timespec times[2] = {kept.st_atim, kept.st_mtim};
    if (::utimensat(AT_FDCWD, target.c_str(), times, 0) == 0) return true;
    error = "cannot put back the times of " + target + ": " + Reason(errno);
    return false;
  }
  return CopyWithTimes(saved, target, error);
}

// Removes what a listing of `folder` found to remove, once the listing (`listed`, its
// error) went through; a folder that is missing held nothing.
[[nodiscard]] bool RemoveListed(const std::string& folder, std::error_code listed, const std::vector<fs::path>& remove,
                  std::string& error) {
  if (listed && listed != std::errc::no_such_file_or_directory) {
    error = "cannot list " + folder + ": " + FileErrorText(listed);
    return false;
  }
  std::error_code ec;
  for (const fs::path& p : remove) {
    fs::remove_all(p, ec);
    if (ec) {
      error = "cannot remove " + p.string() + ": " + FileErrorText(ec);
      return false;
    }
  }
  return true;
}

// Undoes a kept folder: the files and folders that were not there when it was kept are
// removed. Links, devices and pipes are no command's making and stay, as keeping left them.
[[nodiscard]] bool ClearFolder(const std::string& root, const std::string& folder, const std::set<std::string>& files,
                 const std::set<std::string>& folders, std::string& error) {
  const std::string top = root + "/" + folder;
  std::error_code ec;
  if (!folders.count(folder)) {
    if (fs::is_symlink(fs::symlink_status(top, ec))) return true;
    fs::remove_all(top, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      error = "cannot remove " + top + ": " + FileErrorText(ec);
      return false;
    }
    return true;
  }
  std::vector<fs::path> remove;
  std::vector<fs::path> toList{top};
  std::vector<FolderEntry> entries;
  while (!toList.empty() && !ec) {
    const fs::path at = toList.back();
    toList.pop_back();
    // A folder below the top that went meanwhile held nothing to remove; any other failure
    // ends the walk and is answered by RemoveListed.
    if (!ListFolder(at.string(), entries, ec) && ec == std::errc::no_such_file_or_directory && at != fs::path(top))
      ec.clear();
    for (const FolderEntry& entry : entries) {
      const fs::path path = at / entry.name;
      const std::string relative = path.lexically_relative(root).string();
      if (entry.kind == FolderEntry::Kind::kFolder) {
        if (!folders.count(relative)) remove.push_back(path);
        else toList.push_back(path);
      } else if (entry.kind == FolderEntry::Kind::kFile && !files.count(relative) && !IsLockName(entry.name)) {
        remove.push_back(path);
      }
    }
  }
  return RemoveListed(top, ec, remove, error);
}

// Removes everything in a folder but the entry `kept` (a missing folder holds nothing).
[[nodiscard]] bool RemoveAllBut(const std::string& folder, const char* kept, std::string& error) {
  std::error_code ec;
  std::vector<fs::path> remove;
  std::vector<FolderEntry> entries;
  // A folder that could not be listed removes nothing: RemoveListed answers its error.
  if (!ListFolder(folder, entries, ec)) return RemoveListed(folder, ec, {}, error);
  for (const FolderEntry& entry : entries)
    if (entry.name != kept) remove.push_back(fs::path(folder) / entry.name);
  return RemoveListed(folder, ec, remove, error);
}

// Puts back everything the entries kept; `made`: the root itself goes (`inFolder`: the root
// was made in a folder that was there, which stays as it was: the root's own entries go).
// Steps after each entry put back, so that a kill of the undo itself is tested too.
[[nodiscard]] bool UndoEntries(const std::string& root, const std::vector<RootJournal::Entry>& entries, bool made, bool inFolder,
                 std::vector<std::string>& notes, std::string& error) {
  if (made && inFolder) {
    // The journal goes last, with the store that holds it.
    std::error_code ec;
    fs::remove_all(root + "/drives", ec);
    if (ec || !RemoveAllBut(root + "/store", "journal", error)) {
      if (ec) error = "cannot remove " + root + "/drives: " + FileErrorText(ec);
      return false;
    }
    CountStep("root emptied");
    fs::remove_all(root + "/store", ec);
    if (ec) {
      error = "cannot remove " + root + "/store: " + FileErrorText(ec);
      return false;
    }
    return true;
  }
  if (made) {
    // The journal goes last: a kill during the removal leaves it for the next command.
    if (!RemoveAllBut(root, "store", error) || !RemoveAllBut(root + "/store", "journal", error)) return false;
    CountStep("root emptied");
    std::error_code ec;
    fs::remove_all(root, ec);
    if (ec) {
      error = "cannot remove " + root + ": " + FileErrorText(ec);
      return false;
    }
    return true;
  }
  std::set<std::string> files, folders;
  for (const auto& e : entries) {
    if (e.kind == 'f') files.insert(e.path);
    if (e.kind == 'd') folders.insert(e.path);
  }
  for (const auto& e : entries) {
    if (e.kind != 'k') continue;
    if (!ClearFolder(root, e.path, files, folders, error)) return false;
    CountStep("folder cleared");
  }
  for (const auto& e : entries) {
    if (e.kind == 'd') {
      std::error_code ec;
      fs::create_directories(root + "/" + e.path, ec);
    }
    if (e.kind != 'f') continue;
    if (!PutBackFile(root, e, notes, error)) return false;
    CountStep("file put back");
  }
  return true;
}

std::string Serialize(const std::string& command, bool made, bool inFolder,
                      const std::vector<RootJournal::Entry>& entries) {
  std::string text = std::string(kHeader) + "\ncommand " + Escape(command) + "\n";
  if (made) text += "made\n";
  if (made && inFolder) text += "in-folder\n";
  for (const auto& e : entries) {
    text += std::string(1, e.kind) + " " + Escape(e.path);
    if (e.kind == 'f') text += "\t" + e.saved;
    text += "\n";
  }
  return text;
}

[[nodiscard]] bool Parse(const std::string& text, std::string& command, bool& made, bool& inFolder,
           std::vector<RootJournal::Entry>& entries) {
  std::size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;  // written whole, so every line ends
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (first) {
      if (line != kHeader) return false;
      first = false;
    } else if (line.rfind("command ", 0) == 0) {
      if (!Unescape(line.substr(8), command)) return false;
    } else if (line == "made") {
      made = true;
    } else if (line == "in-folder") {
      inFolder = true;
    } else if (line.size() > 2 && line[1] == ' ' && std::string("fdk").find(line[0]) != std::string::npos) {
      if (entries.size() >= kMaxEntries) return false;
      RootJournal::Entry e;
      e.kind = line[0];
      std::string path = line.substr(2);
      if (e.kind == 'f') {
        const std::size_t tab = path.find('\t');
        if (tab == std::string::npos) return false;
        e.saved = path.substr(tab + 1);
        path.resize(tab);
        if (!e.saved.empty() && e.saved.find_first_not_of("0123456789") != std::string::npos) return false;
      }
      if (!Unescape(path, e.path) || !PlainRelative(e.path)) return false;
      entries.push_back(std::move(e));
    } else {
      return false;
    }
  }
  return !first;
}

// With the root's journal lock held: undoes a journal left by a command that ended before
// it was done. `undone` tells whether there was one.
[[nodiscard]] bool UndoLeftover(const std::string& root, bool& undone, std::string& error) {
  undone = false;
  const std::string open = OpenFolder(root);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(open, ec))) return true;
  std::string text;
  struct stat st {};
  if (::lstat(JournalFile(root).c_str(), &st) == 0) {
    std::string command, read;
    bool made = false, inFolder = false;
    std::vector<RootJournal::Entry> entries;
    if (!ReadInputFile(JournalFile(root), "journal", kMaxTextFile, text, read)) {
      error = read;
      return false;
    }
    if (!Parse(text, command, made, inFolder, entries)) {
      error = "the journal " + JournalFile(root) + " of a command that was killed is damaged, so what it changed "
              "cannot be put back; remove the folder " + open + " to use the root as it is";
      return false;
    }
    // A command that failed and could not put back what it changed says so; else it was killed.
    struct stat mark {};
    const bool failed = ::lstat(FailedMark(root).c_str(), &mark) == 0;
    std::vector<std::string> notes;
    if (!UndoEntries(root, entries, made, inFolder, notes, error)) {
      error = "the " + command + (failed ? " failed" : " was killed before it ended") + ", and what it changed in " +
              root + " cannot be put back: " + error + "; once the root can be written again (make room there or "
              "make it writable), drvhost puts it back when it next opens the root";
      return false;
    }
    undone = true;
    std::string line = "drvhost: the " + command +
                       (failed ? " failed and could not put back what it had changed; "
                               : " was killed before it ended; ") +
                       (made && inFolder ? "the root it had begun in " + root + " was removed, and the folder is as "
                                           "it was"
                        : made ? "the root it had begun, " + root + ", was removed"
                               : "what it had changed in " + root + " was put back as it was");
    for (const std::string& note : notes) line += "; " + note;
    std::fprintf(stderr, "%s\n", line.c_str());
    if (made) return true;
    // Gone first: a kill while the saved copies are removed leaves nothing to put back.
    if (::unlink(JournalFile(root).c_str()) != 0 && errno != ENOENT) {
      error = WithWhatToDo("cannot remove the journal " + JournalFile(root) + " of a command that ended unfinished: " +
                           Reason(errno), root);
      return false;
    }
  }
  fs::remove_all(open, ec);
  if (ec) {
    error = WithWhatToDo("cannot remove the journal " + open + " of a command that ended unfinished: " +
                         FileErrorText(ec), root);
    return false;
  }
  return true;
}

// The root folder as the platform names it (absolute, without "." parts or a slash at the
// end), so that the paths below it compare part by part.
std::string NormalRoot(const std::string& folder) {
  std::error_code ec;
  std::string root = fs::absolute(folder, ec).lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// The change this process began, for the words of a failure that no step of its command
// answered (ChangeOutcome): set up while memory could still be had.
struct ProcessChange {
  enum class State { kNone, kBegun, kUndone, kLeftForNext, kDone };
  State state = State::kNone;
  std::string command, root;
  bool made = false, inFolder = false;
};

ProcessChange& Change() {
  static ProcessChange change;
  return change;
}

// Removes a folder with everything below it, allocating nothing of the program's own (the
// journal's saved copies once it has ended, when memory may have run out). Whatever cannot
// go stays for the next command that opens the root.
void RemoveTreeQuietly(const char* folder) {
  ::nftw(folder, [](const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
  }, 16, FTW_DEPTH | FTW_PHYS);
}

// After an undo: a process with the root open reads its stores and files again.
void NoteUndone(const std::string& root) {
  std::error_code ec;
  if (!fs::is_directory(root + "/drives", ec) || !plat::SetSystemRoot(root)) return;
  plat::NoteStoreFilesChanged();
  plat::NoteFilesCreated();
}

}  // namespace

bool TakeRootTurn(const std::string& folder, RootUse use, std::string& error, bool mayMake) {
  const std::string root = NormalRoot(folder);
  std::error_code ec;
  for (;;) {
    // A lock file is made in a root (or a folder an install makes one) and nowhere else.
    const bool create = (use == RootUse::kChange && mayMake) || fs::is_directory(root + "/drives/c", ec);
    if (!LockRoot(root, use, create, error)) return false;
    if (!fs::exists(fs::symlink_status(OpenFolder(root), ec))) return true;
    // A journal while this command holds the lock is a killed command's: it is undone with
    // the lock held exclusively, and the lock then taken again as the command asked.
    if (!HoldsRootExclusively(root) && !LockRoot(root, RootUse::kChange, true, error)) return false;
    bool undone = false;
    if (!UndoLeftover(root, undone, error)) return false;
    if (undone) NoteUndone(root);
  }
}

const char* ChangeOutcome(const char* failure) {
  static char line[8192];
  const ProcessChange& change = Change();
  const char* command = change.command.c_str();
  const char* root = change.root.c_str();
  switch (change.state) {
    case ProcessChange::State::kNone:
      return nullptr;
    case ProcessChange::State::kDone:
      std::snprintf(line, sizeof line, "%s after the %s was done, and it stays done in %s", failure, command, root);
      break;
    case ProcessChange::State::kUndone:
      if (change.made && change.inFolder)
        std::snprintf(line, sizeof line, "%s during the %s, which was undone: the root it had begun in %s was removed, "
                      "and the folder is as it was", failure, command, root);
      else if (change.made)
        std::snprintf(line, sizeof line, "%s during the %s, which was undone: the root it had begun, %s, was removed",
                      failure, command, root);
      else
        std::snprintf(line, sizeof line, "%s during the %s, which was undone: %s is as it was", failure, command, root);
      break;
    case ProcessChange::State::kBegun:
    case ProcessChange::State::kLeftForNext:
      std::snprintf(line, sizeof line, "%s during the %s, and what it changed in %s could not all be put back yet; "
                    "the next drvhost command on the root puts it back", failure, command, root);
      break;
  }
  return line;
}

bool ChangeWasDone() { return Change().state == ProcessChange::State::kDone; }

RootJournal::~RootJournal() {
  if (!active()) return;
  try {
    std::string ignored;
    DropAnswer(Undo(ignored),
               "a put-back that fails marks the journal left for the next command, and the "
               "command's last line says so");
  } catch (const std::exception&) {
    // Out of memory while putting back: the journal stays, marked as a failure, for the next
    // command (which finishes it) and for the line that ends this one. (Once put back, what
    // is left of the journal folder holds no journal, and the next command removes it.)
    if (ended_) return;
    Change().state = ProcessChange::State::kLeftForNext;
    const int fd = ::open(failedMark_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
}

bool RootJournal::Begin(const std::string& rootFolder, const std::string& command, bool made, std::string& error,
                        bool inFolder) {
  std::error_code ec;
  // As the platform names the root, so that the paths it maps lie below this one.
  root_ = NormalRoot(rootFolder);
  command_ = command;
  made_ = made;
  inFolder_ = made && inFolder;
  // What the end of the journal needs is had now: from the commit on, nothing may fail.
  journalFile_ = JournalFile(root_);
  openFolder_ = OpenFolder(root_);
  failedMark_ = FailedMark(root_);
  ProcessChange& change = Change();
  change.command = command_;
  change.root = root_;
  change.made = made_;
  change.inFolder = inFolder_;
  // The root's lock, held exclusively for the rest of the command (taken here when the
  // command has not taken it yet), and what a killed command left undone first.
  if (!TakeRootTurn(root_, RootUse::kChange, error)) {
    error = WithWhatToDo(error, root_);
    return false;
  }
  fs::create_directories(SavedFolder(root_), ec);
  bool written = false;
  try {
    written = !ec && Write(error);
  } catch (const std::exception&) {
    // Memory that ran out: no journal is begun, so nothing of it stays.
    std::error_code ignored;
    fs::remove_all(openFolder_, ignored);
    throw;
  }
  if (!written) {
    if (ec) error = WithWhatToDo("cannot make the journal folder " + SavedFolder(root_) + ": " + FileErrorText(ec), root_);
    fs::remove_all(OpenFolder(root_), ec);
    return false;
  }
  begun_ = true;
  change.state = ProcessChange::State::kBegun;
  Step("journal begun");
  return true;
}

std::string RootJournal::Relative(const std::string& hostPath, std::string& error) const {
  std::error_code ec;
  const std::string relative = fs::absolute(hostPath, ec).lexically_normal().lexically_relative(root_).string();
  if (!PlainRelative(relative)) {
    error = hostPath + " does not lie in the root " + root_;
    return "";
  }
  return relative;
}

bool RootJournal::AddFile(const std::string& relative, std::string& error) {
  if (!keptFiles_.insert(relative).second) return true;
  const std::string path = root_ + "/" + relative;
  struct stat st {};
  Entry entry{'f', relative, ""};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      error = "cannot keep " + path + ": " + Reason(errno);
      return false;
    }
  } else if (!S_ISREG(st.st_mode)) {
    return true;  // left as it is
  } else {
    entry.saved = std::to_string(nextSaved_++);
    const std::string saved = SavedFolder(root_) + "/" + entry.saved;
    const bool linked = static_cast<std::uintmax_t>(st.st_size) > kLinkAbove && ::link(path.c_str(), saved.c_str()) == 0;
    if (!linked && !CopyWithTimes(path, saved, error)) {
      // A file that went meanwhile is kept as missing.
      if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        ::unlink(saved.c_str());
        entry.saved.clear();
      } else {
        error = WithWhatToDo("cannot keep a copy of " + path + " before changing it: " + error, root_);
        return false;
      }
    }
  }
  entries_.push_back(std::move(entry));
  return true;
}

bool RootJournal::KeepFile(const std::string& path, std::string& error) {
  const std::string relative = Relative(path, error);
  if (relative.empty() || !AddFile(relative, error) || !Write(error)) return false;
  Step("file kept");
  return true;
}

bool RootJournal::KeepFolder(const std::string& folder, std::string& error) {
  const std::string relative = Relative(folder, error);
  if (relative.empty()) return false;
  const std::string top = root_ + "/" + relative;
  std::error_code ec;
  // Each folder is listed on its own, so that a failure names the folder that failed. A
  // folder or file that went since its folder was listed is kept as missing (undoing removes
  // what comes in its place), as if it had gone before; a folder that a file took the place
  // of meanwhile is kept as that file.
  std::vector<fs::path> toList;
  if (fs::is_directory(fs::symlink_status(top, ec))) toList.push_back(top);
  while (!toList.empty()) {
    const fs::path folderAt = toList.back();
    toList.pop_back();
    HoldAtStep(("list " + folderAt.filename().string()).c_str());
    std::vector<fs::path> files;
    std::vector<FolderEntry> entries;
    const bool listed = ListFolder(folderAt.string(), entries, ec);
    for (const FolderEntry& entry : entries) {
      if (entry.kind == FolderEntry::Kind::kFolder) toList.push_back(folderAt / entry.name);
      else if (entry.kind == FolderEntry::Kind::kFile && !IsLockName(entry.name)) files.push_back(folderAt / entry.name);
    }
    if (!listed && ec == std::errc::no_such_file_or_directory) continue;
    if (!listed && ec == std::errc::not_a_directory) {
      std::error_code kind;
      if (fs::is_regular_file(fs::symlink_status(folderAt, kind)) &&
          !AddFile(folderAt.lexically_relative(root_).string(), error))
        return false;
      continue;
    }
    if (!listed) {
      error = "cannot keep " + folderAt.string() + ": " + FileErrorText(ec);
      return false;
    }
    entries_.push_back({'d', folderAt.lexically_relative(root_).string(), ""});
    for (const fs::path& file : files)
      if (!AddFile(file.lexically_relative(root_).string(), error)) return false;
  }
  entries_.push_back({'k', relative, ""});
  if (!Write(error)) return false;
  Step("folder kept");
  return true;
}

bool RootJournal::KeepRootState(std::string& error) {
  for (const char* place : {"drives", "store/spooler", "store/registry", "store/attributes", "store/machine"})
    if (!KeepFolder(root_ + "/" + place, error)) return false;
  return true;
}

void RootJournal::Step(const char* what) { CountStep(what); }

bool RootJournal::Write(std::string& error) {
  const std::string text = Serialize(command_, made_, inFolder_, entries_);
  if (WriteWholeFile(JournalFile(root_), text.data(), text.size(), error)) return true;
  error = WithWhatToDo("cannot write down what the " + command_ + " changes before changing it: " + error, root_);
  return false;
}

bool RootJournal::Undo(std::string& error) {
  if (!active()) return true;
  std::vector<std::string> notes;
  if (!UndoEntries(root_, entries_, made_, inFolder_, notes, error)) {
    Change().state = ProcessChange::State::kLeftForNext;
    error = WithWhatToDo(error, root_);
    // Left for the next command, marked as a failure rather than a kill.
    const int fd = ::open(failedMark_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ended_ = true;
  Change().state = ProcessChange::State::kUndone;
  if (made_) return true;
  for (const std::string& note : notes) std::fprintf(stderr, "drvhost: %s\n", note.c_str());
  NoteUndone(root_);
  std::error_code ec;
  ::unlink(journalFile_.c_str());
  fs::remove_all(openFolder_, ec);
  return true;
}

bool RootJournal::Commit(std::string& error) {
  if (!active()) return true;
  Step("done");
  if (::unlink(journalFile_.c_str()) != 0 && errno != ENOENT) {
    error = "cannot end the journal " + journalFile_ + ": " + Reason(errno);
    return false;
  }
  // The change is made for good: nothing from here on undoes it or fails it.
  ended_ = true;
  Change().state = ProcessChange::State::kDone;
  HoldAtStep("journal ended");
  // The saved copies go, through the platform first (their links may be the last names of
  // replaced files, whose records go with them). A journal folder without its journal holds
  // nothing to put back, and the next command that opens the root removes what of it is
  // left: memory that runs out here leaves the copies to it rather than fail the change.
  try {
    plat::RemoveHostTree(openFolder_);
  } catch (const std::exception&) {
  }
  RemoveTreeQuietly(openFolder_.c_str());
  return true;
}

}  // namespace drvhost
