// drvhost machine: shows and sets the machine settings a system root keeps for every
// process that opens it: the Windows version, the terminal-server switch and the user the
// processes run as.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands.h"
#include "held_interrupts.h"
#include "host_text.h"
#include "plat/paths.h"
#include "plat/system.h"
#include "plat/users.h"
#include "root_journal.h"
#include "staged_files.h"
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

// The host folder of a user's profile (C:\\Users\\<name>); empty when it cannot be mapped.
std::string ProfileFolder(const std::u16string& name) {
  std::string profiles;
  const std::u16string own = plat::UserProfileDirectory();
  if (plat::MapPath(own.substr(0, own.rfind(u'\\')).c_str(), profiles) != ERROR_SUCCESS) return {};
  return (std::filesystem::path(profiles) / U8(name)).string();
}

// A user profile folder this command made, removed again unless the command succeeds.
struct NewProfile {
  std::string folder;
  bool made = false;
  ~NewProfile() {
    std::error_code ignored;
    if (made && !folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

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
  StagedFiles files;
  if (!AddDriverFolderForSystemFolder(files, error) || !files.Place(error)) return false;
  files.Keep();
  return true;
}

int RunMachine(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr,
                 "drvhost: the root folder is missing\n"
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
      // The name of a profile folder under C:\Users, checked before anything changes.
      if (value == "." || value == ".." || value.find_first_of(std::string("\\/:\0", 4)) != std::string::npos) {
        std::fprintf(stderr, "drvhost: \"%s\" cannot be a user name of the root (it names the user's profile folder: "
                     "no \\, / or :, not . or ..)\n", value.c_str());
        return kExitUsage;
      }
    } else {
      std::fprintf(stderr,
                   "drvhost: unknown machine setting \"%s\" (windows=98|nt, terminal-server=on|off, "
                   "administrator=on|off, user=NAME)\n",
                   a.c_str());
      return kExitUsage;
    }
  }
  std::string error;
  const bool changing = setWindows || setTerminal || setAdministrator || !user.empty();
  // A change takes the root to itself before it lists what it will place or keep.
  if (!OpenExistingRoot(args[0], error, changing ? RootUse::kChange : RootUse::kRead)) {
    std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  if (changing) {
    // From here on an interrupt waits until the machine is set whole or left as it was.
    HeldInterrupts interrupts;
    plat::MachineSettings& m = plat::Machine();
    const plat::MachineSettings before = m;
    struct Restore {
      plat::MachineSettings& m;
      const plat::MachineSettings& before;
      bool done = false;
      ~Restore() {
        if (!done) m = before;
      }
    } restore{m, before};
    if (setWindows) {
      m.platformId = windows.platformId;
      m.majorVersion = windows.majorVersion;
      m.minorVersion = windows.minorVersion;
      m.buildNumber = windows.buildNumber;
    }
    if (setTerminal) m.terminalServer = terminal;
    if (setAdministrator) m.administrator = administrator;
    // A Windows 98 machine keeps the driver files in its system folder: they are placed
    // before the machine is switched, so that it never plays Windows 98 without them.
    StagedFiles files;
    if (setWindows && IsWin9xMachine(m) && !AddDriverFolderForSystemFolder(files, error)) {
      std::fprintf(stderr, "drvhost: %s; the machine was left as it was\n", error.c_str());
      return kExitFailed;
    }
    // What the command changes is written down first: the system folder's files, the
    // settings' folder (made with the first settings saved, so it goes again with them) and
    // a new user's profile, so that a kill leaves the root as it was.
    NewProfile profile;
    if (!user.empty()) {
      const std::vector<std::u16string> users = plat::UserProfiles();
      profile.folder = ProfileFolder(user);
      profile.made = std::find(users.begin(), users.end(), user) == users.end();
    }
    RootJournal journal;
    const bool begun = BeginChange(journal, files, args[0], "machine setting", error);
    if (!begun || !journal.KeepFolder((std::filesystem::path(args[0]) / "store/machine").string(), error) ||
        (profile.made && !profile.folder.empty() && !journal.KeepFolder(profile.folder, error))) {
      std::fprintf(stderr, "drvhost: %s; the machine was left as it was\n",
                   (begun ? WithPlace(error, args[0]) : error).c_str());
      return kExitFailed;
    }
    if (!files.Place(error)) {
      std::fprintf(stderr, "drvhost: the driver files cannot go into the system folder (%s); the machine was left as "
                   "it was\n", WithPlace(error, args[0]).c_str());
      return kExitFailed;
    }
    journal.Step("system folder placed");
    if (interrupts.Came()) {
      std::fprintf(stderr, "drvhost: interrupted; the machine was left as it was\n");
      return kExitFailed;
    }
    if (!user.empty()) {
      // The user's profile is made with the setting, as a user's first logon makes it.
      if (!plat::AddUserProfile(user)) {
        const std::string place = PlaceError(std::error_code(errno, std::generic_category()), args[0]);
        std::fprintf(stderr, "drvhost: cannot make the profile folder of the user \"%s\"%s%s; the machine was left as "
                     "it was\n", U8(user).c_str(), place.empty() ? "" : ": ", place.c_str());
        return kExitFailed;
      }
      m.userName = user;
      journal.Step("user profile made");
    }
    // The switch itself, last.
    if (!plat::SaveMachineSettings()) {
      const std::string place = PlaceError(std::error_code(errno, std::generic_category()), args[0]);
      std::fprintf(stderr, "drvhost: cannot write the machine settings of %s%s%s; the machine was left as it was\n",
                   args[0].c_str(), place.empty() ? "" : ": ", place.c_str());
      return kExitFailed;
    }
    journal.Step("machine settings saved");
    if (!journal.Commit(error)) {
      std::fprintf(stderr, "drvhost: %s\n", error.c_str());
      return kExitFailed;
    }
    restore.done = true;
    files.Keep();
    profile.made = false;
    interrupts.Settle("machine setting");
  }
  Show();
  return kExitOk;
}

}  // namespace drvhost
