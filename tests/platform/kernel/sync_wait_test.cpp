#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "win/errors.h"
#include "win/kernel.h"
#include "win/notify.h"
#include "win/sync.h"

namespace {

// Three manual-reset events, set as each row says: the answer names the first set one in the
// array's order, or the timeout when none is set; a wait with time over unset events ends
// with the timeout.
TEST(WaitForMultipleObjects, AnswersTheFirstSignalledObjectInOrder) {
  struct Row {
    bool set[3];
    DWORD wait;
    DWORD answer;
  };
  const Row rows[] = {
      {{false, false, false}, 0, WAIT_TIMEOUT},      {{true, false, false}, 0, WAIT_OBJECT_0},
      {{false, false, true}, 0, WAIT_OBJECT_0 + 2},  {{false, true, true}, 0, WAIT_OBJECT_0 + 1},
      {{false, false, false}, 20, WAIT_TIMEOUT},     {{false, false, true}, INFINITE, WAIT_OBJECT_0 + 2},
  };
  for (const Row& row : rows) {
    HANDLE events[3];
    for (int i = 0; i < 3; ++i) events[i] = CreateEventW(nullptr, TRUE, row.set[i] ? TRUE : FALSE, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, row.wait), row.answer);
    // A manual-reset event stays set after the wait.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(events[i], 0), row.set[i] ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    for (HANDLE e : events) CloseHandle(e);
  }
}

// An auto-reset event is taken by the wait that it satisfies, and only that one.
TEST(WaitForMultipleObjects, TakesOnlyTheObjectItAnswers) {
  HANDLE events[2] = {CreateEventW(nullptr, FALSE, TRUE, nullptr), CreateEventW(nullptr, FALSE, TRUE, nullptr)};
  EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT);
  for (HANDLE e : events) CloseHandle(e);
}

TEST(WaitForMultipleObjects, AnEventSetByAnotherThreadEndsTheWait) {
  HANDLE events[2] = {CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(events[1]);
  });
  // A bound of minutes, which a busy machine keeps: the answer comes when the event is set.
  EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 5 * 60 * 1000), WAIT_OBJECT_0 + 1);
  setter.join();
  for (HANDLE e : events) CloseHandle(e);
}

TEST(WaitForMultipleObjects, RefusesBadArguments) {
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE withUnknown[2] = {event, reinterpret_cast<HANDLE>(0x777)};
  struct Row {
    DWORD count;
    const HANDLE* handles;
    BOOL all;
    DWORD error;
  };
  const Row rows[] = {
      {0, &event, FALSE, ERROR_INVALID_PARAMETER},
      {MAXIMUM_WAIT_OBJECTS + 1, &event, FALSE, ERROR_INVALID_PARAMETER},
      {1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
      {2, withUnknown, FALSE, ERROR_INVALID_HANDLE},
      {1, &event, TRUE, ERROR_NOT_SUPPORTED},
  };
  for (const Row& row : rows) {
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(row.count, row.handles, row.all, 0), WAIT_FAILED) << row.count;
    EXPECT_EQ(GetLastError(), row.error) << row.count;
  }
  CloseHandle(event);
}

}  // namespace
