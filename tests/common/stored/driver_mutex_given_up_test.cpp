// A wait for the driver mutex that the host gives up (an interrupt that came while it changes
// a root) stops the work that waited: it never goes on without the mutex.
#include <gtest/gtest.h>

#include "base/export_guard.h"
#include "context/cache_lock.h"
#include "driver_mutex_owner.h"
#include "model/driver_locks.h"
#include "plat/mutex_waits.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

int g_pauses = 0;

// Hooks that give the wait up at its first pause, as the host does once such an interrupt
// came.
const plat::NamedMutexWaitHooks kGiveUp{
    [](const plat::NamedMutexWait&) -> void* { return nullptr; },
    [](void*, const plat::NamedMutexWait&) {
      ++g_pauses;
      return false;
    },
    [](void*) {},
};

// The work under the lock is not done, the export answers its failure with ERROR_CANCELLED
// (not as memory that ran out), and the owner keeps the mutex until it lets it go; a later
// lock takes it then.
TEST(DriverMutexGivenUp, TheWorkThatWaitedStopsAndItsExportAnswersCancelled) {
  kovatest::TempRoot root;
  InitDriverLocks();
  struct Deleted {
    ~Deleted() { DeleteDriverLocks(); }
  } deleted;
  kovatest::DriverMutexOwner owner(nullptr);
  ASSERT_TRUE(owner.Started());
  ASSERT_TRUE(owner.Owns());
  g_pauses = 0;
  plat::SetNamedMutexWaitHooks(&kGiveUp);
  bool ran = false;
  SetLastError(ERROR_SUCCESS);
  const BOOL answer = GuardExport<BOOL>(FALSE, [&] {
    const DriverMutexLock lock(nullptr);
    ran = true;
    return TRUE;
  });
  plat::SetNamedMutexWaitHooks(nullptr);
  EXPECT_EQ(answer, FALSE);
  EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
  EXPECT_FALSE(ran);
  EXPECT_EQ(g_pauses, 1);
  EXPECT_EQ(owner.Wait(), 0);  // it owned the mutex to the end, and let it go itself
  EXPECT_EQ(GuardExport<BOOL>(FALSE, [&] {
              const DriverMutexLock lock(nullptr);
              return TRUE;
            }),
            TRUE);
}

}  // namespace
