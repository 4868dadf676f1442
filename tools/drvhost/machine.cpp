// drvhost machine: shows and sets the machine settings a system root keeps for every
// process that opens it: the Windows version, the terminal-server switch and the user the
// processes run as.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "host_files.h"
#include "host_text.h"
#include "plat/paths.h"
#include "plat/system.h"
#include "plat/users.h"
#include "win/errors.h"

namespace drvhost {
namespace {

bool ParseSwitch(const std::string& value, bool& on) {
  if (value == "on" || value == "1" || value == "yes") {
    on = true;
    return true;
  }
  if (value == "off" || value == "0" || value == "no") {
    on = false;
    return true;
  }
  return false;
}

bool IsWin9xMachine(const plat::MachineSettings& m) { return m.platformId == 1; }

// The Windows versions a root can play: Windows 98 (the 9x family) or Windows 10.
bool ParseWindows(const std::string& value, plat::MachineSettings& m) {
  if (value == "98") {
    m.platformId = 1;
    m.majorVersion = 4;
    m.minorVersion = 10;
    m.buildNumber = 2222;
    return true;
  }
  if (value == "nt" || value == "10") {
    const plat::MachineSettings fresh;
    m.platformId = fresh.platformId;
    m.majorVersion = fresh.majorVersion;
    m.minorVersion = fresh.minorVersion;
    m.buildNumber = fresh.buildNumber;
    return true;
  }
  return false;
}

void Show() {
  const plat::MachineSettings& m = plat::Machine();
  std::printf("machine of %s\n", plat::SystemRoot().c_str());
  std::printf("  windows:          %s %lu.%lu\n", IsWin9xMachine(m) ? "9x" : "NT", static_cast<unsigned long>(m.majorVersion),
              static_cast<unsigned long>(m.minorVersion));
  std::printf("  terminal server:  %s\n", m.terminalServer ? "on" : "off");
  std::printf("  user:             %s\n", U8(m.userName).c_str());
  std::string profiles;
  for (const auto& name : plat::UserProfiles()) profiles += (profiles.empty() ? "" : ", ") + U8(name);
  std::printf("  user profiles:    %s\n", profiles.c_str());
  std::printf("  administrator:    %s\n", m.administrator ? "on" : "off");
}

}  // namespace

bool PlaceDriverFilesForWin9x(std::string& error) {
  if (!IsWin9xMachine(plat::Machine())) return true;
  std::string driverDir, systemDir;
  if (plat::MapPath((plat::PrinterDriverDirectory() + u"\\3").c_str(), driverDir) != ERROR_SUCCESS ||
      plat::MapPath(plat::SystemDirectory().c_str(), systemDir) != ERROR_SUCCESS) {
    error = "cannot map the driver and system folders";
    return false;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(driverDir, ec)) return true;  // no driver installed yet
  // The files are listed whole before any of them is placed.
  std::vector<fs::path> files;
  for (fs::directory_iterator it(driverDir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (it->is_regular_file(kind)) files.push_back(it->path());
  }
  if (ec) {
    error = "cannot list the driver folder: " + FileErrorText(ec);
    return false;
  }
  fs::create_directories(systemDir, ec);
  // Each file is first placed under a name of its own beside its target (a copy of its own,
  // as install places driver files); the targets change only once every file is there, so
  // that a file that cannot be placed (a full disk, a name held by a folder) leaves the
  // system folder as it was.
  std::vector<std::pair<fs::path, fs::path>> staged;  // the file under its staging name, its target
  auto dropStaged = [&staged] {
    for (const auto& [stage, target] : staged) {
      std::error_code ignored;
      fs::remove(stage, ignored);
    }
  };
  for (const fs::path& file : files) {
    const fs::path target = fs::path(systemDir) / file.filename();
    const fs::file_status status = fs::symlink_status(target, ec);
    if (ec && status.type() != fs::file_type::not_found) {
      error = "cannot look at " + target.string() + ": " + FileErrorText(ec);
      dropStaged();
      return false;
    }
    if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular) {
      error = target.string() + " is no file and cannot take the driver file's place";
      dropStaged();
      return false;
    }
    staged.emplace_back(fs::path(systemDir) / (file.filename().string() + ".placing"), target);
    if (!PlaceDriverFile(file, staged.back().first, error)) {
      dropStaged();
      return false;
    }
  }
  for (const auto& [stage, target] : staged) {
    fs::rename(stage, target, ec);
    // A rename onto a link to the same file changes nothing and leaves the staging name.
    std::error_code ignored;
    if (!ec) fs::remove(stage, ignored);
    if (ec) {
      // Past the checks above only a system failure gets here; the files renamed so far stay.
      error = "cannot put " + target.string() + " in place: " + FileErrorText(ec);
      dropStaged();
      return false;
    }
  }
  plat::NoteFilesCreated();  // copied by hand: the platform looks for missing names again
  return true;
}

int RunMachine(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr,
                 "usage: drvhost machine <root folder> [windows=98|nt] [terminal-server=on|off] "
                 "[administrator=on|off] [user=NAME]\n");
    return kExitUsage;
  }
  bool terminal = false, setTerminal = false;
  bool administrator = true, setAdministrator = false;
  std::u16string user;
  plat::MachineSettings windows;
  bool setWindows = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::size_t eq = a.find('=');
    const std::string key = a.substr(0, eq), value = eq == std::string::npos ? std::string() : a.substr(eq + 1);
    if (key == "windows" && eq != std::string::npos && ParseWindows(value, windows)) {
      setWindows = true;
    } else if (key == "terminal-server" && eq != std::string::npos && ParseSwitch(value, terminal)) {
      setTerminal = true;
    } else if (key == "administrator" && eq != std::string::npos && ParseSwitch(value, administrator)) {
      setAdministrator = true;
    } else if (key == "user" && !value.empty()) {
      user = U16(value);
    } else {
      std::fprintf(stderr,
                   "drvhost: unknown machine setting \"%s\" (windows=98|nt, terminal-server=on|off, "
                   "administrator=on|off, user=NAME)\n",
                   a.c_str());
      return kExitUsage;
    }
  }
  std::string error;
  if (!OpenExistingRoot(args[0], error)) {
    std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  if (setWindows || setTerminal || setAdministrator || !user.empty()) {
    plat::MachineSettings& m = plat::Machine();
    const plat::MachineSettings before = m;
    if (setWindows) {
      m.platformId = windows.platformId;
      m.majorVersion = windows.majorVersion;
      m.minorVersion = windows.minorVersion;
      m.buildNumber = windows.buildNumber;
    }
    if (!user.empty()) {
      // The user's profile is made with the setting, as a user's first logon makes it.
      if (!plat::AddUserProfile(user)) {
        std::fprintf(stderr, "drvhost: \"%s\" cannot be a user name of the root\n", U8(user).c_str());
        return kExitUsage;
      }
      m.userName = user;
    }
    if (setTerminal) m.terminalServer = terminal;
    if (setAdministrator) m.administrator = administrator;
    if (!plat::SaveMachineSettings()) {
      std::fprintf(stderr, "drvhost: cannot write the machine settings of %s\n", args[0].c_str());
      return kExitFailed;
    }
    if (setWindows && !PlaceDriverFilesForWin9x(error)) {
      // The machine stays what it was: a 9x machine without its driver files would not work.
      m = before;
      plat::SaveMachineSettings();
      std::fprintf(stderr, "drvhost: the driver files cannot go into the system folder (%s); the machine was left as it was\n",
                   error.c_str());
      return kExitFailed;
    }
  }
  Show();
  return kExitOk;
}

}  // namespace drvhost
