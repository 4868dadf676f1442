// drvhost install: creates the system root, copies the sample's driver files into the
// driver folder and installs the printer with its printer data.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "command_arguments.h"
#include "commands.h"
#include "folder_entries.h"
#include "held_interrupts.h"
#include "host_files.h"
#include "host_text.h"
#include "interface_library.h"
#include "manifest.h"
#include "model_file.h"
#include "plat/paths.h"
#include "plat/spooler_setup.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "root_journal.h"
#include "staged_files.h"
#include "win/errors.h"
#include "win/registry.h"

namespace fs = std::filesystem;

namespace drvhost {
namespace {

// The build folder this host was built in (<build>/tools/drvhost/drvhost), or empty.
fs::path BuildRoot() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  fs::path root = exe.parent_path().parent_path().parent_path();
  return fs::is_directory(root / "tools", ec) ? root : fs::path();
}

// Host file names that stand for a Windows file name: X.dll is built as X.so (a shared
// object) or written as X.rc (a resource module), as the loader resolves them.
std::vector<std::string> HostNames(const std::string& windowsName) {
  std::vector<std::string> names{windowsName};
  if (windowsName.size() > 4) {
    std::string ext = windowsName.substr(windowsName.size() - 4);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".dll") {
      const std::string base = windowsName.substr(0, windowsName.size() - 4);
      names.push_back(base + ".so");
      names.push_back(base + ".rc");
    }
  }
  return names;
}

// What a driver file was installed from, when it is not a file of its own name: the built
// shared object or the resource script that stands for a Windows library.
std::string CopiedAs(const std::string& windowsName, const std::string& hostName) {
  if (plat::EqualNoCase(U16(windowsName), U16(hostName))) return "";
  const std::size_t dot = hostName.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : hostName.substr(dot);
  if (ext == ".so") return " (built as " + hostName + ")";
  if (ext == ".rc") return " (from its resource script " + hostName + ")";
  return " (from " + hostName + ")";
}

// Finds the file for a driver file name: in the sample folder, then in the folders named by
// KOVA_DRIVER_BINARIES (':'-separated), then among the deliverables of the build tree.
// `notFile` names an entry of the sample folder of that name that is no file (a folder).
fs::path FindDriverFile(const fs::path& sampleFolder, const std::string& windowsName, std::string* notFile = nullptr) {
  const auto names = HostNames(windowsName);
  std::vector<fs::path> flat{sampleFolder};
  if (const char* env = std::getenv("KOVA_DRIVER_BINARIES")) {
    std::string list = env;
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      if (end > start) flat.emplace_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const auto& dir : flat) {
    for (const auto& n : names) {
      std::string found = plat::FindEntryNoCase(dir.string(), n);
      std::error_code ec;
      if (!found.empty() && fs::is_regular_file(dir / found, ec)) return dir / found;
      if (notFile && notFile->empty() && !found.empty() && dir == sampleFolder && fs::exists(dir / found, ec))
        *notFile = (dir / found).string();
    }
  }
  const fs::path build = BuildRoot();
  if (build.empty()) return {};
  for (const char* sub : {"src/code32", "tools/outside"}) {
    std::error_code ec;
    std::vector<TreeEntry> entries;
    // A build folder that could not be read whole is searched as far as it was listed; the
    // person is told why a file in the rest may be missed. One that is not there has nothing.
    // The build's own bookkeeping folders (CMakeFiles: objects, dependency lists) hold no
    // deliverable, and most of the tree's folders: they are not entered.
    const auto deliverables = [](const std::string& path) { return fs::path(path).filename() != "CMakeFiles"; };
    if (!ListTree((build / sub).string(), entries, ec, /*followLinks=*/true, deliverables) &&
        ec != std::errc::no_such_file_or_directory)
      std::fprintf(stderr, "drvhost: the build folder %s could not be read whole (%s); check its permissions\n",
                   (build / sub).string().c_str(), ec.message().c_str());
    for (const TreeEntry& entry : entries) {
      if (entry.kind != FolderEntry::Kind::kFile) continue;
      const fs::path path = build / sub / entry.path;
      const std::string file = path.filename().string();
      for (const auto& n : names)
        if (plat::EqualNoCase(U16(file), U16(n))) return path;
    }
  }
  return {};
}

// What a sample's entry that stands where a file should be is.
std::string KindOf(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (fs::is_directory(st)) return "a folder";
  return "no regular file";
}

// The job-control library of the driver package, which the driver loads from the system
// folder.
constexpr char kJobControlLibraryFile[] = "Jobcora32.dll";

// The manifest's fonts into the system's fonts key, where the font enumeration finds them.
[[nodiscard]] bool RegisterFonts(const Manifest& manifest) {
  if (manifest.fonts.empty()) return true;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  bool ok = true;
  for (const auto& [name, file] : manifest.fonts) {
    const auto bytes = static_cast<DWORD>((file.size() + 1) * sizeof(char16_t));
    ok = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()), bytes) ==
             ERROR_SUCCESS && ok;
    if (ok) std::printf("  font %-22s %s\n", U8(name).c_str(), U8(file).c_str());
  }
  RegCloseKey(key);
  return ok;
}

// Adding or replacing a printer is an administrator's: a standard user's install is refused
// before anything changes (the spooler would refuse the printer's set-up half way).
[[nodiscard]] bool MayAdministerPrinters(const std::string& root) {
  if (plat::Machine().administrator) return true;
  const std::string user = U8(plat::Machine().userName);
  std::fprintf(stderr,
               "drvhost: adding or replacing a printer needs an administrator, and %s runs as the standard user "
               "%s; nothing was changed. drvhost machine %s administrator=on makes the user an administrator\n",
               root.c_str(), user.c_str(), root.c_str());
  return false;
}

// Takes back everything a failed install did: the driver files, the system folder's files,
// the fonts, what the driver wrote and the spooler's records are put back as they were (a
// printer it replaced with its stored settings); a printer it added is gone.
void UndoInstall(RootJournal& journal, const std::string& root) {
  if (std::string error; !journal.Undo(error))
    std::fprintf(stderr,
                 "drvhost: what the install changed could not all be put back yet (%s); the next drvhost command on %s "
                 "puts it back\n",
                 error.c_str(), root.c_str());
}

// Whether a root folder holds nothing but the root's lock (store/journal/lock, with the
// records of the commands that hold it or wait for it, store/journal/turns), as a folder just
// made for a root does once its lock is taken.
[[nodiscard]] bool HoldsNothingButItsLock(const std::string& root) {
  std::error_code ec;
  std::vector<TreeEntry> entries;
  // A root that could not be listed whole is not known to hold nothing else.
  if (!ListTree(root, entries, ec, false, [](const std::string& below) { return below != "store/journal/turns"; }))
    return false;
  for (const TreeEntry& entry : entries) {
    const std::string& below = entry.path;
    if (below != "store" && below != "store/journal" && below != "store/journal/lock" && below != "store/journal/turns")
      return false;
  }
  return true;
}

// Whether the root's store holds nothing but its lock (and the records beside it).
[[nodiscard]] bool StoreHoldsOnlyTheLock(const std::string& root) {
  std::error_code ec;
  std::vector<TreeEntry> entries;
  if (!ListTree(root + "/store", entries, ec, false, [](const std::string& below) { return below != "journal/turns"; }))
    return false;
  for (const TreeEntry& entry : entries)
    if (entry.path != "journal" && entry.path != "journal/lock" && entry.path != "journal/turns") return false;
  return true;
}

// The names a root puts into a folder.
constexpr const char* kRootEntries[] = {"drives", "store"};

// What a folder holds, in words for a person: up to three of its entries by name (a folder
// with a slash after it) and how many more there are; empty for an empty folder. One that
// cannot be listed is said so.
std::string HeldEntries(const std::string& folder) {
  std::error_code ec;
  std::vector<std::string> names;
  std::size_t count = 0;
  // The first names in order of a bounded look (a folder may hold very many).
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (++count > 4096) continue;
    std::error_code kind;
    names.push_back(it->path().filename().string() + (it->is_directory(kind) && !it->is_symlink(kind) ? "/" : ""));
  }
  if (ec) return "entries that cannot be listed: " + FileErrorText(ec);
  std::sort(names.begin(), names.end());
  std::string said;
  for (std::size_t i = 0; i < names.size() && i < 3; ++i) said += (i == 0 ? "" : ", ") + names[i];
  if (count > 3) said += " and " + std::to_string(count - 3) + " more";
  return said;
}

// A root made in a folder of a person's that was there (empty): an install that fails takes
// away what it put there (the root's entries, kRootEntries), so that the folder is as it was.
class RootMadeInFolder {
 public:
  explicit RootMadeInFolder(std::string root) : root_(std::move(root)) {}
  ~RootMadeInFolder() {
    if (!armed_) return;
    std::error_code ec;
    try {
      for (const char* entry : kRootEntries) fs::remove_all(fs::path(root_) / entry, ec);
    } catch (const std::exception&) {
      // The journal, begun as a root made in the folder, takes them away.
    }
  }
  RootMadeInFolder(const RootMadeInFolder&) = delete;
  RootMadeInFolder& operator=(const RootMadeInFolder&) = delete;
  void Arm() { armed_ = true; }
  void Keep() { armed_ = false; }
  [[nodiscard]] bool armed() const { return armed_; }

 private:
  std::string root_;
  bool armed_ = false;
};

// A root prepared before its first install (its drives hold what a person put there, such as
// the system install INI of a batch install, and it has no store yet): an install that fails
// takes away, once the journal has put back the files, the store it made and the folders it
// made below the drives, so that the root is as it was.
class PreparedRootLeftAsItWas {
 public:
  explicit PreparedRootLeftAsItWas(std::string root) : root_(std::move(root)) {
    std::error_code ec;
    if (!fs::is_directory(fs::path(root_) / "drives/c", ec) || fs::exists(fs::path(root_) / "store", ec) || ec) return;
    // The folders there before; a root too large to note whole is left as the journal leaves it.
    for (auto it = fs::recursive_directory_iterator(fs::path(root_) / "drives", ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code kind;
      if (it->is_directory(kind) && !it->is_symlink(kind)) folders_.insert(it->path().string());
      if (folders_.size() > 100000) return;
    }
    prepared_ = !ec;
  }
  ~PreparedRootLeftAsItWas() {
    if (!armed_) return;
    try {
      std::error_code ec;
      std::vector<std::string> made;
      for (auto it = fs::recursive_directory_iterator(fs::path(root_) / "drives", ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code kind;
        if (it->is_directory(kind) && !it->is_symlink(kind) && !folders_.count(it->path().string()))
          made.push_back(it->path().string());
      }
      // The deepest first; a folder that holds anything now stays.
      std::sort(made.rbegin(), made.rend());
      for (const std::string& folder : made) fs::remove(folder, ec);
      fs::remove_all(fs::path(root_) / "store", ec);
    } catch (const std::exception&) {
      // Memory ran out: what is left is empty folders and the store's records of the root.
    }
  }
  PreparedRootLeftAsItWas(const PreparedRootLeftAsItWas&) = delete;
  PreparedRootLeftAsItWas& operator=(const PreparedRootLeftAsItWas&) = delete;
  [[nodiscard]] bool prepared() const { return prepared_; }
  void Arm() { armed_ = prepared_; }
  void Keep() { armed_ = false; }

 private:
  std::string root_;
  std::set<std::string> folders_;
  bool prepared_ = false;
  bool armed_ = false;
};

// Undoes an install that failed on its way and says what the root holds then: the words
// that end the line of its failure.
std::string UndoneInstall(RootJournal& journal, const std::string& root, bool replacing, bool madeRoot,
                          bool madeInFolder = false) {
  if (std::string error; !journal.Undo(error))
    return "what it changed could not all be put back yet (" + error + "); the next drvhost command on " + root +
           " puts it back";
  if (replacing) return "the printer it replaced was put back, with its driver files";
  if (madeRoot) return "the new root " + root + " was removed";
  if (madeInFolder) return "the printer was not installed and what it had put into " + root + " was removed";
  return "the printer was not installed and " + root + " was left as it was";
}

}  // namespace

int RunInstall(const std::vector<std::string>& given) {
  // --replace (anywhere) lets the install take the place of a printer of that name.
  std::vector<std::string> args;
  bool replace = false;
  for (const std::string& a : given) {
    if (a == "--replace") replace = true;
    else args.push_back(a);
  }
  if (const std::string wrong = PositionalArgumentsError(args, {"root folder", "printer name", "sample folder"}, false);
      !wrong.empty()) {
    std::fprintf(stderr, "drvhost: %s\nusage: drvhost install [--replace] <root folder> <printer name> <sample folder>\n",
                 wrong.c_str());
    return kExitUsage;
  }
  const std::string& rootArg = args[0];
  const std::string& printerName = args[1];
  const fs::path sample = args[2];
  std::error_code ec;
  if (!fs::is_directory(sample, ec)) {
    std::fprintf(stderr, "drvhost: the sample folder %s does not exist or is not a folder\n", sample.c_str());
    return kExitFailed;
  }
  Manifest manifest;
  std::string error;
  if (!ReadManifest(sample.string(), manifest, error)) {
    std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  // The model file is a file: a folder of its name in the sample folder is refused before
  // anything is installed, as is a model file that is nowhere to be found.
  const std::string modelName = U8(manifest.printer.driver.dataFile);
  fs::path model;
  if (!modelName.empty()) {
    std::string notFile;
    model = FindDriverFile(sample, modelName, &notFile);
    if (model.empty()) {
      if (!notFile.empty())
        std::fprintf(stderr, "drvhost: the model file %s is %s, not a file; put the model file there; nothing was "
                     "installed\n", notFile.c_str(), KindOf(notFile).c_str());
      else
        std::fprintf(stderr, "drvhost: the model file %s is neither in the sample folder %s nor in the build; put it "
                     "into the sample folder; nothing was installed\n", modelName.c_str(), sample.c_str());
      return kExitFailed;
    }
  }
  // So is a device-mode file that is not one: read and checked as a job file's device-mode
  // file is, the sizes it states held to the bytes it holds.
  std::vector<BYTE> sampleDevmode;
  if (!manifest.devmodeFile.empty() &&
      !ReadDevmodeFile((sample / manifest.devmodeFile).string(), sampleDevmode, error)) {
    std::fprintf(stderr, "drvhost: %s (printer.ini's Devmode names it); put the printer's device-mode there or leave "
                 "Devmode out; nothing was installed\n", error.c_str());
    return kExitFailed;
  }
  if (printerName.empty()) {
    std::fprintf(stderr, "drvhost: the printer name is empty\n");
    return kExitUsage;
  }
  if (fs::exists(rootArg, ec) && !fs::is_directory(rootArg, ec)) {
    std::fprintf(stderr, "drvhost: the system root %s exists and is not a folder; name a new or empty folder, or a "
                 "system root\n", rootArg.c_str());
    return kExitFailed;
  }
  // A folder of a person's that is no root (nor one another install is making) becomes one
  // only while it is empty: what the root would put beside a person's own files could not be
  // told from them, and a folder named by a slip (a home folder, a project) would quietly
  // become a root. One that holds anything is refused, and left as it was.
  const bool personsFolder = fs::is_directory(rootArg, ec) && !fs::exists(fs::path(rootArg) / "drives/c", ec) &&
                             !fs::exists(fs::path(rootArg) / "store/journal/lock", ec);
  if (personsFolder) {
    if (const std::string held = HeldEntries(rootArg); !held.empty()) {
      std::fprintf(stderr,
                   "drvhost: %s is neither empty nor a system root (it holds %s); nothing was changed. Name a new or "
                   "empty folder for the root\n",
                   rootArg.c_str(), held.c_str());
      return kExitFailed;
    }
  }
  // From here on an interrupt waits until the install has been done whole or undone (a wait
  // for another command on the root lets it in: nothing has changed then).
  HeldInterrupts interrupts;
  // The install's turn on the root comes before anything is looked at: the lock is taken in
  // the root (a root missing is made for it), and what a killed command left half changed is
  // put back first.
  RootMadeInFolder madeInFolder(rootArg);
  PreparedRootLeftAsItWas prepared(rootArg);
  // What taking the turn made (a root folder for the lock, or the lock's folders in a
  // person's folder) goes again when the install stops before its journal begins.
  const auto takeAwayTheLock = [&] {
    std::error_code ignored;
    if (MadeRootFolder() && HoldsNothingButItsLock(rootArg)) fs::remove_all(rootArg, ignored);
    else if (personsFolder && !fs::exists(fs::path(rootArg) / "drives", ignored) && StoreHoldsOnlyTheLock(rootArg))
      madeInFolder.Arm();
  };
  // So it does on a failure to take the turn, and when memory runs out on the way.
  struct UntilBegun {
    decltype(takeAwayTheLock)& takeAway;
    bool begun = false;
    ~UntilBegun() {
      try {
        if (!begun) takeAway();
      } catch (const std::exception&) {
      }
    }
  } untilBegun{takeAwayTheLock};
  if (!TakeRootTurn(rootArg, RootUse::kChange, error, /*mayMake=*/true)) {
    std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  // Everything the install changes is written down first (the journal), so that a failure,
  // an interrupt or a kill puts back what was there; a root this install makes is removed
  // again, so that no half-made root is left behind. A root made here that another command
  // filled while this one waited is no longer this install's to remove.
  const bool madeRoot = MadeRootFolder() && HoldsNothingButItsLock(rootArg);
  // In a person's folder: unless another install made it a root meanwhile, what the install
  // puts there goes again on a failure.
  if (!madeRoot && personsFolder && !fs::exists(fs::path(rootArg) / "drives", ec) && StoreHoldsOnlyTheLock(rootArg))
    madeInFolder.Arm();
  // A prepared root: unless another install made it a root meanwhile, so it is for its store
  // and the folders the install makes.
  if (!madeRoot && prepared.prepared() && StoreHoldsOnlyTheLock(rootArg)) prepared.Arm();
  RootJournal journal;
  const std::string command =
      std::string(replace ? "install --replace" : "install") + " of the printer \"" + printerName + "\"";
  // A root the install makes is written down as such before the platform fills it; in a
  // root that was there the journal begins once the install is sure to change it.
  if (madeRoot && !journal.Begin(rootArg, command, true, error)) {
    fs::remove_all(rootArg, ec);
    std::fprintf(stderr, "drvhost: %s; the new root %s was removed\n", error.c_str(), rootArg.c_str());
    return kExitFailed;
  }
  // So is a root made in a person's folder: undoing it (a kill's, by the next command)
  // leaves the folder as it was.
  if (madeInFolder.armed() && !journal.Begin(rootArg, command, true, error, /*inFolder=*/true)) {
    std::fprintf(stderr, "drvhost: %s; %s was left as it was\n", error.c_str(), rootArg.c_str());
    return kExitFailed;
  }
  untilBegun.begun = true;  // a root made here is the journal's to take away from now on
  if (!plat::SetSystemRoot(rootArg)) {
    std::error_code why;
    fs::create_directories(fs::path(rootArg) / "drives", why);
    std::string reason = PlaceError(why, rootArg);
    if (reason.empty() && why) reason = FileErrorText(why);
    std::fprintf(stderr, "drvhost: cannot create the system root %s%s; nothing was installed\n", rootArg.c_str(),
                 reason.empty() ? "" : (": " + reason).c_str());
    return kExitFailed;
  }
  plat::SweepLeftovers();  // what killed commands left staged
  // A model file the driver would refuse is refused before anything is installed.
  // (Checked once the root is the process's: the check asks the platform, which would
  // otherwise make a scratch root of its own.)
  if (!model.empty()) {
    if (const std::string problem = ModelFileProblem(model.string(), model.string()); !problem.empty()) {
      std::fprintf(stderr, "drvhost: %s; nothing was installed\n", problem.c_str());
      return kExitFailed;
    }
  }
  if (!MayAdministerPrinters(rootArg)) return kExitFailed;
  plat::spooler::PrinterSetup setup = manifest.printer;
  setup.name = U16(printerName);
  // As the spooler refuses to add a printer that exists: the printer, its stored settings and
  // its driver files stay as they are unless the replacement is asked for.
  const bool replacing = plat::spooler::ReadPrinter(setup.name).has_value();
  if (!replace && replacing) {
    std::fprintf(stderr,
                 "drvhost: the printer \"%s\" is already installed in %s; nothing was changed. "
                 "drvhost install --replace %s \"%s\" %s installs it again from the sample "
                 "(its stored settings start anew)\n",
                 printerName.c_str(), rootArg.c_str(), rootArg.c_str(), printerName.c_str(), sample.c_str());
    return kExitFailed;
  }
  if (!madeRoot && !madeInFolder.armed() && !journal.Begin(rootArg, command, false, error)) {
    std::fprintf(stderr, "drvhost: %s; nothing was changed\n", error.c_str());
    return kExitFailed;
  }
  // The driver files, the system folder's copies, the fonts, the spooler's records and what
  // the driver writes while it sets the printer up.
  if (!journal.KeepRootState(error)) {
    std::fprintf(stderr, "drvhost: %s; nothing was changed\n", error.c_str());
    return kExitFailed;
  }
  std::printf("system root: %s\n", plat::SystemRoot().c_str());
  setup.devmode = std::move(sampleDevmode);

  const std::u16string driverFolder = plat::PrinterDriverDirectory() + u"\\3";
  std::printf("driver files into %s:\n", U8(driverFolder).c_str());
  for (const auto& name : DriverFileNames(setup.driver)) {
    const std::string windowsName = U8(name);
    std::string notFile;
    const fs::path source = FindDriverFile(sample, windowsName, &notFile);
    if (source.empty()) {
      if (!notFile.empty())
        std::printf("  %-24s not installed: %s is %s, not a file\n", windowsName.c_str(), notFile.c_str(),
                    KindOf(notFile).c_str());
      else
        std::printf("  %-24s not installed: neither the sample folder nor the build has it\n", windowsName.c_str());
      continue;
    }
    std::string hostDir;
    const std::u16string winDir = driverFolder;
    if (plat::MapPath(winDir.c_str(), hostDir) != ERROR_SUCCESS) {
      std::fprintf(stderr, "drvhost: cannot map the driver folder %s\n", U8(winDir).c_str());
      return kExitFailed;
    }
    fs::create_directories(hostDir, ec);
    const fs::path target = fs::path(hostDir) / source.filename();
    if (std::string placed; !PlaceDriverFile(source, target, placed)) {
      std::fprintf(stderr, "drvhost: cannot copy the driver file %s into the root: %s; %s\n", windowsName.c_str(),
                   WithPlace(placed, rootArg).c_str(), UndoneInstall(journal, rootArg, replacing, madeRoot, madeInFolder.armed()).c_str());
      return kExitFailed;
    }
    std::printf("  %-24s copied%s\n", windowsName.c_str(), CopiedAs(windowsName, source.filename().string()).c_str());
    plat::NoteFilesCreated();  // copied by hand: the platform looks for missing names again
    journal.Step("driver file copied");
  }

  // The job-control library of the driver package goes into the system folder, where the
  // driver loads it; a sample and a build without it give a printer without job control.
  if (const fs::path library = FindDriverFile(sample, kJobControlLibraryFile); library.empty()) {
    std::printf("  %-24s not installed: neither the sample folder nor the build has it (no job control)\n",
                kJobControlLibraryFile);
  } else {
    std::string hostSystem;
    if (plat::MapPath(plat::SystemDirectory().c_str(), hostSystem) != ERROR_SUCCESS) {
      std::fprintf(stderr, "drvhost: cannot map the system folder; %s\n",
                   UndoneInstall(journal, rootArg, replacing, madeRoot, madeInFolder.armed()).c_str());
      return kExitFailed;
    }
    fs::create_directories(hostSystem, ec);
    if (std::string placed; !PlaceDriverFile(library, fs::path(hostSystem) / library.filename(), placed)) {
      std::fprintf(stderr, "drvhost: cannot copy the job-control library %s into the system folder: %s; %s\n",
                   kJobControlLibraryFile, WithPlace(placed, rootArg).c_str(),
                   UndoneInstall(journal, rootArg, replacing, madeRoot, madeInFolder.armed()).c_str());
      return kExitFailed;
    }
    std::printf("  %-24s copied into %s%s\n", kJobControlLibraryFile, U8(plat::SystemDirectory()).c_str(),
                CopiedAs(kJobControlLibraryFile, library.filename().string()).c_str());
    plat::NoteFilesCreated();
    journal.Step("job-control library copied");
  }

  std::vector<LeftFile> left;
  if (!PlaceDriverFilesForWin9x(error, &left)) {
    std::fprintf(stderr, "drvhost: the driver files cannot go into the system folder: %s; %s\n",
                 WithPlace(error, rootArg).c_str(), UndoneInstall(journal, rootArg, replacing, madeRoot, madeInFolder.armed()).c_str());
    return kExitFailed;
  }
  // A settings file the printers share in the system folder that did not take the shipped
  // file's sections is said to be left as it was, with the reason.
  for (const LeftFile& file : left)
    std::printf("  %-24s left as it was in %s, without the shipped sections it lacks: %s\n", file.name.c_str(),
                U8(plat::SystemDirectory()).c_str(), file.why.c_str());
  journal.Step("system folder placed");

  if (!RegisterFonts(manifest)) {
    std::fprintf(stderr, "drvhost: cannot write the fonts of the manifest into the fonts key\n");
    return kExitFailed;
  }

  journal.Step("fonts registered");

  const DWORD rc = plat::spooler::InstallPrinter(setup);
  if (rc != ERROR_SUCCESS) {
    const std::string place = PlaceError(rc, rootArg);
    std::fprintf(stderr, "drvhost: the spooler refused the printer \"%s\" (%s)\n", printerName.c_str(),
                 (place.empty() ? ErrorText(rc) : place).c_str());
    UndoInstall(journal, rootArg);
    return kExitFailed;
  }
  journal.Step("printer added");
  std::printf("installed printer \"%s\" with driver \"%s\" and %zu printer-data values\n", printerName.c_str(),
              U8(setup.driver.name).c_str(), setup.data.size());
  if (!SpoolerSetsUpPrinter(setup.name)) {
    std::fprintf(stderr, "drvhost: the interface library did not set up the printer \"%s\"; %s\n", printerName.c_str(),
                 replacing ? "the printer it replaced was put back, with its driver files" : "it was not installed");
    UndoInstall(journal, rootArg);
    return kExitFailed;
  }
  journal.Step("printer set up");
  if (interrupts.Came()) {
    std::string outcome = replacing ? "put back as it was"
                          : madeRoot ? "not installed and the new root removed"
                                     : "not installed";
    if (!journal.Undo(error))
      outcome = "not yet put back (" + error + "); the next drvhost command on " + rootArg + " puts it back";
    std::fprintf(stderr, "drvhost: interrupted; the printer \"%s\" was %s\n", printerName.c_str(), outcome.c_str());
    return kExitFailed;
  }
  // What stays is kept before the commit, which nothing after it undoes (should the commit
  // itself fail, the journal takes away what the install put into the folder).
  madeInFolder.Keep();
  prepared.Keep();
  if (!journal.Commit(error)) {
    std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  interrupts.Settle(command);
  return kExitOk;
}

}  // namespace drvhost
