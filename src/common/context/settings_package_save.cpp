#include "context/settings_package_save.h"

#include <cstdio>
#include <cstring>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/staged_file.h"
#include "base/wide_text.h"
#include "context/settings_load_save.h"
#include "model/driver_locks.h"
#include "stored/prn_section.h"
#include "stored/settings_package.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/sync.h"

namespace {

// The settings of the main package file go into the language section.
constexpr DWORD kPackageSaveMode = 0x10000;

// What a save stages is named "~kv" and twelve hex digits (the process and a serial), with
// ".tmp" for a file and nothing for a package folder.
constexpr std::size_t kStagedStemChars = 3 + 12;

LONG g_folderSerial = 0;

[[nodiscard]] bool IsHex(WCHAR c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Whether a name is one a save stages: "~kv" and twelve hex digits, then ".tmp" for a file.
[[nodiscard]] bool IsStagedName(const WCHAR* name, bool folder) {
  if (!(name[0] == u'~' && (name[1] == u'k' || name[1] == u'K') && (name[2] == u'v' || name[2] == u'V')))
    return false;
  for (std::size_t i = 3; i < kStagedStemChars; ++i)
    if (!IsHex(name[i])) return false;
  const WCHAR* rest = name + kStagedStemChars;
  if (folder) return rest[0] == 0;
  return (rest[0] == u'.') && (rest[1] == u't' || rest[1] == u'T') && (rest[2] == u'm' || rest[2] == u'M') &&
         (rest[3] == u'p' || rest[3] == u'P') && rest[4] == 0;
}

// path's folder with its closing backslash into out; false when it has none or is too long.
[[nodiscard]] bool FolderOf(const WCHAR* path, WCHAR* out) {
  const WCHAR* name = FindFileName(path);
  const std::size_t chars = static_cast<std::size_t>(name - path);
  if (chars == 0 || chars + 1 > MAX_PATH) return false;
  std::memcpy(out, path, chars * sizeof(WCHAR));
  out[chars] = 0;
  return true;
}

// Removes a folder a save made and the files in it; `inside` is the path of a file in the
// folder (as RemoveDirectoryTree takes it). Each file is deleted as it is, since clearing its
// attributes first writes them down, which a full disk refuses; only a file that refuses the
// delete (one made read-only) has its attributes cleared and is deleted again.
void RemoveSavedFolder(const WCHAR* inside) {
  const WCHAR* name = FindFileName(inside);
  const std::size_t chars = static_cast<std::size_t>(name - inside);
  if (chars < 2 || chars + 2 > MAX_PATH) return;
  WCHAR path[MAX_PATH] = {};
  std::memcpy(path, inside, chars * sizeof(WCHAR));
  path[chars] = u'*';
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(path, &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      const std::size_t nameChars = WideLength(data.cFileName);
      if (chars + nameChars + 1 > MAX_PATH) continue;
      std::memcpy(path + chars, data.cFileName, (nameChars + 1) * sizeof(WCHAR));
      if (!DeleteFileW(path) && SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL)) DropAnswer(DeleteFileW(path), "what a failed or interrupted save staged: a file left lies in a folder no list names, and the next save's sweep tries again");
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  path[chars - 1] = 0;
  DropAnswer(RemoveDirectoryW(path), "what a failed or interrupted save staged: a file left lies in a folder no list names, and the next save's sweep tries again");
}

// Removes what an interrupted save staged in a folder (with its closing backslash): the
// staged copies of files and, with folders, staged package folders and their files. Only
// called with the driver mutex held, when no other save can be staging there.
void SweepStaged(const WCHAR* folder, bool folders) {
  const std::size_t chars = WideLength(folder);
  if (chars == 0 || chars + kStagedStemChars + 8 > MAX_PATH) return;
  WCHAR pattern[MAX_PATH] = {};
  std::memcpy(pattern, folder, chars * sizeof(WCHAR));
  std::memcpy(pattern + chars, u"~kv*", 5 * sizeof(WCHAR));
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return;
  // The names first, the removals after the listing: a folder is not changed while it is read.
  WCHAR found[16][kStagedStemChars + 5] = {};
  int count = 0;
  do {
    const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isFolder && !folders) continue;
    if (!IsStagedName(data.cFileName, isFolder)) continue;
    if (count < 16) std::memcpy(found[count++], data.cFileName, sizeof found[0]);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  for (int i = 0; i < count; ++i) {
    WCHAR path[MAX_PATH] = {};
    std::memcpy(path, folder, chars * sizeof(WCHAR));
    std::memcpy(path + chars, found[i], (WideLength(found[i]) + 1) * sizeof(WCHAR));
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      WCHAR inside[MAX_PATH] = {};
      if (JoinPath(inside, MAX_PATH, path, u"x")) RemoveSavedFolder(inside);
    } else {
      DropAnswer(DeleteFileW(path), "what a failed or interrupted save staged: a file left lies in a folder no list names, and the next save's sweep tries again");
    }
  }
}

// The package of one save, written in a staging folder beside the package folders and given
// its own time-stamped name only when whole. A staging folder not renamed is removed again;
// a renamed one that the save did not keep is removed too.
class StagedPackage {
 public:
  StagedPackage() = default;
  StagedPackage(const StagedPackage&) = delete;
  StagedPackage& operator=(const StagedPackage&) = delete;
  ~StagedPackage() {
    const DWORD error = GetLastError();
    Drop();
    SetLastError(error);
  }
  // Forms the package's name (the time-stamped folder is made to hold the name and made
  // again from the staging folder at the commit) and makes the staging folder. False with
  // the failing call's error.
  [[nodiscard]] bool Make(const WCHAR* userFile, DriverContext* context) {
    // The folders the package's name makes when they are missing go again with a package
    // that is not kept.
    const DWORD rootChars = GetSettingsRoot(settingsRoot_, MAX_PATH, context);
    if (!rootChars || rootChars >= MAX_PATH || !JoinPath(packageRoot_, MAX_PATH, settingsRoot_, u"kova"))
      settingsRoot_[0] = packageRoot_[0] = 0;
    // Only a folder found not there is one this save makes (and removes again on a failure).
    madeSettingsRoot_ = settingsRoot_[0] && LookAtFile(settingsRoot_, nullptr) == ReadAnswer::kNotThere;
    madePackageRoot_ = packageRoot_[0] && LookAtFile(packageRoot_, nullptr) == ReadAnswer::kNotThere;
    SetLastError(ERROR_SUCCESS);
    if (!MakePackageFileName(userFile, final_, context))
      return Fail(GetLastError() ? GetLastError() : ERROR_CANNOT_MAKE);
    WCHAR finalFolder[MAX_PATH] = {};
    if (!FolderOf(final_, finalFolder)) return Fail(ERROR_FILENAME_EXCED_RANGE);
    finalFolder[WideLength(finalFolder) - 1] = 0;
    // The name is this save's while it holds the driver mutex; a folder that could not go
    // fails the commit's move with that call's own error.
    DropAnswer(RemoveDirectoryW(finalFolder), "a folder left fails the commit's move, with its own error");
    WCHAR root[MAX_PATH] = {};
    if (!FolderOf(finalFolder, root)) return Fail(ERROR_FILENAME_EXCED_RANGE);
    char stem[32];
    std::snprintf(stem, sizeof stem, "~kv%08lx%04lx", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long>(InterlockedIncrement(&g_folderSerial) & 0xFFFF));
    WCHAR name[32] = {};
    for (int i = 0; stem[i]; ++i) name[i] = static_cast<WCHAR>(stem[i]);
    if (!JoinPath(staging_, MAX_PATH, root, name) || !JoinPath(stagedMain_, MAX_PATH, staging_, FindFileName(final_)))
      return Fail(ERROR_FILENAME_EXCED_RANGE);
    if (!CreateDirectoryW(staging_, nullptr)) return Fail(GetLastError());
    staged_ = true;
    std::memcpy(finalFolder_, finalFolder, sizeof finalFolder);
    return true;
  }
  // Where the package is written, and the name the list gives it.
  const WCHAR* StagedMain() const { return stagedMain_; }
  const WCHAR* FinalMain() const { return final_; }
  // The staging folder takes the package's name.
  [[nodiscard]] bool Commit() {
    if (!staged_ || !MoveFileExW(staging_, finalFolder_, 0)) return false;
    staged_ = false;
    committed_ = true;
    return true;
  }
  void Drop() {
    if (staged_) RemoveSavedFolder(stagedMain_);
    if (committed_) RemoveSavedFolder(final_);
    staged_ = committed_ = false;
    // Only an empty folder goes: one another save filled meanwhile stays.
    if (madePackageRoot_)
      DropAnswer(RemoveDirectoryW(packageRoot_), "an empty folder left by a save that was not kept changes nothing");
    if (madeSettingsRoot_)
      DropAnswer(RemoveDirectoryW(settingsRoot_), "an empty folder left by a save that was not kept changes nothing");
    madePackageRoot_ = madeSettingsRoot_ = false;
  }
  void Keep() { staged_ = committed_ = madePackageRoot_ = madeSettingsRoot_ = false; }

 private:
  [[nodiscard]] bool Fail(DWORD error) {
    final_[0] = 0;
    SetLastError(error);
    return false;
  }
  WCHAR settingsRoot_[MAX_PATH] = {};
  WCHAR packageRoot_[MAX_PATH] = {};
  bool madeSettingsRoot_ = false;
  bool madePackageRoot_ = false;
  WCHAR final_[MAX_PATH] = {};
  WCHAR finalFolder_[MAX_PATH] = {};
  WCHAR staging_[MAX_PATH] = {};
  WCHAR stagedMain_[MAX_PATH] = {};
  bool staged_ = false;
  bool committed_ = false;
};

// A file the commits replace, kept as it was so that a later commit that fails can put it
// back (or remove it again when it was new).
class Previous {
 public:
  // False, with the look's or the copy's error, when the file's state cannot be kept: a look
  // that failed is not a file that is not there (its put-back would delete it).
  [[nodiscard]] bool Keep(const WCHAR* path) {
    path_ = path;
    const ReadAnswer look = LookAtFile(path, nullptr);
    if (look == ReadAnswer::kFailed) return false;
    existed_ = look == ReadAnswer::kValue;
    return !existed_ || copy_.Begin(path);
  }
  void PutBack() {
    if (existed_) DropAnswer(copy_.Commit(), "a put-back on a save that fails with its own error");
    else DropAnswer(DeleteFileW(path_), "a put-back on a save that fails with its own error");
  }

 private:
  const WCHAR* path_ = nullptr;
  bool existed_ = false;
  StagedFile copy_;
};

// The save with the mutex held; the error of the failing call is the last error on 0.
int SaveLocked(HANDLE printer, const WCHAR* path, DriverContext* context) {
  WCHAR list[MAX_PATH] = {};
  if (!ChangeExtension(list, path, u"lst")) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  WCHAR textFile[MAX_PATH] = {};
  // A settings folder that could not be looked at fails the save: its text file is not left out.
  const ReadAnswer textLook = GetSettingsTextFilePath(context, textFile);
  if (textLook == ReadAnswer::kFailed) return 0;
  const bool hasText = textLook == ReadAnswer::kValue;
  // What an interrupted save left staged goes first: with the mutex held nothing else is
  // staging in these folders.
  if (context->work->useMutex) {
    WCHAR folder[MAX_PATH] = {};
    if (FolderOf(path, folder)) SweepStaged(folder, false);
    if (hasText && FolderOf(textFile, folder)) SweepStaged(folder, false);
    WCHAR settingsRoot[MAX_PATH] = {};
    const DWORD rootChars = GetSettingsRoot(settingsRoot, MAX_PATH, context);
    if (rootChars && rootChars < MAX_PATH && JoinPath(folder, MAX_PATH, settingsRoot, u"kova\\"))
      SweepStaged(folder, true);
  }
  // The user's file and the settings text file are written into copies of themselves;
  // nothing else is touched when even those copies cannot be made (a full disk, a file that
  // cannot be replaced).
  StagedFile user;
  if (!user.Begin(path)) return 0;
  StagedFile text;
  if (hasText && !text.Begin(textFile)) return 0;
  const SettingsTextFileRedirect redirect(context, hasText ? text.Path() : nullptr);
  // The package: its main file, the package keys of the user's file, the preset and quality
  // files, and a new list (in a copy of its own). A package that cannot be made fails the
  // save; without a settings root to hold one, the user's file is saved alone and the old
  // list goes (it would name a package of other settings).
  StagedPackage package;
  StagedFile staged;
  const bool listed = package.Make(path, context);
  if (!listed) {
    const DWORD error = GetLastError();
    WCHAR settingsRoot[MAX_PATH] = {};
    const DWORD rootChars = GetSettingsRoot(settingsRoot, MAX_PATH, context);
    SetLastError(error);
    if (rootChars && rootChars < MAX_PATH) return 0;
  }
  if (listed && !(SaveSettingsFile(printer, package.StagedMain(), kPackageSaveMode, context) &&
                  staged.Begin(list, false) &&
                  ExportSettingsPackageTo(path, user.Path(), staged.Path(), package.StagedMain(), context,
                                          package.FinalMain())))
    return 0;
  SetLastError(ERROR_SUCCESS);
  if (!SaveSettingsFile(printer, user.Path(), 0, context)) return 0;
  if (hasText && !SaveRsdSection(printer, path, 0, context)) return 0;
  // The commits, after the last write: the package folder takes its name, then the user's
  // file, the list (or the old list goes) and the settings text file take their places. A
  // commit that fails puts back what the commits before it replaced.
  Previous previousUser;
  Previous previousList;
  if (!previousUser.Keep(path) || !previousList.Keep(list)) return 0;
  // The package the list names now belongs to the settings this save replaces: it goes once
  // the save is whole, so that a file has one package folder. Only a package folder under
  // the settings root is taken (ReadPackageFileNames refuses any other). A list that could not
  // be read fails the save before its commits: its package would stay, named by nothing.
  WCHAR replaced[1][MAX_PATH] = {};
  const int replacedNames = listed ? ReadPackageFileNames(list, replaced, 1, context) : 0;
  if (replacedNames < 0) return 0;
  if (replacedNames != 1) replaced[0][0] = 0;
  if (listed && !package.Commit()) return 0;
  if (!user.Commit()) return 0;
  // A list that is not there needs no removal; one whose look failed is not taken for gone.
  const ReadAnswer listLook = listed ? ReadAnswer::kValue : LookAtFile(list, nullptr);
  const bool listDone = listed ? staged.Commit()
                               : listLook == ReadAnswer::kNotThere || (listLook == ReadAnswer::kValue && DeleteFileW(list));
  if (!listDone || (hasText && !text.Commit())) {
    const DWORD error = GetLastError();
    if (listDone) previousList.PutBack();
    previousUser.PutBack();
    SetLastError(error);
    return 0;
  }
  package.Keep();
  // After the commits: what could not be removed stays unnamed, and the save is stored.
  WCHAR replacedFolder[MAX_PATH] = {}, savedFolder[MAX_PATH] = {};
  if (replaced[0][0] && FolderOf(replaced[0], replacedFolder) && FolderOf(package.FinalMain(), savedFolder) &&
      lstrcmpiW(replacedFolder, savedFolder) != 0)
    RemoveSavedFolder(replaced[0]);
  return 1;
}

}  // namespace

int SaveSettingsWithPackage(HANDLE printer, const WCHAR* path, DriverContext* context, bool replaceAgreed) {
  if (!context || !context->work || !path || !path[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // One save at a time, across threads and processes: two saves of one file never mix their
  // user's file, list and package. The release of the mutex keeps the save's own error.
  DriverMutexLock lock(context);
  // The name was free when the person chose it; a save that took it since is not replaced
  // unasked. The look is made here, under the mutex, where no other save can make the file.
  // A look that failed fails the save with its error: it is not a name that is free.
  if (!replaceAgreed) {
    const ReadAnswer look = LookAtFile(path, nullptr);
    if (look == ReadAnswer::kFailed) return 0;
    if (look == ReadAnswer::kValue) {
      SetLastError(ERROR_FILE_EXISTS);
      return kSaveFileAppeared;
    }
  }
  return SaveLocked(printer, path, context);
}
