#include "base/folder_snapshot.h"

#include "base/file_ops.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

WCHAR FoldAscii(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

[[nodiscard]] bool PlainNameChar(WCHAR c) {
  return c >= 32 && c < 0x80 && c != u'<' && c != u'>' && c != u':' && c != u'"' && c != u'|' && c != u'?' &&
         c != u'*' && c != u'/';
}

// "X:\dir\...\name" with plain ASCII names: its folder (with the closing backslash) and name,
// case folded. Any other spelling is left to the file system.
[[nodiscard]] bool SplitPlain(const WCHAR* path, std::u16string& folder, std::u16string& name) {
  if (!path || !((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) ||
      path[1] != u':' || path[2] != u'\\')
    return false;
  std::u16string full(1, FoldAscii(path[0]));
  full += u":\\";
  std::size_t part = 3;  // where the current name begins in full
  for (DWORD i = 3;; ++i) {
    if (i >= MAX_PATH) return false;
    const WCHAR c = path[i];
    if (c == 0 || c == u'\\') {
      // A name is not empty and does not end in a dot or space (which also rules out "."
      // and ".."): the file system drops those ends, and a listing would not.
      if (full.size() == part || full.back() == u'.' || full.back() == u' ') return false;
      if (c == 0) break;
      full.push_back(u'\\');
      part = full.size();
      continue;
    }
    if (!PlainNameChar(c)) return false;
    full.push_back(FoldAscii(c));
  }
  folder = full.substr(0, part);
  name = full.substr(part);
  return true;
}

// A find handle closed when it goes, also when the listing ends with an exception.
class FindHandle {
 public:
  explicit FindHandle(HANDLE find) : find_(find) {}
  ~FindHandle() {
    if (find_ != INVALID_HANDLE_VALUE) FindClose(find_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  HANDLE Get() const { return find_; }

 private:
  HANDLE find_;
};

}  // namespace

bool FolderSnapshot::List(const std::u16string& folder, Folder& into) {
  into.listed = false;
  into.names.clear();
  const std::u16string pattern = folder + u"*";
  WIN32_FIND_DATAW data;
  const FindHandle find(FindFirstFileW(pattern.c_str(), &data));
  if (find.Get() == INVALID_HANDLE_VALUE) {
    // A missing folder holds nothing, as its files would be found absent; any other failure
    // leaves its names to the file system.
    const DWORD error = GetLastError();
    into.listed = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_NO_MORE_FILES;
    return into.listed;
  }
  do {
    std::u16string entry;
    for (DWORD i = 0; i < MAX_PATH && data.cFileName[i]; ++i) entry.push_back(FoldAscii(data.cFileName[i]));
    if (entry != u"." && entry != u"..") into.names.insert(std::move(entry));
  } while (FindNextFileW(find.Get(), &data));
  into.listed = GetLastError() == ERROR_NO_MORE_FILES;
  if (!into.listed) into.names.clear();
  return into.listed;
}

ReadAnswer FolderSnapshot::Look(const WCHAR* path) {
  if (!path) return ReadAnswer::kNotThere;
  std::u16string folder, name;
  if (onDisk_ || !SplitPlain(path, folder, name) || (!forgotten_.empty() && forgotten_.count(folder + name)))
    return LookAtFile(path, nullptr);
  auto found = folders_.find(folder);
  if (found == folders_.end()) {
    found = folders_.emplace(folder, Folder{}).first;
    // A listing that ends with an exception is left unlisted (its names are looked up on
    // disk) and the exception goes on to the caller: no answer is made up for it.
    if (!List(folder, found->second)) return LookAtFile(path, nullptr);
  }
  if (!found->second.listed) return LookAtFile(path, nullptr);
  return found->second.names.count(name) ? ReadAnswer::kValue : ReadAnswer::kNotThere;
}

void FolderSnapshot::Forget(const WCHAR* path) {
  if (!path) return;
  try {
    std::u16string folder, name;
    if (SplitPlain(path, folder, name)) {
      forgotten_.insert(folder + name);
    } else {
      folders_.clear();
    }
  } catch (...) {
    onDisk_ = true;
  }
}
