// The one form of a call whose answer is dropped on purpose. Every function of the driver and
// the host that answers whether it did its work is declared [[nodiscard]], and the build turns
// a dropped answer into an error (-Werror=unused-result); a cast to void is not taken either
// (scripts/check_dropped.py refuses it). Where dropping is meant, the call is written
//     DropAnswer(CloseHandle(file), "the road failed already; the handle is only released");
// so that the drop shows, with why. Meant drops are steps whose failure changes nothing the
// person relies on: releasing a handle or a lock, a best-effort cleanup on a road that has
// already failed and says so, a put-back after a failure that is reported with its own error.
#pragma once

#include <cstddef>

template <class Answer, std::size_t N>
constexpr void DropAnswer(Answer&&, [[maybe_unused]] const char (&why)[N]) noexcept {
  static_assert(N > 8, "a dropped answer says why it is dropped");
}
