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

// New files for a root. Stage() writes each under a staging name beside its target
// (`<target>.partial-XXXXXX`, the host's name for a file on its way); Commit() renames them
// all into place, keeping a second name of each file they replace. Until Keep(), Undo() (or
// the end of the object) puts every target back as it was.
class StagedFiles {
 public:
  StagedFiles() = default;
  ~StagedFiles() { Undo(); }
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // Copies `source` to a staging name beside `target` (a driver file as install places
  // one: `driverFile`; else always a copy of its own). False with the reason when it cannot
  // be (a target that is no regular file is refused, never replaced); what was staged
  // stays staged.
  bool Stage(const std::filesystem::path& source, const std::filesystem::path& target, bool driverFile,
             std::string& error);
  // Every staged file into place. False with the reason, every target then put back.
  bool Commit(std::string& error);
  // Puts back every target: a replaced file takes its place again, a new one goes.
  void Undo();
  // The placed files stay; the files they replaced go.
  void Keep();

 private:
  struct File {
    std::filesystem::path target;
    std::filesystem::path staged;  // the new file under its staging name, until renamed
    std::filesystem::path kept;    // a second name of the file it replaces, if one was there
    bool placed = false;           // renamed into place
  };
  std::vector<File> files_;
};

// A file as it was before a command rewrote it, put back when a later step fails.
class KeptFile {
 public:
  explicit KeptFile(std::string path);
  // A file that was there but could not be read is left as the failed step left it, never
  // removed; a file that was not there is removed. False with the reason when the bytes
  // cannot be written back.
  bool PutBack(std::string& error) const;

 private:
  std::string path_;
  bool existed_ = false;
  std::optional<std::string> bytes_;
};

// Places the files of the root's driver folder in its system folder, where a Windows 9x
// machine keeps a printer driver's files, as staged files of `files` (committed). Nothing to
// do without a driver folder. False with the reason, nothing then changed.
bool PlaceDriverFolderInSystemFolder(StagedFiles& files, std::string& error);

}  // namespace drvhost
