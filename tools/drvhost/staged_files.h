// Files the host puts into a root whole or not at all: each new file is first written under
// a staging name beside its target, and the targets change only once every file is there;
// a file a target replaces, and a file a command rewrites, can be put back until the
// command is done.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace drvhost {

class RootJournal;

// New files for a root. Add() names each source and its target; Place() first writes each
// under a staging name beside its target (`<target>.partial-XXXXXX`, the host's name for a
// file on its way), then renames them all into place, keeping a second name of each file
// they replace. Until Keep(), Undo() (or the end of the object) puts every target back as
// it was.
class StagedFiles {
 public:
  StagedFiles() = default;
  // Undoes what was not kept. Memory that runs out meanwhile leaves the rest to the root's
  // journal (WriteDown), which puts back every target.
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // A copy of `source` for `target` (a driver file as install places one: `driverFile`;
  // else always a copy of its own).
  void Add(const std::filesystem::path& source, const std::filesystem::path& target, bool driverFile);
  // A new file of these bytes for `target`.
  void AddBytes(std::string bytes, const std::filesystem::path& target);
  // Whether a file for `target` was added.
  [[nodiscard]] bool Targets(const std::filesystem::path& target) const;
  // Writes down in the root's journal, before anything changes, every target (undoing it
  // also removes the staging files a kill leaves beside it), and marks each step of Place()
  // as one a test may kill at. False with the journal's reason.
  [[nodiscard]] bool WriteDown(RootJournal& journal, std::string& error);
  // Every file staged, then renamed into place. False with the reason (a full or read-only
  // file system; a target that is no regular file is refused, never replaced), every target
  // then put back.
  [[nodiscard]] bool Place(std::string& error);
  // Puts back every target: a replaced file takes its place again, a new one goes.
  void Undo();
  // The placed files stay; the files they replaced go. A command with a journal keeps them
  // before it commits the journal, so that nothing after the commit can undo them.
  void Keep();

 private:
  struct File {
    std::filesystem::path source;
    std::filesystem::path target;
    bool driverFile = false;
    std::optional<std::string> bytes;  // the new file's bytes, in place of a source
    std::filesystem::path staged;  // the new file under its staging name, until renamed
    std::filesystem::path kept;    // a second name of the file it replaces, if one was there
    bool placed = false;           // renamed into place
  };
  std::vector<File> files_;
  RootJournal* journal_ = nullptr;
};

// A file as it was before a command rewrote it, put back when a later step fails.
class KeptFile {
 public:
  explicit KeptFile(std::string path);
  // A file that was there but could not be read is left as the failed step left it, never
  // removed; a file that was not there is removed. False with the reason when the bytes
  // cannot be written back.
  [[nodiscard]] bool PutBack(std::string& error) const;

 private:
  std::string path_;
  bool existed_ = false;
  std::optional<std::string> bytes_;
};

// Begins the journal of `command` (words for the line that reports an undo) in `root` and
// writes down the targets of `files`, before anything changes. False with the reason, naming
// a full or read-only root (nothing was then changed).
[[nodiscard]] bool BeginChange(RootJournal& journal, StagedFiles& files, const std::string& root, const std::string& command,
                 std::string& error);
// The reason of a failed change with the place, when a full or read-only `root` refused it
// ("cannot write X: no space left on the device: there is no space left on the device that
// holds ROOT; make room there and try again").
std::string WithPlace(const std::string& reason, const std::string& root);

// Adds the files of the root's driver folder for the root's system folder, where a Windows
// 9x machine keeps a printer driver's files, but none for a target a file was added for
// already, nor for a file of the system folder named in `keep` (names without a folder,
// any case). A file of the system folder named in `shared`, one the printers keep their
// settings in, is never copied over: the shipped file's sections are merged into it and
// every other section stays as it was (plat::AddMissingIniSections). Nothing to add without a
// driver folder. False with the reason when the folders cannot be had or a file to merge
// cannot be read. A shared file that cannot be merged stays as it is, and goes into `left`
// (when given) with the reason.
struct LeftFile {
  std::string name;  // its file name
  std::string why;
};
[[nodiscard]] bool AddDriverFolderForSystemFolder(StagedFiles& files, std::string& error, const std::vector<std::string>& keep = {},
                                    const std::vector<std::string>& shared = {}, std::vector<LeftFile>* left = nullptr);

}  // namespace drvhost
