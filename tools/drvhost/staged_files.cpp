#include "staged_files.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "host_files.h"
#include "host_text.h"
#include "plat/paths.h"
#include "plat/system.h"
#include "win/errors.h"

namespace fs = std::filesystem;

namespace drvhost {
namespace {

// A new name beside `target` for a file on its way in or out: the staging name the host
// gives every file it writes, so that what a killed command left is found by it. Empty
// with the reason when no name can be had.
fs::path StagingName(const fs::path& target, std::string& error) {
  std::string name = target.string() + ".partial-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = "cannot write in " + target.parent_path().string() + ": " +
            FileErrorText(std::error_code(errno, std::generic_category()));
    return {};
  }
  ::close(fd);
  return name;
}

void RemoveQuietly(const fs::path& path) {
  std::error_code ignored;
  if (!path.empty()) fs::remove(path, ignored);
}

}  // namespace

bool StagedFiles::Stage(const fs::path& source, const fs::path& target, bool driverFile, std::string& error) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(target, ec);
  if (ec && status.type() != fs::file_type::not_found) {
    error = "cannot look at " + target.string() + ": " + FileErrorText(ec);
    return false;
  }
  if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular) {
    error = target.string() + " is no file and cannot take the new file's place";
    return false;
  }
  File file;
  file.target = target;
  file.staged = StagingName(target, error);
  if (file.staged.empty()) return false;
  files_.push_back(file);
  return driverFile ? PlaceDriverFile(source, file.staged, error)
                    : CopyWholeFile(source.string(), file.staged.string(), error);
}

bool StagedFiles::Commit(std::string& error) {
  auto fail = [this, &error](const std::string& reason) {
    error = reason;
    Undo();
    return false;
  };
  std::error_code ec;
  for (File& file : files_) {
    if (file.placed) continue;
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
    fs::rename(file.staged, file.target, ec);
    if (ec) return fail("cannot put " + file.target.string() + " in place: " + FileErrorText(ec));
    file.placed = true;
    // A rename onto a second name of the same file changes nothing and leaves the staging
    // name.
    RemoveQuietly(file.staged);
    file.staged.clear();
  }
  plat::NoteFilesCreated();  // placed by hand: the platform looks for missing names again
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

bool PlaceDriverFolderInSystemFolder(StagedFiles& files, std::string& error) {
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
  for (fs::directory_iterator it(driverDir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (it->is_regular_file(kind)) sources.push_back(it->path());
  }
  if (ec) {
    error = "cannot list the driver folder: " + FileErrorText(ec);
    return false;
  }
  auto fail = [&](const std::string& reason) {
    error = reason;
    files.Undo();
    return false;
  };
  fs::create_directories(systemDir, ec);
  if (ec) return fail("cannot make the system folder " + systemDir + ": " + FileErrorText(ec));
  std::string reason;
  for (const fs::path& source : sources)
    if (!files.Stage(source, fs::path(systemDir) / source.filename(), true, reason)) return fail(reason);
  return files.Commit(reason) || fail(reason);
}

}  // namespace drvhost
