// A context whose building fails part way holds nothing afterwards: the failure leaves the
// building call, and what was made of the context is released with the handles it holds.
#include <gtest/gtest.h>

#include <new>

#include "context/context_create.h"
#include "context/extension_modules.h"
#include "context_fixture.h"
#include "model/module_event_ids.h"
#include "pages/library_start.h"
#include "plat/system.h"

namespace kovatest {
namespace context_create_test {
namespace {

bool g_failLoad = false;

std::int32_t FailingLoadHook(DriverContext*, DWORD event, void*, void*) {
  if (event == MODEV_LOAD && g_failLoad) {
    g_failLoad = false;
    throw std::bad_alloc();
  }
  return 0;
}

const ExtensionModule kFailingModule[] = {{0, nullptr, nullptr, nullptr, &FailingLoadHook}};

const ExtensionModule* FailingModules(std::int32_t* count) {
  *count = 1;
  return kFailingModule;
}

class ContextCreateTest : public ContextTest {
 protected:
  void TearDown() override {
    g_failLoad = false;
    ConnectDriverFloors();  // the built-in modules again
    ContextTest::TearDown();
  }
};

// The modules' set-up runs while the context's shell is built, after its buffers and
// records were made.
TEST_F(ContextCreateTest, AShellThatFailsWhileItsModulesAreSetUpHoldsNothing) {
  SetModuleTableSource(&FailingModules);
  HANDLE printer = Install(u"Shell Printer");
  DriverContext* sound = Create(printer);
  ASSERT_NE(sound, nullptr);
  ReleaseContext(sound, CTXR_DESTROY);
  const std::size_t handles = plat::OpenHandleCount();
  const std::size_t blocks = plat::GlobalBlockCount();
  g_failLoad = true;
  EXPECT_THROW(Create(printer), std::bad_alloc);
  EXPECT_FALSE(g_failLoad) << "the modules were set up";
  EXPECT_EQ(plat::OpenHandleCount(), handles) << "a handle of the shell is left open";
  EXPECT_EQ(plat::GlobalBlockCount(), blocks) << "memory of the shell is left behind";
}

}  // namespace
}  // namespace context_create_test
}  // namespace kovatest
