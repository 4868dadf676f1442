// What a look at the file system found, kept while the root's change counters it depends on
// stay where they stood when the look began. The counters are shared by every process of the
// root, so another process's change sends the next look-up to the disk again. The INI memo,
// the looks at paths, the paths found missing and the loader's found modules are each one
// of these.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "store_changes.h"

namespace plat::changes {

template <std::size_t N>
using Marks = std::array<Mark, N>;

template <class Value, std::size_t N>
class UnchangedMemo {
 public:
  // `stores`: the counters a change of which makes every kept value stale; `most`: past this
  // many values the memo starts afresh.
  UnchangedMemo(const std::array<Store, N>& stores, std::size_t most) : stores_(stores), most_(most) {
    marks_.fill(kNeverRead);
  }

  // Where the counters stand; take it before looking at the disk.
  Marks<N> Now() const {
    Marks<N> now;
    for (std::size_t i = 0; i < N; ++i) now[i] = Current(stores_[i]);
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

  // Keeps what a look that began at `before` found; ignored when something changed meanwhile.
  void Keep(const std::u16string& key, const Marks<N>& before, Value value) {
    std::lock_guard<std::mutex> g(lock_);
    if (marks_ != before) {
      // The kept values belong to other marks: start afresh under the look's marks only
      // when they are the current ones (nothing changed during the look).
      if (before != Now()) return;
      values_.clear();
      marks_ = before;
    }
    if (values_.size() >= most_) values_.clear();
    values_[key] = std::move(value);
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
