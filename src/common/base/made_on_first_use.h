// A block a driver library keeps while it is attached: made at its first use, behind a
// pointer, and freed by the library's detach, so that the library's storage is as it was
// loaded once it is detached (an unchanged library can then stay mapped). When two threads
// make it at once, the first one's block is kept and the other's goes.
#pragma once

#include <atomic>
#include <memory>

template <class T>
class MadeOnFirstUse {
 public:
  constexpr MadeOnFirstUse() = default;
  MadeOnFirstUse(const MadeOnFirstUse&) = delete;
  MadeOnFirstUse& operator=(const MadeOnFirstUse&) = delete;

  // The block, made by `make` (answering a std::unique_ptr<T>) when none is kept yet; what
  // `make` throws goes to the caller, and nothing is kept then.
  template <class Make>
  T& Get(Make make) {
    if (T* have = block_.load(std::memory_order_acquire)) return *have;
    std::unique_ptr<T> made = make();
    T* expected = nullptr;
    if (block_.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) return *made.release();
    return *expected;  // another thread made it first
  }
  // The block, made empty when none is kept yet (std::bad_alloc when it cannot be made).
  T& Get() {
    return Get([] { return std::make_unique<T>(); });
  }
  // The kept block taken away (null when none was made): the next use makes a new one.
  std::unique_ptr<T> Take() { return std::unique_ptr<T>(block_.exchange(nullptr, std::memory_order_acq_rel)); }

 private:
  std::atomic<T*> block_{nullptr};
};
