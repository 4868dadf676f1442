// drvhost machine: shows and sets the machine settings a system root keeps for every
// process that opens it: the Windows version, the terminal-server switch and the user the
// processes run as.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/settings_dirs.h"
#include "commands.h"
#include "fields/product_record.h"
#include "folder_entries.h"
#include "held_interrupts.h"
#include "host_files.h"
#include "host_text.h"
#include "plat/paths.h"
#include "plat/system.h"
#include "plat/users.h"
#include "root_journal.h"
#include "staged_files.h"
#include "win/errors.h"

namespace drvhost {
namespace {

[[nodiscard]] bool ParseSwitch(const std::string& value, bool& on) {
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

[[nodiscard]] bool IsWin9xMachine(const plat::MachineSettings& m) { return m.platformId == 1; }

// The Windows versions a root can play: Windows 98 (the 9x family) or Windows 10.
[[nodiscard]] bool ParseWindows(const std::string& value, plat::MachineSettings& m) {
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

// A user profile folder this command made, removed again unless the command succeeds
// (the journal, which kept the folder as missing, removes it too, should this fail).
struct NewProfile {
  std::string folder;
  bool made = false;
  ~NewProfile() {
    std::error_code ignored;
    try {
      if (made && !folder.empty()) std::filesystem::remove_all(folder, ignored);
    } catch (const std::exception&) {
    }
  }
};

// The folder where the driver keeps a printer's settings files on a machine of the family:
// the system folder on Windows 9x, else the settings folder of the system drive (C:\_kova).
// Empty when it cannot be had.
std::u16string SettingsFolder(bool win9x) {
  if (win9x) return plat::SystemDirectory();
  WCHAR folder[MAX_PATH] = {};
  return GetDefaultSettingsRoot(folder, MAX_PATH) ? std::u16string(folder) : std::u16string();
}

// The printer's settings files of one settings folder, as they go into another: the
// driver's INI files there (the per-printer INI, the user-code and two-way INIs) with each
// value of theirs that names a file of the folder ("C:\\_kova\\KOVAStd.ksr": a preset's or a
// quality's copy) written to name it in the other folder, and every file so named.
struct SettingsFiles {
  std::vector<std::pair<std::string, std::filesystem::path>> inis;  // new bytes, target
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> named;  // source, target
};

// False with the reason when a folder or an INI file cannot be read.
[[nodiscard]] bool FindSettingsFiles(const std::u16string& from, const std::u16string& to, SettingsFiles& found, std::string& error) {
  std::string fromHost, toHost;
  if (from.empty() || to.empty() || plat::MapPath(from.c_str(), fromHost) != ERROR_SUCCESS ||
      plat::MapPath(to.c_str(), toHost) != ERROR_SUCCESS) {
    error = "cannot map the settings folders " + U8(from) + " and " + U8(to);
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(fromHost, ec)) return true;  // no settings kept yet
  // The folder's files by their names in any case, as the system finds them.
  std::map<std::string, std::string> names;
  HoldAtStep("list settings folder");
  std::vector<FolderEntry> entries;
  if (!ListFolder(fromHost, entries, ec, /*followLinks=*/true)) {
    error = "cannot list the settings folder " + fromHost + ": " + FileErrorText(ec);
    return false;
  }
  for (const FolderEntry& entry : entries)
    if (entry.kind == FolderEntry::Kind::kFile && !IsStagingName(entry.name))
      names.emplace(LowerAscii(entry.name), entry.name);
  const std::string prefix = LowerAscii(U8(from)) + "\\";
  std::vector<std::string> named;
  const char* const inis[] = {nullptr, "Fennic.ini", "Fennicb.ini"};
  for (const char* ini : inis) {
    const std::string iniName = ini ? ini : U8(GetProductString(GetProductRecord()->modelIniName));
    const auto iniFile = names.find(LowerAscii(iniName));
    if (iniFile == names.end()) continue;
    std::string bytes;
    if (!ReadInputFile((std::filesystem::path(fromHost) / iniFile->second).string(), "settings file", kMaxTextFile,
                       bytes, error))
      return false;
    // Each line "key=value" whose value is FOLDER\NAME of a file there names it in `to`.
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
      std::size_t end = bytes.find('\n', at);
      end = end == std::string::npos ? bytes.size() : end + 1;
      std::string line = bytes.substr(at, end - at);
      at = end;
      std::size_t valueEnd = line.size();
      while (valueEnd > 0 && (line[valueEnd - 1] == '\n' || line[valueEnd - 1] == '\r')) --valueEnd;
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos && eq < valueEnd && line[0] != ';' && line[0] != '[') {
        const std::string value = line.substr(eq + 1, valueEnd - eq - 1);
        const std::string rest = value.size() > prefix.size() ? value.substr(prefix.size()) : std::string();
        const auto file = names.find(LowerAscii(rest));
        if (LowerAscii(value.substr(0, prefix.size())) == prefix && rest.find_first_of("\\/") == std::string::npos &&
            file != names.end()) {
          line = line.substr(0, eq + 1) + U8(to) + "\\" + rest + line.substr(valueEnd);
          if (std::find(named.begin(), named.end(), file->second) == named.end()) named.push_back(file->second);
        }
      }
      out += line;
    }
    found.inis.emplace_back(std::move(out), std::filesystem::path(toHost) / iniFile->second);
  }
  for (const std::string& name : named) {
    bool isIni = false;
    for (const auto& ini : found.inis) isIni = isIni || ini.second.filename() == name;
    if (!isIni) found.named.emplace_back(std::filesystem::path(fromHost) / name, std::filesystem::path(toHost) / name);
  }
  return true;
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

bool PlaceDriverFilesForWin9x(std::string& error, std::vector<LeftFile>* left) {
  if (!IsWin9xMachine(plat::Machine())) return true;
  // The system folder is also where the printers keep their settings files: each file a
  // printer's INI names there (its presets and qualities, the shipped files among them) is
  // shared by every printer of the driver, and takes the new shipped sections by a merge.
  const std::u16string system = SettingsFolder(true);
  SettingsFiles settings;
  if (!FindSettingsFiles(system, system, settings, error)) return false;
  std::vector<std::string> shared;
  for (const auto& ini : settings.inis) shared.push_back(ini.second.filename().string());
  for (const auto& named : settings.named) shared.push_back(named.second.filename().string());
  StagedFiles files;
  std::vector<LeftFile> notMerged;
  if (!AddDriverFolderForSystemFolder(files, error, {}, shared, &notMerged) || !files.Place(error)) return false;
  files.Keep();
  if (left) *left = std::move(notMerged);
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
    plat::MachineSettings before = m;
    struct Restore {
      plat::MachineSettings& m;
      plat::MachineSettings& before;
      bool done = false;
      ~Restore() {
        if (!done) m = std::move(before);  // moved: a destructor allocates nothing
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
    // before the machine is switched, so that it never plays Windows 98 without them. The
    // printer's settings files go with the switch to where the other family's driver reads
    // them (the system folder of Windows 9x, the settings folder elsewhere), the values of
    // its INI files naming their new place; a switch that stays on Windows 9x leaves the
    // printer's files in the system folder as they are.
    StagedFiles files;
    std::string settingsFolder;  // the host folder the settings files go to
    if (setWindows) {
      const bool from9x = IsWin9xMachine(before), to9x = IsWin9xMachine(m);
      const std::u16string from = SettingsFolder(from9x), to = SettingsFolder(to9x);
      SettingsFiles settings;
      std::vector<std::string> keep;
      bool found = FindSettingsFiles(from, to, settings, error);
      if (found && from9x != to9x) {
        for (auto& [bytes, target] : settings.inis) files.AddBytes(std::move(bytes), target);
        for (const auto& [source, target] : settings.named) files.Add(source, target, false);
        found = plat::MapPath(to.c_str(), settingsFolder) == ERROR_SUCCESS;
        if (!found) error = "cannot map the settings folder " + U8(to);
      } else if (found && to9x) {
        for (const auto& ini : settings.inis) keep.push_back(ini.second.filename().string());
        for (const auto& named : settings.named) keep.push_back(named.second.filename().string());
      }
      if (!found || (to9x && !AddDriverFolderForSystemFolder(files, error, keep))) {
        std::fprintf(stderr, "drvhost: %s; the machine was left as it was\n", error.c_str());
        return kExitFailed;
      }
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
    std::error_code ec;
    const bool newSettingsFolder = !settingsFolder.empty() && !std::filesystem::exists(settingsFolder, ec);
    const bool begun = BeginChange(journal, files, args[0], "machine setting", error);
    if (!begun || !journal.KeepFolder((std::filesystem::path(args[0]) / "store/machine").string(), error) ||
        (profile.made && !profile.folder.empty() && !journal.KeepFolder(profile.folder, error)) ||
        (newSettingsFolder && !journal.KeepFolder(settingsFolder, error))) {
      std::fprintf(stderr, "drvhost: %s; the machine was left as it was\n",
                   (begun ? WithPlace(error, args[0]) : error).c_str());
      return kExitFailed;
    }
    // The settings folder the printer's files go to is made with them, and goes again with
    // them when they cannot all be placed.
    struct NewFolder {
      std::string folder;
      bool made = false;
      ~NewFolder() {
        std::error_code ignored;
        try {
          if (made) std::filesystem::remove_all(folder, ignored);
        } catch (const std::exception&) {
          // The journal, which kept the folder as missing, removes it.
        }
      }
    } newFolder{settingsFolder};
    if (newSettingsFolder) {
      newFolder.made = std::filesystem::create_directories(settingsFolder, ec);
      if (ec) {
        std::fprintf(stderr, "drvhost: cannot make the settings folder %s: %s; the machine was left as it was\n",
                     settingsFolder.c_str(), WithPlace(FileErrorText(ec), args[0]).c_str());
        return kExitFailed;
      }
    }
    if (!files.Place(error)) {
      std::fprintf(stderr, "drvhost: the %s (%s); the machine was left as it was\n",
                   IsWin9xMachine(m) ? "driver files cannot go into the system folder"
                                     : "printers' settings files cannot go into the settings folder",
                   WithPlace(error, args[0]).c_str());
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
    // What stays is kept before the commit, which nothing after it undoes; should the commit
    // itself fail, the journal puts everything back.
    files.Keep();
    restore.done = true;
    profile.made = false;
    newFolder.made = false;
    const std::string done = "machine setting";
    if (!journal.Commit(error)) {
      std::fprintf(stderr, "drvhost: %s\n", error.c_str());
      return kExitFailed;
    }
    interrupts.Settle(done);
  }
  Show();
  return kExitOk;
}

}  // namespace drvhost
