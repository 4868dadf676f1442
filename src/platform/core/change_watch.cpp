// Events and change notifications: the signal of a notification is the distance between
// the marks it holds and the stores' current counters, so asking costs atomic loads.
#include "core/change_watch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/disk_watch.h"
#include "core/handles.h"
#include "win/errors.h"
#include "win/notify.h"
#include "win/sync.h"

namespace plat::changes {
namespace {

// A wait for a change that only the counters show looks again this often.
constexpr auto kPollInterval = std::chrono::milliseconds(5);

struct Watch {
  Store store;
  Mark since;
  bool Fired() const { return Current(store) != since; }
};

// Waits until ready() holds or the time is over: WAIT_OBJECT_0 or WAIT_TIMEOUT. ready runs
// with the lock held; a wake-up through cv or the poll interval asks again.
template <class Ready>
DWORD WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, DWORD ms, Ready ready) {
  if (ready()) return WAIT_OBJECT_0;
  if (ms == 0) return WAIT_TIMEOUT;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    auto until = std::chrono::steady_clock::now() + kPollInterval;
    if (ms != INFINITE && until > deadline) until = deadline;
    cv.wait_until(lock, until);
    if (ready()) return WAIT_OBJECT_0;
    if (ms != INFINITE && std::chrono::steady_clock::now() >= deadline) return WAIT_TIMEOUT;
  }
}

class EventObject final : public KernelObject, public Waitable {
 public:
  plat::Waitable* AsWaitable() override { return this; }
  EventObject(bool manualReset, bool initial) : manual_(manualReset), set_(initial) { Publish(); }
  ObjectKind Kind() const override { return ObjectKind::Event; }

  DWORD Wait(DWORD ms) override {
    // A manual-reset event that is not set and none of whose requests came answers a look
    // without time from what was published, without the lock.
    if (ms == 0 && LookQuiet()) return WAIT_TIMEOUT;
    std::unique_lock<std::mutex> lock(lock_);
    const DWORD result = WaitUntil(lock, cv_, ms, [this] { return IsSetLocked(); });
    if (result == WAIT_OBJECT_0 && !manual_) {
      set_ = false;
      Publish();
    }
    return result;
  }
  // Its look takes its own lock and reads the counters only.
  bool Poll(DWORD* answer) override {
    *answer = Wait(0);
    return true;
  }
  void Set() {
    {
      std::lock_guard<std::mutex> g(lock_);
      set_ = true;
      Publish();
    }
    cv_.notify_all();
  }
  void Reset() {
    std::lock_guard<std::mutex> g(lock_);
    // A request whose change came already sets the event now, so none is lost.
    IsSetLocked();
    set_ = false;
    Publish();
  }
  void AddWatch(Store store, Mark since) {
    std::lock_guard<std::mutex> g(lock_);
    watches_.push_back({store, since});
    Publish();
  }

 private:
  // Ends the requests whose change came and sets the event for them.
  bool IsSetLocked() {
    bool changed = false;
    for (std::size_t i = 0; i < watches_.size();) {
      if (watches_[i].Fired()) {
        set_ = true;
        watches_.erase(watches_.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
      } else {
        ++i;
      }
    }
    if (changed) Publish();
    return set_;
  }

  // Copies the state for LookQuiet (the lock held); an odd sequence number tells a look that
  // it is being written.
  void Publish() {
    sequence_.fetch_add(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    published_.set.store(set_, std::memory_order_relaxed);
    const std::size_t n = watches_.size();
    if (n <= kPublishedWatches) {
      for (std::size_t i = 0; i < n; ++i) {
        published_.stores[i].store(static_cast<unsigned>(watches_[i].store), std::memory_order_relaxed);
        published_.roots[i].store(watches_[i].since.root, std::memory_order_relaxed);
        published_.counts[i].store(watches_[i].since.count, std::memory_order_relaxed);
      }
    }
    published_.count.store(n, std::memory_order_relaxed);
    sequence_.fetch_add(1, std::memory_order_release);
  }
  // True when the event is manual-reset, not set, and none of its requests came; false when
  // that cannot be told without the lock.
  bool LookQuiet() const {
    if (!manual_) return false;
    const std::uint64_t before = sequence_.load(std::memory_order_acquire);
    if (before & 1) return false;
    bool quiet = !published_.set.load(std::memory_order_relaxed);
    const std::size_t n = published_.count.load(std::memory_order_relaxed);
    if (n > kPublishedWatches) quiet = false;
    for (std::size_t i = 0; i < n && quiet; ++i) {
      const Mark since{published_.roots[i].load(std::memory_order_relaxed),
                       published_.counts[i].load(std::memory_order_relaxed)};
      quiet = Current(static_cast<Store>(published_.stores[i].load(std::memory_order_relaxed))) == since;
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    return quiet && sequence_.load(std::memory_order_relaxed) == before;
  }

  static constexpr std::size_t kPublishedWatches = 4;
  struct Published {
    std::atomic<bool> set{false};
    std::atomic<std::size_t> count{0};
    std::atomic<unsigned> stores[kPublishedWatches] = {};
    std::atomic<std::uint64_t> roots[kPublishedWatches] = {};
    std::atomic<std::uint64_t> counts[kPublishedWatches] = {};
  };

  std::mutex lock_;
  std::condition_variable cv_;
  const bool manual_;
  bool set_;
  std::vector<Watch> watches_;
  std::atomic<std::uint64_t> sequence_{0};
  Published published_;
};

class ChangeObject final : public KernelObject, public Waitable {
 public:
  plat::Waitable* AsWaitable() override { return this; }
  ChangeObject(WatchKind kind, std::initializer_list<Store> stores, DWORD filter, KernelReports reports)
      : kind_(kind), filter_(filter), reports_(reports) {
    for (Store s : stores) {
      if (count_ == kStoreCount) break;
      stores_[count_] = s;
      Keep(count_++, Current(s));
    }
    if (reports_ == KernelReports::Seen) seenSince_.store(disk::Seen(), std::memory_order_relaxed);
  }
  ObjectKind Kind() const override { return ObjectKind::Other; }
  WatchKind Watching() const { return kind_; }
  DWORD Filter() const { return filter_; }

  DWORD Wait(DWORD ms) override {
    // A look without waiting reads the marks without the lock while no reset is writing them.
    if (bool fired = false; Look(&fired)) {
      if (fired) return WAIT_OBJECT_0;
      if (ms == 0) return WAIT_TIMEOUT;
    }
    std::unique_lock<std::mutex> lock(lock_);
    return WaitUntil(lock, cv_, ms, [this] { return FiredLocked(); });
  }
  bool Poll(DWORD* answer) override {
    *answer = Wait(0);
    return true;
  }
  bool Reset() {
    std::lock_guard<std::mutex> g(lock_);
    const bool fired = FiredLocked();
    // An odd sequence number tells a look that the marks are being written.
    sequence_.fetch_add(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t i = 0; i < count_; ++i) Keep(i, Current(stores_[i]));
    if (reports_ == KernelReports::Seen) seenSince_.store(disk::Seen(), std::memory_order_relaxed);
    sequence_.fetch_add(1, std::memory_order_release);
    return fired;
  }

 private:
  void Keep(std::size_t i, Mark m) {
    since_[i].root.store(m.root, std::memory_order_relaxed);
    since_[i].count.store(m.count, std::memory_order_relaxed);
  }
  bool FiredAt(std::size_t i) const {
    const Mark since{since_[i].root.load(std::memory_order_relaxed), since_[i].count.load(std::memory_order_relaxed)};
    return Current(stores_[i]) != since;
  }
  bool ReportedSince() const {
    switch (reports_) {
      case KernelReports::None: return false;
      case KernelReports::Seen: return disk::Seen() != seenSince_.load(std::memory_order_relaxed);
      case KernelReports::Unwatchable: return true;
    }
    return true;
  }
  bool FiredLocked() const {
    for (std::size_t i = 0; i < count_; ++i)
      if (FiredAt(i)) return true;
    return ReportedSince();
  }
  // False when a reset was writing the marks meanwhile (the caller asks under the lock).
  bool Look(bool* fired) const {
    const std::uint64_t before = sequence_.load(std::memory_order_acquire);
    if (before & 1) return false;
    bool any = false;
    for (std::size_t i = 0; i < count_ && !any; ++i) any = FiredAt(i);
    if (!any) any = ReportedSince();
    std::atomic_thread_fence(std::memory_order_acquire);
    if (sequence_.load(std::memory_order_relaxed) != before) return false;
    *fired = any;
    return true;
  }

  struct KeptMark {
    std::atomic<std::uint64_t> root{0};
    std::atomic<std::uint64_t> count{0};
  };

  std::mutex lock_;  // orders the resets; a waiter with time looks under it
  std::condition_variable cv_;  // nothing notifies it: a waiter looks at the counters
  const WatchKind kind_;
  const DWORD filter_;
  const KernelReports reports_;
  std::atomic<std::uint64_t> seenSince_{0};  // disk::Seen() at the last reset
  Store stores_[kStoreCount] = {};
  KeptMark since_[kStoreCount];
  std::size_t count_ = 0;
  std::atomic<std::uint64_t> sequence_{0};
};

std::shared_ptr<ChangeObject> ChangeObjectOf(HANDLE h, WatchKind kind) {
  // Other objects share the kind: only a ChangeObject is one of ours.
  auto obj = std::dynamic_pointer_cast<ChangeObject>(LookupHandle(h));
  if (!obj || obj->Watching() != kind) return nullptr;
  return obj;
}

std::shared_ptr<EventObject> EventOf(HANDLE h) { return LookupHandleAs<EventObject>(h, ObjectKind::Event); }

}  // namespace

HANDLE NewChangeHandle(WatchKind kind, std::initializer_list<Store> stores, DWORD filter, KernelReports reports) {
  return InsertHandle(std::make_shared<ChangeObject>(kind, stores, filter, reports));
}

bool ResetChangeHandle(HANDLE h, WatchKind kind, bool* fired, DWORD* filter) {
  auto obj = ChangeObjectOf(h, kind);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const bool was = obj->Reset();
  if (fired) *fired = was;
  if (filter) *filter = obj->Filter();
  return true;
}

bool CloseChangeHandle(HANDLE h, WatchKind kind) {
  if (!ChangeObjectOf(h, kind) || !RemoveHandle(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

bool SetEventOnChange(HANDLE event, Store store, Mark since) {
  auto obj = EventOf(event);
  if (!obj) return false;
  obj->AddWatch(store, since);
  return true;
}

}  // namespace plat::changes

using namespace plat;
using namespace plat::changes;

extern "C" {

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName) {
  if (lpName && lpName[0]) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  try {
    HANDLE h = InsertHandle(std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE));
    SetLastError(ERROR_SUCCESS);
    return h;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL WINAPI SetEvent(HANDLE hEvent) {
  auto obj = EventOf(hEvent);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  obj->Set();
  return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
  auto obj = EventOf(hEvent);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  obj->Reset();
  return TRUE;
}

}  // extern "C"
