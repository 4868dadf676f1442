#include "system_folder_files.h"

#include <stdlib.h>
#include <unistd.h>

#include "host_files.h"
#include "host_text.h"
#include "plat/paths.h"
#include "plat/system.h"
#include "win/errors.h"

namespace fs = std::filesystem;

namespace drvhost {
namespace {

// A new name beside `target` for a file on its way in or out: the staging name the host
// gives every file it writes (`<name>.partial-XXXXXX`), so that what a killed command left
// is found by it. Empty with the reason when no name can be had.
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

bool SystemFolderFiles::Place(const std::string& root, std::string& error) {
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
    const std::string place = PlaceOfFileError(reason, root);
    error = reason + (place.empty() ? "" : "; " + place);
    Undo();
    return false;
  };
  fs::create_directories(systemDir, ec);
  if (ec) return fail("cannot make the system folder " + systemDir + ": " + FileErrorText(ec));
  // Every file under its staging name first: one that cannot be placed (a full disk, a name
  // held by what is not a file) leaves the system folder as it was.
  for (const fs::path& source : sources) {
    File file;
    file.target = fs::path(systemDir) / source.filename();
    const fs::file_status status = fs::symlink_status(file.target, ec);
    if (ec && status.type() != fs::file_type::not_found)
      return fail("cannot look at " + file.target.string() + ": " + FileErrorText(ec));
    if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular)
      return fail(file.target.string() + " is no file and cannot take the driver file's place");
    std::string reason;
    file.staged = StagingName(file.target, reason);
    if (file.staged.empty()) return fail(reason);
    files_.push_back(file);
    if (!PlaceDriverFile(source, file.staged, reason)) return fail(reason);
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
    fs::rename(file.staged, file.target, ec);
    if (ec) return fail("cannot put " + file.target.string() + " in place: " + FileErrorText(ec));
    file.placed = true;
    // A rename onto a second name of the same file changes nothing and leaves the staging
    // name.
    RemoveQuietly(file.staged);
    file.staged.clear();
  }
  plat::NoteFilesCreated();  // copied by hand: the platform looks for missing names again
  return true;
}

void SystemFolderFiles::Undo() {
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

void SystemFolderFiles::Keep() {
  for (const File& file : files_) {
    RemoveQuietly(file.kept);
    RemoveQuietly(file.staged);
  }
  files_.clear();
}

}  // namespace drvhost
