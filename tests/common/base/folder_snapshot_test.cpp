// A folder listed once answers for its names as a look at each name on disk answers, in
// any spelling; what the step itself wrote is looked up again.
#include <gtest/gtest.h>

#include <string>

#include "allocation_faults.h"
#include "base/file_ops.h"
#include "base/folder_snapshot.h"
#include "plat/system.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"

namespace kovatest {
namespace {

TEST(FolderSnapshot, AnswersAsALookOnDiskInEverySpelling) {
  TempRoot root;
  root.WriteFile(u"C:\\pkg\\Shipped.KSR", "x");
  root.WriteFile(u"C:\\pkg\\sub\\inner.ksq", "x");
  root.WriteFile(u"C:\\pkg\\caf\u00e9.ksr", "x");
  root.WriteFile(u"C:\\empty\\.keep", "");
  const char16_t* paths[] = {
      u"C:\\pkg\\Shipped.KSR",     u"c:\\PKG\\shipped.ksr",  u"C:\\pkg\\shipped.ksr.",   u"C:\\pkg\\shipped.ksr ",
      u"C:\\pkg\\.\\shipped.ksr",  u"C:\\pkg\\sub\\..\\shipped.ksr", u"C:\\pkg\\\\shipped.ksr", u"C:/pkg/shipped.ksr",
      u"C:\\pkg\\shipped",         u"C:\\pkg\\shipped.ksr\\x", u"C:\\pkg\\missing.ksr",    u"C:\\pkg\\sub",
      u"C:\\pkg\\SUB\\Inner.KSQ",  u"C:\\pkg\\sub\\missing",  u"C:\\pkg\\CAF\u00c9.ksr",  u"C:\\pkg\\caf\u00e9.ksr",
      u"C:\\nofolder\\shipped.ksr", u"C:\\empty\\.KEEP",      u"C:\\empty\\other",        u"C:\\pkg\\",
      u"C:\\pkg",                  u"C:\\pkg\\shi?ped.ksr",   u"\\pkg\\shipped.ksr",      u"pkg\\shipped.ksr",
      u"C:shipped.ksr",            u"",
  };
  FolderSnapshot snapshot;
  for (const char16_t* path : paths) {
    SCOPED_TRACE(U8(path));
    EXPECT_EQ(snapshot.Look(path), LookAtFile(path, nullptr));
  }
  EXPECT_EQ(snapshot.Look(nullptr), ReadAnswer::kNotThere);
}

TEST(FolderSnapshot, KeepsItsListingUntilTheStepForgetsAPath) {
  TempRoot root;
  root.WriteFile(u"C:\\pkg\\kept.ksr", "x");
  root.WriteFile(u"C:\\pkg\\deleted.ksr", "x");
  FolderSnapshot snapshot;
  ASSERT_EQ(snapshot.Look(u"C:\\pkg\\made.ksr"), ReadAnswer::kNotThere);
  ASSERT_EQ(snapshot.Look(u"C:\\pkg\\deleted.ksr"), ReadAnswer::kValue);
  root.WriteFile(u"C:\\pkg\\made.ksr", "x");
  ASSERT_TRUE(DeleteFileW(u"C:\\pkg\\deleted.ksr"));

  // The listing is what the folder held when it was taken.
  EXPECT_EQ(snapshot.Look(u"C:\\pkg\\made.ksr"), ReadAnswer::kNotThere);
  EXPECT_EQ(snapshot.Look(u"C:\\pkg\\deleted.ksr"), ReadAnswer::kValue);
  // What the step says it touched is looked up, in whatever case it names it.
  snapshot.Forget(u"c:\\PKG\\Made.ksr");
  snapshot.Forget(u"C:\\pkg\\deleted.ksr");
  EXPECT_EQ(snapshot.Look(u"C:\\pkg\\made.ksr"), ReadAnswer::kValue);
  EXPECT_EQ(snapshot.Look(u"C:\\pkg\\deleted.ksr"), ReadAnswer::kNotThere);
  EXPECT_EQ(snapshot.Look(u"C:\\pkg\\kept.ksr"), ReadAnswer::kValue);

  // A path it cannot place drops the listings: they are taken again.
  root.WriteFile(u"C:\\pkg\\later.ksr", "x");
  EXPECT_EQ(snapshot.Look(u"C:\\pkg\\later.ksr"), ReadAnswer::kNotThere);
  snapshot.Forget(u"C:\\pkg\\sub\\..\\other.ksr");
  EXPECT_EQ(snapshot.Look(u"C:\\pkg\\later.ksr"), ReadAnswer::kValue);
}


// A listing whose k-th allocation fails, for every k of a first look: the look answers as
// the disk does or passes the failure on (never an answer made up for it), and the folder's
// find handle is closed either way.
TEST(FolderSnapshot, AListingThatFailsClosesItsHandleAndPassesTheFailureOn) {
  TempRoot root;
  for (char c = 'a'; c <= 'h'; ++c) root.WriteFile(u"C:\\pkg\\file" + std::u16string(1, static_cast<char16_t>(c)) + u".ksr", "x");
  long total = 0;
  {
    FolderSnapshot snapshot;
    FailAllocation count(0);
    ASSERT_EQ(snapshot.Look(u"C:\\pkg\\filea.ksr"), ReadAnswer::kValue);
    total = count.Counted();
  }
  ASSERT_GT(total, 0);
  const std::size_t handles = plat::OpenHandleCount();
  int passedOn = 0;
  for (long k = 1; k <= total; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
    FolderSnapshot snapshot;
    const int answer = CallWithAllocationFailing(
        k, [&] { return static_cast<int>(snapshot.Look(u"C:\\pkg\\fileh.ksr")); }, -1);
    if (answer == -1) ++passedOn;
    else
      EXPECT_EQ(answer, static_cast<int>(ReadAnswer::kValue));
    EXPECT_EQ(plat::OpenHandleCount(), handles) << "the find handle is left open";
    // A later look of the same snapshot answers as the disk does.
    EXPECT_EQ(snapshot.Look(u"C:\\pkg\\fileb.ksr"), ReadAnswer::kValue);
    EXPECT_EQ(snapshot.Look(u"C:\\pkg\\missing.ksr"), ReadAnswer::kNotThere);
  }
  EXPECT_GT(passedOn, 0);
}

// A look on disk (a path the step touched) with each allocation of the platform's failing in
// turn: it answers as the disk does, or fails with the system's error; a file that is there
// is never answered not there, nor a missing one there.
TEST(FolderSnapshot, ALookOnDiskThatFailsIsAFailure) {
  TempRoot root;
  root.WriteFile(u"C:\\pkg\\kept.ksr", "x");
  for (const char16_t* path : {u"C:\\pkg\\kept.ksr", u"C:\\pkg\\missing.ksr"}) {
    SCOPED_TRACE(U8(path));
    const ReadAnswer sound = LookAtFile(path, nullptr);
    long total = 0;
    {
      FolderSnapshot snapshot;
      snapshot.Forget(path);
      FailPlatformAllocation count(0);
      ASSERT_EQ(snapshot.Look(path), sound);
      total = count.Counted();
    }
    ASSERT_GT(total, 0);
    int failed = 0;
    for (long k = 1; k <= total; ++k) {
      SCOPED_TRACE("platform allocation " + std::to_string(k) + " of " + std::to_string(total));
      FolderSnapshot snapshot;
      snapshot.Forget(path);
      ReadAnswer answer;
      SetLastError(ERROR_SUCCESS);
      {
        FailPlatformAllocation failing(k);
        answer = snapshot.Look(path);
      }
      if (answer == ReadAnswer::kFailed) {
        ++failed;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
      } else {
        EXPECT_EQ(answer, sound);
      }
    }
    EXPECT_GT(failed, 0);
  }
}

}  // namespace
}  // namespace kovatest
