// The driver folder's files put where a Windows 9x machine keeps a printer driver's files,
// its system folder, so that the folder changes whole or not at all.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace drvhost {

// Places the files of the root's driver folder in its system folder. Each file is first
// placed under a staging name beside its target; only once every one is there are they
// renamed into place, and a file they replace is kept (a second name of it) until Keep().
// Until then Undo(), or the end of the object, puts the system folder back as it was.
class SystemFolderFiles {
 public:
  SystemFolderFiles() = default;
  ~SystemFolderFiles() { Undo(); }
  SystemFolderFiles(const SystemFolderFiles&) = delete;
  SystemFolderFiles& operator=(const SystemFolderFiles&) = delete;

  // False with the reason when a file cannot be placed (nothing is then left changed): a
  // full or read-only file system, a name held by what is not a file. `root` names the
  // root in that reason.
  bool Place(const std::string& root, std::string& error);
  // Puts back every file Place changed: a replaced file takes its place again, a new one
  // goes.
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

}  // namespace drvhost
