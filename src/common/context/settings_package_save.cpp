#include "context/settings_package_save.h"

#include "base/driver_context.h"
#include "base/file_names.h"
#include "base/staged_file.h"
#include "context/settings_load_save.h"
#include "model/driver_locks.h"
#include "stored/prn_section.h"
#include "stored/settings_package.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

// The settings of the main package file go into the language section.
constexpr DWORD kPackageSaveMode = 0x10000;

// A package folder this save made, removed again unless the save kept it.
class NewPackage {
 public:
  NewPackage() = default;
  NewPackage(const NewPackage&) = delete;
  NewPackage& operator=(const NewPackage&) = delete;
  ~NewPackage() {
    if (!made_) return;
    const DWORD error = GetLastError();
    RemoveDirectoryTree(path_);
    SetLastError(error);
  }
  bool Make(const WCHAR* userFile, DriverContext* context) {
    made_ = MakePackageFileName(userFile, path_, context) != 0;
    return made_;
  }
  void Drop() {
    if (made_) RemoveDirectoryTree(path_);
    made_ = false;
  }
  void Keep() { made_ = false; }
  const WCHAR* Path() const { return path_; }

 private:
  WCHAR path_[MAX_PATH] = {};
  bool made_ = false;
};

// The save with the mutex held; the error of the failing call is the last error on 0.
int SaveLocked(HANDLE printer, const WCHAR* path, DriverContext* context) {
  WCHAR list[MAX_PATH] = {};
  if (!ChangeExtension(list, path, u"lst")) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  // The user's file is written into a copy of itself; nothing else is touched when even
  // that copy cannot be made (a full disk, a file that cannot be replaced).
  StagedFile user;
  if (!user.Begin(path)) return 0;
  // The package: its main file, the package keys of the user's file, the preset and quality
  // files, and a new list (in a copy of its own). A package that fails goes again, and so
  // does what it put into the copy of the user's file; the user's file is still saved.
  NewPackage package;
  StagedFile staged;
  bool listed = false;
  if (package.Make(path, context)) {
    listed = SaveSettingsFile(printer, package.Path(), kPackageSaveMode, context) && staged.Begin(list, false) &&
             ExportSettingsPackageTo(path, user.Path(), staged.Path(), package.Path(), context);
    if (!listed) {
      package.Drop();
      if (!user.Begin(path)) return 0;
    }
  }
  SetLastError(ERROR_SUCCESS);
  if (!SaveSettingsFile(printer, user.Path(), 0, context)) return 0;
  // The commits. The user's file first; when the list then cannot take its place, the
  // user's file is put back as it was (or goes again when it is new).
  StagedFile previous;
  const bool existed = GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
  if (listed && existed && !previous.Begin(path)) return 0;
  if (!user.Commit()) return 0;
  if (listed && !staged.Commit()) {
    const DWORD error = GetLastError();
    if (existed) previous.Commit();
    else DeleteFileW(path);
    SetLastError(error);
    return 0;
  }
  package.Keep();
  SaveRsdSection(printer, path, 0, context);
  return 1;
}

}  // namespace

int SaveSettingsWithPackage(HANDLE printer, const WCHAR* path, DriverContext* context) {
  if (!context || !context->work || !path || !path[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // One save at a time, across threads and processes: two saves of one file never mix their
  // user's file, list and package. The release of the mutex keeps the save's own error.
  DriverMutexLock lock(context);
  return SaveLocked(printer, path, context);
}
