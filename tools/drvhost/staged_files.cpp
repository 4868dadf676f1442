#include "staged_files.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <utility>

#include "folder_entries.h"
#include "host_files.h"
#include "host_text.h"
#include "plat/ini_text.h"
#include "plat/paths.h"
#include "plat/system.h"
#include "root_journal.h"
#include "win/errors.h"

namespace fs = std::filesystem;

namespace drvhost {
namespace {

// A new staging name beside `target` for a file on its way in or out (OpenStagingFile's, so
// that what a killed command left is found by it). Empty with the reason when no name can
// be had.
fs::path StagingName(const fs::path& target, std::string& error) {
  std::string name;
  const int fd = OpenStagingFile(target.string(), name);
  if (fd < 0) {
    error = "cannot write in " + target.parent_path().string() + ": " +
            FileErrorText(std::error_code(errno, std::generic_category()));
    return {};
  }
  ::close(fd);
  return name;
}

// Through the platform, so that what it keeps for the file (its sharing record) goes too.
void RemoveQuietly(const fs::path& path) {
  if (!path.empty()) plat::RemoveHostFile(path.string());
}

}  // namespace

StagedFiles::~StagedFiles() {
  try {
    Undo();
  } catch (const std::exception&) {
  }
}

void StagedFiles::Add(const fs::path& source, const fs::path& target, bool driverFile) {
  File file;
  file.source = source;
  file.target = target;
  file.driverFile = driverFile;
  files_.push_back(file);
}

void StagedFiles::AddBytes(std::string bytes, const fs::path& target) {
  File file;
  file.target = target;
  file.bytes = std::move(bytes);
  files_.push_back(std::move(file));
}

bool StagedFiles::Targets(const fs::path& target) const {
  for (const File& file : files_)
    if (file.target == target) return true;
  return false;
}

bool StagedFiles::WriteDown(RootJournal& journal, std::string& error) {
  journal_ = &journal;
  // Undoing a kept file also removes its staging files.
  for (const File& file : files_)
    if (!journal.KeepFile(file.target.string(), error)) return false;
  return true;
}

bool StagedFiles::Place(std::string& error) {
  auto fail = [this, &error](const std::string& reason) {
    error = reason;
    Undo();
    return false;
  };
  std::error_code ec;
  // Every file under its staging name first: one that cannot be placed (a full disk, a name
  // held by what is not a file) leaves every target as it was.
  for (File& file : files_) {
    const fs::file_status status = fs::symlink_status(file.target, ec);
    if (ec && status.type() != fs::file_type::not_found)
      return fail("cannot look at " + file.target.string() + ": " + FileErrorText(ec));
    if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular)
      return fail(file.target.string() + " is no file and cannot take the new file's place");
    // Written where it is staged: a staging name is never staged again.
    std::string reason, staged;
    const bool stagedOk = file.bytes ? StageBytes(*file.bytes, file.target.string(), staged, reason)
                                     : StageFile(file.source.string(), file.target.string(), file.driverFile, staged, reason);
    if (!stagedOk) return fail(reason);
    file.staged = staged;
    if (journal_) journal_->Step("file staged");
  }
  // Then each into place, the file it replaces kept under a second name until Keep().
  for (File& file : files_) {
    if (fs::exists(file.target, ec)) {
      std::string reason;
      file.kept = StagingName(file.target, reason);
      if (file.kept.empty()) return fail(reason);
      fs::remove(file.kept, ec);
      if (!ec) fs::create_hard_link(file.target, file.kept, ec);
      if (ec) {
        file.kept.clear();
        return fail("cannot keep " + file.target.string() + ": " + FileErrorText(ec));
      }
    }
    std::string reason;
    if (!RenameIntoPlace(file.staged.string(), file.target.string(), reason)) return fail(reason);
    file.placed = true;
    file.staged.clear();
    if (journal_) journal_->Step("file placed");
  }
  if (!files_.empty()) plat::NoteFilesCreated();  // placed by hand: the platform looks for missing names again
  return true;
}

void StagedFiles::Undo() {
  for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
    std::error_code ec;
    if (it->placed && !it->kept.empty()) fs::rename(it->kept, it->target, ec);
    else if (it->placed) fs::remove(it->target, ec);
    // The replaced file's second name goes once it is back (a rename onto a second name of
    // the same file leaves both); never while it is the only copy left.
    if (!ec) RemoveQuietly(it->kept);
    RemoveQuietly(it->staged);
  }
  const bool changed = !files_.empty();
  files_.clear();
  if (changed) plat::NoteFilesCreated();
}

void StagedFiles::Keep() {
  for (const File& file : files_) {
    RemoveQuietly(file.kept);
    RemoveQuietly(file.staged);
  }
  files_.clear();
}

KeptFile::KeptFile(std::string path) : path_(std::move(path)) {
  std::error_code ec;
  existed_ = fs::exists(path_, ec) || ec;
  std::ifstream in(path_, std::ios::binary);
  if (in) bytes_.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool KeptFile::PutBack(std::string& error) const {
  std::error_code ec;
  if (bytes_) return WriteWholeFile(path_, bytes_->data(), bytes_->size(), error);
  if (!existed_) fs::remove(path_, ec);
  return true;
}

std::string WithPlace(const std::string& reason, const std::string& root) {
  const std::string place = PlaceOfFileError(reason, root);
  return place.empty() ? reason : reason + ": " + place;
}

bool BeginChange(RootJournal& journal, StagedFiles& files, const std::string& root, const std::string& command,
                 std::string& error) {
  if (journal.Begin(root, command, false, error) && files.WriteDown(journal, error)) return true;
  error = WithPlace(error, root);
  return false;
}

namespace {

[[nodiscard]] bool IsUtf16Text(const std::string& text) {
  return text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'));
}

}  // namespace

bool AddDriverFolderForSystemFolder(StagedFiles& files, std::string& error, const std::vector<std::string>& keep,
                                    const std::vector<std::string>& shared, std::vector<LeftFile>* left) {
  std::string driverDir, systemDir;
  if (plat::MapPath((plat::PrinterDriverDirectory() + u"\\3").c_str(), driverDir) != ERROR_SUCCESS ||
      plat::MapPath(plat::SystemDirectory().c_str(), systemDir) != ERROR_SUCCESS) {
    error = "cannot map the driver and system folders";
    return false;
  }
  std::error_code ec;
  if (!fs::is_directory(driverDir, ec)) return true;  // no driver installed yet
  // The files are listed whole before any of them is placed.
  std::vector<fs::path> sources;
  std::vector<FolderEntry> entries;
  if (!ListFolder(driverDir, entries, ec, /*followLinks=*/true)) {
    error = "cannot list the driver folder: " + FileErrorText(ec);
    return false;
  }
  for (const FolderEntry& entry : entries) {
    // A file on its way into the driver folder is no driver file of it.
    if (entry.kind == FolderEntry::Kind::kFile && !IsStagingName(entry.name))
      sources.push_back(fs::path(driverDir) / entry.name);
  }
  fs::create_directories(systemDir, ec);
  if (ec) {
    error = "cannot make the system folder " + systemDir + ": " + FileErrorText(ec);
    return false;
  }
  auto named = [](const std::vector<std::string>& names, const fs::path& file) {
    for (const std::string& name : names)
      if (LowerAscii(name) == LowerAscii(file.filename().string())) return true;
    return false;
  };
  for (const fs::path& source : sources) {
    const fs::path target = fs::path(systemDir) / source.filename();
    if (files.Targets(target) || named(keep, source)) continue;
    if (!named(shared, source) || !fs::exists(target, ec)) {
      files.Add(source, target, true);
      continue;
    }
    // A file the printers keep their settings in takes the shipped file's sections and keeps
    // every printer's own, each read as the profile calls read it; one that cannot be merged
    // line by line (a UTF-16 text) stays as it is.
    std::string shipped, stored;
    if (!ReadInputFile(source.string(), "driver file", kMaxTextFile, shipped, error) ||
        !ReadInputFile(target.string(), "settings file", kMaxTextFile, stored, error))
      return false;
    if (std::optional<std::string> merged = plat::AddMissingIniSections(shipped, stored)) {
      files.AddBytes(std::move(*merged), target);
    } else if (left) {
      left->push_back({source.filename().string(),
                       IsUtf16Text(stored)    ? "the copy there is a UTF-16 text, which is not merged line by line"
                       : IsUtf16Text(shipped) ? "the shipped file is a UTF-16 text, which is not merged line by line"
                                              : "the copy there and the shipped file are written in different "
                                                "encodings, which are not merged line by line"});
    }
  }
  return true;
}

}  // namespace drvhost
