/*
 * Creates user profile folders under the C drive's Users folder, lists them, and switches the
 * machine's current user name. AddUserProfile makes the AppData folders; RunAsUser builds on it,
 * then sets the name and resets the environment. AsUser switches for its lifetime and switches
 * back on destruction only if its own switch succeeded.
 */
#include "plat/users.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "machine_store.h"
#include "plat/system.h"
#include "plat/wstr.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

std::string ProfilesFolder() { return DriveFolder('c') + "/Users"; }

}  // namespace

bool AddUserProfile(const std::u16string& name) {
  // A name the machine store rejects creates nothing.
  if (!machine::IsUserName(name)) return false;
  const std::string profile = ProfilesFolder() + "/" + ToUtf8(name);
  std::error_code ec;
  // create_directories also makes the missing parents, the profile folder included; the first
  // folder that cannot be made stops the loop, leaving those already made.
  for (const char* sub : {"/AppData/Local", "/AppData/LocalLow", "/AppData/Roaming"}) {
    fs::create_directories(profile + sub, ec);
    if (ec) return false;
  }
  NoteFilesCreated();
  return true;
}

std::vector<std::u16string> UserProfiles() {
  std::vector<std::u16string> names;
  // Read with the system's calls (memory that runs out meanwhile throws as anywhere else;
  // the standard library's folder iterator would end the process).
  const std::string folder = ProfilesFolder();
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // A link, or an entry of unknown type, counts only when stat, which follows links, finds a
    // folder.
    const bool folderEntry = e->d_type == DT_DIR ||
                             ((e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) &&
                              ::stat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    if (folderEntry) names.push_back(FromUtf8(name));
  }
  // Sorted, since readdir's order is not fixed.
  std::sort(names.begin(), names.end());
  return names;
}

bool RunAsUser(const std::u16string& name) {
  if (!AddUserProfile(name)) return false;
  // Reached only once the profile exists, so a failed AddUserProfile leaves the current user
  // unchanged.
  Machine().userName = name;
  ResetEnvironment();
  return true;
}

AsUser::AsUser(const std::u16string& name) : previous_(Machine().userName), ok_(RunAsUser(name)) {}

AsUser::~AsUser() {
  // When the switch failed, the user never changed and there is nothing to restore.
  if (ok_) RunAsUser(previous_);
}

}  // namespace plat
