// What a look at the file system found, kept while the root's change counters it depends on
// stay where they stood when the look began and the kernel reported no change in the folders
// it was read from (disk_watch.h). The counters are shared by every process of the root, so
// another process's change through the platform sends the next look-up to the disk again;
// the kernel's reports add every other writer (a person's editor, a shell's copy). The INI
// memo, the looks at paths, the paths found missing and the loader's found modules are each
// one of these.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "disk_watch.h"
#include "store_changes.h"

namespace plat::changes {

// Where the counters stood and how many changes the kernel had reported to this process;
// and how many watches it had added, which only tells Keep the watches added after the look
// began (not compared: a watch added for another path changes nothing kept).
template <std::size_t N>
struct Marks {
  std::array<Mark, N> counters;
  std::uint64_t seen = 0;
  std::uint64_t watchesAdded = 0;
  bool operator==(const Marks& o) const { return counters == o.counters && seen == o.seen; }
};

// What became of a value offered to a memo: kept; not kept (something changed meanwhile, or
// its folders cannot be watched); or not kept because its folders were only now watched, so
// that the same look made again would be kept.
enum class Kept { Yes, No, LookAgain };

template <class Value, std::size_t N>
class UnchangedMemo {
 public:
  // `stores`: the counters a change of which makes every kept value stale; `most`: past this
  // many values the memo starts afresh.
  UnchangedMemo(const std::array<Store, N>& stores, std::size_t most) : stores_(stores), most_(most) {
    marks_.counters.fill(kNeverRead);
  }

  // Where the counters stand and what the kernel reported; take it before looking at the
  // disk. No system call while the kernel reported nothing (disk_watch.h).
  Marks<N> Now() const {
    Marks<N> now;
    for (std::size_t i = 0; i < N; ++i) now.counters[i] = Current(stores_[i]);
    now.seen = disk::Seen();
    now.watchesAdded = disk::Added();
    return now;
  }

  // The value kept for the key, when nothing changed since it was taken.
  bool Find(const std::u16string& key, Value& out) {
    const Marks<N> now = Now();
    std::lock_guard<std::mutex> g(lock_);
    if (marks_ != now) {
      values_.clear();
      marks_ = now;
      return false;
    }
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    out = it->second;
    ++answered_;
    return true;
  }

  // Keeps what a look that began at `before` found at `hostPath` (a file, or the folder a
  // file was looked for in); ignored when something changed meanwhile, or when the folders on
  // the way to the path were not all watched when the look began.
  Kept Keep(const std::u16string& key, const Marks<N>& before, Value value, const std::string& hostPath) {
    switch (disk::Watch(hostPath, before.watchesAdded)) {
      case disk::Watching::Watched: break;
      case disk::Watching::Added: return Kept::LookAgain;
      case disk::Watching::Unwatchable: return Kept::No;
    }
    std::lock_guard<std::mutex> g(lock_);
    if (marks_ != before) {
      // The kept values belong to other marks: start afresh under the look's marks only
      // when they are the current ones (nothing changed during the look).
      if (before != Now()) return Kept::No;
      values_.clear();
      marks_ = before;
    }
    if (values_.size() >= most_) values_.clear();
    values_[key] = std::move(value);
    return Kept::Yes;
  }

  // How many look-ups were answered from memory.
  std::size_t Answered() {
    std::lock_guard<std::mutex> g(lock_);
    return answered_;
  }

 private:
  const std::array<Store, N> stores_;
  const std::size_t most_;
  std::mutex lock_;
  Marks<N> marks_;
  std::unordered_map<std::u16string, Value> values_;
  std::size_t answered_ = 0;
};

}  // namespace plat::changes
