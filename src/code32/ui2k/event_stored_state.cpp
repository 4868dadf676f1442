#include "event_stored_state.h"
#include "base/dropped_answer.h"

#include <algorithm>
#include <set>

#include "base/file_ops.h"
#include "base/kept_file.h"
#include "base/settings_dirs.h"
#include "outside/job_control_abi.h"
#include "outside/job_control_binder.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/spool.h"

// Why a put-back step's answer is dropped: the put-back runs for an event that fails with its
// own error, which it answers; what cannot be put back stays.
constexpr char kPutBackDrop[] = "a put-back or clean-up of an event that fails with its own error, which it answers; what cannot be put back stays";

namespace {

constexpr WCHAR kDriverDataKey[] = u"PrinterDriverData";
// How deep the roots' folders are walked: the driver's own folders are shallower; a
// person's folders below are left as they are.
constexpr int kMostDepth = 8;
constexpr DWORD kMostValueBytes = 1u << 20;

// A find or file handle closed when it goes, also by an exception.
class Closed {
 public:
  Closed(HANDLE handle, bool find) : handle_(handle), find_(find) {}
  ~Closed() {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    const DWORD error = GetLastError();
    if (find_) FindClose(handle_);
    else CloseHandle(handle_);
    SetLastError(error);
  }
  Closed(const Closed&) = delete;
  Closed& operator=(const Closed&) = delete;

 private:
  HANDLE handle_;
  bool find_;
};

// The settings packages' folder of a root ("kova"): the settings-file save writes it, with
// staging of its own, never a printer event; it is neither read nor put back.
[[nodiscard]] bool IsPackagesFolder(const std::u16string& path, int depth) {
  if (depth != 0 || path.size() < 5) return false;
  const std::u16string name = path.substr(path.size() - 5);
  return name[0] == u'\\' && (name[1] == u'k' || name[1] == u'K') && (name[2] == u'o' || name[2] == u'O') &&
         (name[3] == u'v' || name[3] == u'V') && (name[4] == u'a' || name[4] == u'A');
}

// Whether a file of the settings roots is of a kind the driver writes there: its INI files,
// its settings, preset, quality and package files, and the staged copies of its writes.
// Any other file is a person's own, kept beside the settings: no work of the driver writes
// it.
[[nodiscard]] bool IsOwnSettingsFile(const std::u16string& path) {
  static constexpr const char* kKinds[] = {"ini", "ksr", "kst", "ksb", "kcm", "kpo", "txt", "tmp"};
  const std::size_t dot = path.rfind(u'.');
  const std::size_t slash = path.rfind(u'\\');
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return false;
  const std::u16string kind = path.substr(dot + 1);
  for (const char* own : kKinds) {
    std::size_t i = 0;
    for (; own[i] && i < kind.size(); ++i) {
      const char16_t c = kind[i] >= u'A' && kind[i] <= u'Z' ? static_cast<char16_t>(kind[i] - u'A' + u'a') : kind[i];
      if (c != static_cast<char16_t>(own[i])) break;
    }
    if (!own[i] && i == kind.size()) return true;
  }
  return false;
}

[[nodiscard]] bool IsDots(const WCHAR* name) { return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0)); }

// The names in a folder: files and folders apart. False with the error when it cannot be
// listed (a missing folder lists as empty).
[[nodiscard]] bool ListFolder(const std::u16string& folder, std::vector<std::u16string>& files, std::vector<std::u16string>& folders) {
  const std::u16string pattern = folder + u"\\*";
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_NO_MORE_FILES;
  }
  const Closed closed(find, true);
  do {
    if (IsDots(data.cFileName)) continue;
    std::u16string name;
    for (DWORD i = 0; i < MAX_PATH && data.cFileName[i]; ++i) name.push_back(data.cFileName[i]);
    ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? folders : files).push_back(folder + u"\\" + name);
  } while (FindNextFileW(find, &data));
  return GetLastError() == ERROR_NO_MORE_FILES;
}

// The longest job-control item value read to be put back (the longest item is 193
// characters).
constexpr DWORD kMostJobItemBytes = 64 * 1024;

// A job-control item's text value: false with held = false when the item has none, false
// with the error when the library's answer cannot be read.
[[nodiscard]] bool ReadJobItem(const JobControlInterface* table, DWORD handle, DWORD item, bool& held, std::u16string& text,
                 DWORD& error) {
  held = false;
  text.clear();
  error = ERROR_SUCCESS;
  DWORD attributes = 0;
  if (table->GetItemAttributes(handle, item, &attributes) != 0 || !(attributes & JCATTR_HAS_VALUE)) return true;
  DWORD needed = 0;
  const DWORD sized = table->GetItemValue(handle, item, JCTYPE_TEXT, nullptr, 0, &needed);
  if ((sized != 0 && sized != JCERR_MORE_DATA) || needed == 0) return true;
  if (needed > kMostJobItemBytes) {
    error = ERROR_FILE_TOO_LARGE;
    return false;
  }
  std::vector<WCHAR> value(needed / sizeof(WCHAR) + 1, 0);
  if (table->GetItemValue(handle, item, JCTYPE_TEXT, value.data(), needed, &needed) != 0) {
    error = ERROR_READ_FAULT;
    return false;
  }
  for (std::size_t i = 0; i < value.size() && value[i]; ++i) text.push_back(value[i]);
  held = true;
  return true;
}

// The job-control library bound and the printer's items open for one read or put-back.
class JobItemsOpen {
 public:
  explicit JobItemsOpen(const std::u16string& printer) {
    if (library_.Bind(JobControlSource::BareName, kJobControlAllVersions) != 0 || !library_.Table()) return;
    if (library_.Table()->OpenPrinterItems(printer.c_str(), &handle_) != 0) handle_ = 0;
  }
  ~JobItemsOpen() {
    if (handle_) library_.Table()->ClosePrinterItems(handle_);
  }
  JobItemsOpen(const JobItemsOpen&) = delete;
  JobItemsOpen& operator=(const JobItemsOpen&) = delete;
  const JobControlInterface* Table() const { return handle_ ? library_.Table() : nullptr; }
  DWORD Handle() const { return handle_; }

 private:
  OneShotLibrary library_;
  DWORD handle_ = 0;
};

void RemoveTree(const std::u16string& folder, int depth) {
  std::vector<std::u16string> files, folders;
  if (depth > kMostDepth || !ListFolder(folder, files, folders)) return;
  for (const std::u16string& file : files) DropAnswer(DeleteFileW(file.c_str()), kPutBackDrop);
  for (const std::u16string& inner : folders) RemoveTree(inner, depth + 1);
  DropAnswer(RemoveDirectoryW(folder.c_str()), kPutBackDrop);
}

}  // namespace

EventStoredState::~EventStoredState() {
  if (!taken_) return;
  const DWORD error = GetLastError();
  try {
    PutBack();
  } catch (...) {
    // Out of memory while putting back: what could be put back is; the event fails all the same.
  }
  SetLastError(error);
}

bool EventStoredState::TakeFolder(const std::u16string& folder, int depth) {
  std::vector<std::u16string> files, folders;
  if (!ListFolder(folder, files, folders)) return false;
  for (const std::u16string& path : files) {
    if (!IsOwnSettingsFile(path)) {
      // A person's own file: the work never writes it, so it is not read (whatever its
      // size) and stays as it is.
      left_.push_back(path);
      continue;
    }
    File file{path, {}};
    if (!ReadFileWhole(path.c_str(), file.bytes)) {
      // A file another program holds open without sharing: nothing of this process can
      // write it while it is held, so it is left to its holder, neither read nor put back.
      const DWORD error = GetLastError();
      if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) return false;
      held_.push_back(path);
      continue;
    }
    files_.push_back(std::move(file));
  }
  for (const std::u16string& inner : folders) {
    if (IsPackagesFolder(inner, depth)) continue;
    if (depth + 1 > kMostDepth) {
      // Deeper than any folder of the driver's: a person's, left as it is.
      deep_.push_back(inner);
      continue;
    }
    folders_.push_back(inner);
    if (!TakeFolder(inner, depth + 1)) return false;
  }
  return true;
}

bool EventStoredState::Take(HANDLE printer) {
  printer_ = printer;
  // The printer's driver data values.
  DWORD nameBytes = 0, dataBytes = 0;
  DWORD type = 0;
  DWORD status = EnumPrinterDataW(printer, 0, nullptr, 0, &nameBytes, &type, nullptr, 0, &dataBytes);
  if (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    if (nameBytes > 2 * (MAX_PATH + 1) * sizeof(WCHAR) || dataBytes > kMostValueBytes) {
      SetLastError(ERROR_FILE_TOO_LARGE);
      return false;
    }
    std::vector<WCHAR> name(nameBytes / sizeof(WCHAR) + 1);
    std::vector<BYTE> data(dataBytes + 1);
    for (DWORD i = 0;; ++i) {
      DWORD gotName = 0, gotData = 0;
      status = EnumPrinterDataW(printer, i, name.data(), static_cast<DWORD>(name.size() * sizeof(WCHAR)), &gotName,
                                &type, data.data(), static_cast<DWORD>(data.size()), &gotData);
      if (status == ERROR_NO_MORE_ITEMS) break;
      if (status != ERROR_SUCCESS || gotData > data.size()) {
        SetLastError(status != ERROR_SUCCESS ? status : ERROR_INVALID_DATA);
        return false;
      }
      Value value;
      for (std::size_t c = 0; c < name.size() && name[c]; ++c) value.name.push_back(name[c]);
      value.type = type;
      value.bytes.assign(data.begin(), data.begin() + gotData);
      values_.push_back(std::move(value));
    }
  } else if (status != ERROR_NO_MORE_ITEMS) {
    SetLastError(status);
    return false;
  }
  // The settings roots: the machine's, the printer's own and the user's data folder (each
  // folder once).
  const auto add = [&](DWORD chars, const WCHAR* folder) {
    if (!chars || chars >= MAX_PATH || !folder[0]) return;
    Root root{folder, false};
    while (!root.folder.empty() && root.folder.back() == u'\\') root.folder.pop_back();
    if (std::none_of(roots_.begin(), roots_.end(), [&](const Root& r) { return r.folder == root.folder; }))
      roots_.push_back(root);
  };
  WCHAR buffer[MAX_PATH] = {};
  add(GetDefaultSettingsRoot(buffer, MAX_PATH), buffer);
  buffer[0] = 0;
  add(GetSettingsRootForPrinter(buffer, MAX_PATH, printer), buffer);
  buffer[0] = 0;
  add(GetUserDataDir(buffer, MAX_PATH, printer), buffer);
  for (Root& root : roots_) {
    // A root whose look failed is not taken for one that was not there (which the put-back
    // would remove): the taking fails with the look's error.
    DWORD attributes = 0;
    const ReadAnswer look = LookAtFile(root.folder.c_str(), &attributes);
    if (look == ReadAnswer::kFailed) return false;
    root.existed = look == ReadAnswer::kValue;
    if (root.existed && !TakeFolder(root.folder, 0)) return false;
  }
  taken_ = true;
  return true;
}

bool EventStoredState::TakeFile(const WCHAR* path) {
  std::u16string name;
  for (DWORD i = 0; i < MAX_PATH && path[i]; ++i) name.push_back(path[i]);
  if (std::any_of(files_.begin(), files_.end(), [&](const File& f) { return f.path == name; }) ||
      std::find(absent_.begin(), absent_.end(), name) != absent_.end())
    return true;
  // A file of the roots that was only listed is read now: the work writes it.
  const auto listed = std::find(left_.begin(), left_.end(), name);
  if (listed != left_.end()) left_.erase(listed);
  DWORD attributes = 0;
  const ReadAnswer look = LookAtFile(name.c_str(), &attributes);
  if (look == ReadAnswer::kFailed) return false;
  if (look == ReadAnswer::kNotThere) {
    absent_.push_back(std::move(name));
    return true;
  }
  File file{std::move(name), {}};
  if (!ReadFileWhole(file.path.c_str(), file.bytes)) return false;
  files_.push_back(std::move(file));
  return true;
}

bool EventStoredState::TakeJobControlItems(const WCHAR* printerName, const DWORD* items, std::size_t count) {
  if (!printerName || !printerName[0]) return true;
  std::u16string printer;
  for (DWORD i = 0; i < MAX_PATH && printerName[i]; ++i) printer.push_back(printerName[i]);
  const JobItemsOpen open(printer);
  if (!open.Table()) return true;
  for (std::size_t i = 0; i < count; ++i) {
    JobItem kept;
    kept.item = items[i];
    DWORD error = ERROR_SUCCESS;
    if (!ReadJobItem(open.Table(), open.Handle(), kept.item, kept.held, kept.text, error)) {
      SetLastError(error);
      return false;
    }
    jobItems_.push_back(std::move(kept));
  }
  jobPrinter_ = std::move(printer);
  return true;
}

void EventStoredState::PutBackJobItems() {
  if (jobItems_.empty()) return;
  const JobItemsOpen open(jobPrinter_);
  const JobControlInterface* table = open.Table();
  if (!table) return;
  for (const JobItem& kept : jobItems_) {
    bool held = false;
    std::u16string text;
    DWORD error = ERROR_SUCCESS;
    if (ReadJobItem(table, open.Handle(), kept.item, held, text, error) && held == kept.held && text == kept.text)
      continue;
    if (kept.held)
      table->SetItemValue(open.Handle(), kept.item, JCTYPE_TEXT, kept.text.c_str(),
                          static_cast<DWORD>((kept.text.size() + 1) * sizeof(WCHAR)));
    else if (held)
      table->DiscardItemValue(open.Handle(), kept.item);
  }
}

void EventStoredState::PutBackFolder(const std::u16string& folder, int depth) {
  std::vector<std::u16string> files, folders;
  if (depth > kMostDepth || !ListFolder(folder, files, folders)) return;
  std::set<std::u16string> keptFiles, keptFolders;
  for (const File& file : files_) keptFiles.insert(file.path);
  for (const std::u16string& held : held_) keptFiles.insert(held);
  for (const std::u16string& left : left_) keptFiles.insert(left);
  for (const std::u16string& kept : folders_) keptFolders.insert(kept);
  for (const std::u16string& deep : deep_) keptFolders.insert(deep);
  for (const std::u16string& file : files)
    if (!keptFiles.count(file)) DropAnswer(DeleteFileW(file.c_str()), kPutBackDrop);
  for (const std::u16string& inner : folders) {
    if (IsPackagesFolder(inner, depth)) continue;
    if (std::find(deep_.begin(), deep_.end(), inner) != deep_.end()) continue;
    if (keptFolders.count(inner)) PutBackFolder(inner, depth + 1);
    else RemoveTree(inner, depth + 1);
  }
}

void EventStoredState::PutBack() {
  // The driver data values: the new ones go, the changed and the removed ones come back.
  std::vector<std::u16string> now;
  WCHAR name[MAX_PATH + 1];
  for (DWORD i = 0;; ++i) {
    DWORD gotName = 0, gotData = 0, type = 0;
    const DWORD status =
        EnumPrinterDataW(printer_, i, name, sizeof name, &gotName, &type, nullptr, 0, &gotData);
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) break;
    name[MAX_PATH] = 0;
    now.emplace_back(name);
  }
  for (const std::u16string& current : now)
    if (std::none_of(values_.begin(), values_.end(), [&](const Value& v) { return v.name == current; }))
      DropAnswer(DeletePrinterDataExW(printer_, kDriverDataKey, current.c_str()), kPutBackDrop);
  for (Value& value : values_) {
    std::vector<BYTE> current(value.bytes.size() + 1);
    DWORD type = 0, needed = 0;
    const DWORD status = GetPrinterDataExW(printer_, kDriverDataKey, value.name.c_str(), &type, current.data(),
                                           static_cast<DWORD>(current.size()), &needed);
    const bool same = status == ERROR_SUCCESS && type == value.type && needed == value.bytes.size() &&
                      std::equal(value.bytes.begin(), value.bytes.end(), current.begin());
    if (!same)
      DropAnswer(SetPrinterDataExW(printer_, kDriverDataKey, value.name.c_str(), value.type, value.bytes.data(),
                        static_cast<DWORD>(value.bytes.size())), kPutBackDrop);
  }
  // The settings roots: what is new goes, the folders and files that were there come back.
  for (const Root& root : roots_) {
    if (!root.existed) {
      RemoveTree(root.folder, 0);
      continue;
    }
    PutBackFolder(root.folder, 0);
  }
  for (const std::u16string& absent : absent_) DropAnswer(DeleteFileW(absent.c_str()), kPutBackDrop);
  for (const std::u16string& folder : folders_) DropAnswer(CreateDirectoryW(folder.c_str(), nullptr), kPutBackDrop);
  for (const File& file : files_) DropAnswer(PutFileBytesBack(file.path.c_str(), file.bytes), kPutBackDrop);
  PutBackJobItems();
}
