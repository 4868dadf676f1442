// A table keyed by a nonzero address-sized number (a handle or a block's address), held in
// one array with linear probing: a look-up is a multiplication and a few compares, and an
// entry costs no allocation of its own. The caller locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace plat {

template <class Value>
class AddressTable {
 public:
  std::size_t size() const { return count_; }

  Value* Find(std::uintptr_t key) {
    if (count_ == 0) return nullptr;
    for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.key == key) return &s.value;
      if (s.key == 0) return nullptr;
    }
  }

  // Room for `more` entries beyond those held, so that as many inserts after it ask for no
  // memory. Throws std::bad_alloc when the room cannot be had; the table is then unchanged.
  void Reserve(std::size_t more) {
    const std::size_t wanted = count_ + more;
    if (!slots_.empty() && wanted * 2 <= slots_.size()) return;
    std::size_t capacity = slots_.empty() ? 64 : slots_.size();
    while (wanted * 2 > capacity) capacity *= 2;
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    mask_ = capacity - 1;
    for (Slot& s : old)
      if (s.key != 0) Place(s.key, std::move(s.value));
  }

  // Adds an entry for a key not held. Throws std::bad_alloc (the table unchanged) when it
  // must grow and cannot.
  void Insert(std::uintptr_t key, Value value) {
    Reserve(1);
    Place(key, std::move(value));
    ++count_;
  }

  // Removes a key's entry and hands its value out; false when the key is not held.
  bool Erase(std::uintptr_t key, Value* out = nullptr) {
    if (count_ == 0) return false;
    std::size_t i = Home(key);
    for (;; i = (i + 1) & mask_) {
      if (slots_[i].key == key) break;
      if (slots_[i].key == 0) return false;
    }
    if (out) *out = std::move(slots_[i].value);
    // The entries after it in its run move back over the gap when their home allows.
    for (std::size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
      Slot& next = slots_[j];
      if (next.key == 0) break;
      const std::size_t home = Home(next.key);
      const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (stays) continue;
      slots_[i].key = next.key;
      slots_[i].value = std::move(next.value);
      i = j;
    }
    slots_[i].key = 0;
    slots_[i].value = Value();
    --count_;
    return true;
  }

 private:
  struct Slot {
    std::uintptr_t key = 0;
    Value value{};
  };

  std::size_t Home(std::uintptr_t key) const {
    return static_cast<std::size_t>(((key >> 2) * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
  }

  void Place(std::uintptr_t key, Value value) {
    std::size_t i = Home(key);
    while (slots_[i].key != 0) i = (i + 1) & mask_;
    slots_[i].key = key;
    slots_[i].value = std::move(value);
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

}  // namespace plat
