// Files the host reads for a user (job files, scripts, answers, streams, device-modes) and
// writes for one (device-modes, driver files): what is read is a regular file of bounded
// size, what is written appears whole or not at all.
#pragma once

#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

namespace drvhost {

// The most a text the user writes (a job file, a script, an answers file) may hold.
constexpr std::size_t kMaxTextFile = std::size_t{16} << 20;
// The most a block stream may hold: far more than a job's pages can make.
constexpr std::size_t kMaxStreamFile = std::size_t{512} << 20;

// Reads the whole of `path`, which must be a readable regular file of at most `limit`
// bytes. `what` names its kind ("job file"). False with a sentence naming the file
// otherwise: a folder, a device or pipe, a file too large, or the system's reason it cannot
// be read.
[[nodiscard]] bool ReadInputFile(const std::string& path, const std::string& what, std::size_t limit, std::string& bytes,
                   std::string& error);

// A text in memory (a job file, a script, an answers file, a line of one) read line by line
// with std::getline or word by word with >>. Those reads catch a failure inside them (memory
// that runs out while a line or a word grows) and end the stream as if the text ended there;
// this stream throws the failure on instead (std::bad_alloc, which the command says as
// memory that ran out), so that a cut text is never taken for a whole one. The end of the
// text ends it as it ends any stream. `step` names the reading as a step of the command
// (HoldAtStep, root_lock.h), passed once the stream is made, just before its first read.
class TextStream : public std::istringstream {
 public:
  TextStream(std::string text, const char* step);
};

// A failing file call's reason as a user reads it; a full file system is "no space left on
// the device", a read-only one "read-only file system".
std::string FileErrorText(const std::error_code& ec);

// The mark in the name of a staging file: a file written beside its target under the target's
// name, this mark and six random characters ("Panelis.so.partial-Ab12Cd"), then renamed into
// place. Every file the host stages carries it, so that what a killed command left behind is
// found by its name (root_journal.h removes it).
constexpr char kStagingMark[] = ".partial-";
// Whether a file name (without its folder) is a staging name: ends in the mark and six
// characters.
[[nodiscard]] bool IsStagingName(const std::string& fileName);
// Whether a file name is a staging name of the file `targetName` (both without their folder):
// the target's name followed by one staging mark and six characters, or by several (a staging
// name that was itself staged again by an older host, which a kill may have left).
[[nodiscard]] bool IsStagingNameOf(const std::string& fileName, const std::string& targetName);
// Opens a new staging file beside `target` (mode 0600 until the caller sets it); -1 with errno
// set when it cannot. `staging` receives its path.
int OpenStagingFile(const std::string& target, std::string& staging);
// Renames a staged file into the place of `target`, which must be missing or a regular file:
// nothing is ever renamed over a folder, a device, a pipe or a link. False with the reason
// otherwise (the staged file stays; the caller removes it).
[[nodiscard]] bool RenameIntoPlace(const std::string& staged, const std::string& target, std::string& error);

// Writes `bytes` as the file `path`. A missing or regular file is written to a staging name in
// the same folder and renamed over it, so that a failure (a full disk) leaves any earlier file
// as it was and no part of the new one; a link is followed and its target so written. A
// character device or a pipe (/dev/null, a FIFO) is written through, as a shell redirection
// writes it, and stays what it is; a folder, a block device or a socket is refused. False
// with the failing call's reason.
[[nodiscard]] bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size, std::string& error);

// Copies `from` to `to` the same way (the copy appears whole or not at all); `to` must be
// missing or a regular file.
[[nodiscard]] bool CopyWholeFile(const std::string& from, const std::string& to, std::string& error);

// Stages a file for `target` without putting it in place: a new staging file beside it
// (OpenStagingFile) filled with a copy of `from`, or for a driver file (`driverFile`) where
// the environment asks for links, a hard link to it. `staged` receives its path; the caller
// renames it into place or removes it. A staging file is written where it is, never staged
// again. False with the reason, nothing left behind.
[[nodiscard]] bool StageFile(const std::string& from, const std::string& target, bool driverFile, std::string& staged,
               std::string& error);
// The same with the staging file holding `bytes`.
[[nodiscard]] bool StageBytes(const std::string& bytes, const std::string& target, std::string& staged, std::string& error);

// Puts a driver file at `target`, which must be missing or a regular file: a copy of its own,
// or a hard link to the source where the environment asks for links
// (KOVA_INSTALL_LINKS_DRIVER_FILES=1, which the tests set).
[[nodiscard]] bool PlaceDriverFile(const std::filesystem::path& source, const std::filesystem::path& target, std::string& error);

}  // namespace drvhost
