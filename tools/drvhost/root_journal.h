// The journal of a command that changes a system root: what a kill (SIGKILL, which no
// handler sees) could leave half done is written down in the root before anything changes,
// and the next drvhost command that opens the root puts it back.
//
// How a command that changes a root uses it:
//
//   RootJournal journal;
//   // Once the root folder is there, before the first change (before plat::SetSystemRoot
//   // for a root the command makes, with made = true: undoing then removes the root).
//   if (!journal.Begin(root, "twoway of \"P\"", /*made=*/false, error)) -> refuse, nothing changed
//   // What the command (and the driver it calls) will change: kept before the change.
//   if (!journal.KeepRootState(error)) -> refuse (the destructor drops the journal)
//   //   or, for a few known places: journal.KeepFile(hostPath, error),
//   //   journal.KeepFolder(hostFolder, error)
//   ... change the root; journal.Step("placed Bidiman4NT.so") between steps ...
//   on a failure: journal.Undo(error) puts back every kept file and folder and removes
//                 the staging files (the destructor does it too, silently)
//   on success:   journal.Commit(error)
//
// Staging files are made with OpenStagingFile (host_files.h), whose names carry
// kStagingMark, beside their targets: undoing a kept folder removes every file that was not
// there when it was kept, staging files with them. One command changes a root at a time,
// and no other command runs on it meanwhile: the command holds the root's lock exclusively
// (root_lock.h), taken before it looks at what it will change, else by Begin.
//
// What is kept lies in ROOT/store/journal/open: journal.txt (one entry a line, paths below
// the root) and the saved copies. Commit first removes journal.txt, so a kill while the
// copies are being removed leaves nothing to put back. The first thing every command that
// opens a root does is TakeRootTurn: a journal found once it holds the root's lock is one
// whose command ended without Commit (killed); it is undone there, and one line on the
// standard error says so.
//
// For tests, the environment variable KOVA_TEST_KILL_AT_STEP=N makes the process kill itself
// with SIGKILL at its N-th step (Step, and the journal's own steps after each entry it
// writes and each entry it puts back), so that a kill lands where the test chooses; the
// hold switch of root_lock.h holds it at a step of a given name.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "root_lock.h"

namespace drvhost {

// Takes the turn of a command on the root at `rootFolder` (a host folder, which may be
// missing): the root's lock, shared or exclusive as `use` says (LockRoot), held until the
// process ends; then finishes what a killed command left: when the root holds the journal
// of a command that ended unfinished, every file and folder it kept is put back (with the
// lock held exclusively meanwhile), its staging files removed (a root that command made is
// removed whole), and one line says what was undone. Call it before the command looks at
// the root; after it, a process that had the root open reads its stores again. False with
// the reason when the lock cannot be had or the journal cannot be undone (a read-only file
// system): it stays for the next command. `mayMake` (an install): the root folder is made
// when missing, and a folder that is no root yet takes a lock too.
[[nodiscard]] bool TakeRootTurn(const std::string& rootFolder, RootUse use, std::string& error, bool mayMake = false);

// What became of the change this process began (a RootJournal), in words that follow
// `failure` ("the memory ran out") on the line of a failure no step of the command answered:
// "<failure> after the machine setting was done, and it stays done in ROOT", "<failure>
// during the machine setting, which was undone: ROOT is as it was", or that the next command
// puts it back. Formed without allocating memory (in a buffer of its own, good until the
// next call); null when the process began no change.
const char* ChangeOutcome(const char* failure);
// Whether the change this process began was committed.
[[nodiscard]] bool ChangeWasDone();

class RootJournal {
 public:
  RootJournal() = default;
  // A journal begun and neither committed nor undone is undone.
  ~RootJournal();
  RootJournal(const RootJournal&) = delete;
  RootJournal& operator=(const RootJournal&) = delete;

  // Starts the journal of `command` (words for the line that reports an undo: `install of
  // "P"`) in the root folder: takes the root's lock exclusively unless the command holds it
  // so already (TakeRootTurn: waiting, with a line saying so, while another command holds
  // it, and finishing what a killed command left), and writes the journal down. `made`: the command has just made the root folder, so undoing removes it;
  // with `inFolder`, it made the root in a folder that was there (a person's), so undoing
  // removes the root's own entries (drives, store) and leaves the folder as it was.
  // False with the reason (nothing changed but a root's lock file).
  [[nodiscard]] bool Begin(const std::string& rootFolder, const std::string& command, bool made, std::string& error,
             bool inFolder = false);

  // Keeps a file (host path inside the root): undoing removes its staging files and puts it
  // back as it is now, or removes it when it is missing now. A file of more than 1 MiB is kept as a hard link (the host
  // only ever replaces such a file, by renaming a new one over it), a smaller one as a copy.
  [[nodiscard]] bool KeepFile(const std::string& path, std::string& error);
  // Keeps a folder and everything below it: undoing puts back every file as it is now,
  // removes every file and folder made in it since, and removes the folder itself when it is
  // missing now. Links, devices and pipes are left as they are.
  [[nodiscard]] bool KeepFolder(const std::string& folder, std::string& error);
  // Keeps everything a command or the driver it calls may change: the drives, the spooler's
  // records, the registry, the file attributes and the machine's settings.
  [[nodiscard]] bool KeepRootState(std::string& error);
  // A point where the test switch may kill the process (see above); `what` names it.
  void Step(const char* what);

  // Puts back what was kept, removes the staging files, ends the journal. False with the
  // reason when something cannot be put back (the journal then stays for the next command).
  [[nodiscard]] bool Undo(std::string& error);
  // The command is done: the journal goes and what was kept is dropped.
  [[nodiscard]] bool Commit(std::string& error);

  [[nodiscard]] bool active() const { return begun_ && !ended_; }

  // One entry of the journal (a line of journal.txt).
  struct Entry {
    char kind = 0;      // 'f' file, 'd' folder that was there, 'k' kept folder
    std::string path;   // below the root
    std::string saved;  // for 'f': the saved copy's name in the journal, empty when the file was missing
  };

 private:
  [[nodiscard]] bool Write(std::string& error);
  [[nodiscard]] bool AddFile(const std::string& relative, std::string& error);
  std::string Relative(const std::string& hostPath, std::string& error) const;

  std::string root_;
  std::string command_;
  std::string journalFile_, openFolder_, failedMark_;  // had at Begin, so that the end allocates nothing
  bool made_ = false;
  bool inFolder_ = false;
  bool begun_ = false;
  bool ended_ = false;
  std::size_t nextSaved_ = 0;
  std::vector<Entry> entries_;
  std::set<std::string> keptFiles_;
};

}  // namespace drvhost
