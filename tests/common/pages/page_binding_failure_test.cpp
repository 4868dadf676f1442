// A binding of a context's pages that fails part way is never taken for a whole one: the
// next binding does every step again, and the context ends as a binding that never failed
// leaves it. The failure comes from a module that runs out of memory when the binding's
// free sizes push their snapshot (event 26), after the controls were bound.
#include <new>

#include "context/extension_modules.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "page_engine_fixture.h"
#include "pages/library_start.h"

namespace kovatest {
namespace page_binding_failure_test {
namespace {

bool g_failNextPush = false;

std::int32_t FailingPushHook(DriverContext*, DWORD event, void*, void*) {
  if (event == MODEV_SNAPSHOT_PUSH && g_failNextPush) {
    g_failNextPush = false;
    throw std::bad_alloc();
  }
  return 0;
}

const ExtensionModule kFailingModule[] = {{0, nullptr, nullptr, nullptr, &FailingPushHook}};

const ExtensionModule* FailingModules(std::int32_t* count) {
  *count = 1;
  return kFailingModule;
}

class PageBindingFailure : public PageEngineTest {
 protected:
  void TearDown() override {
    ConnectDriverFloors();  // the built-in modules again
    PageEngineTest::TearDown();
  }
};

TEST_F(PageBindingFailure, ABindingThatFailedPartWayIsDoneAgainWhole) {
  SetModuleTableSource(&FailingModules);
  HANDLE printer = Install(u"Bind Printer");
  DriverContext* whole = Create(printer);
  ASSERT_NE(whole, nullptr);
  contexts_.push_back(whole);
  BindPageControls(whole, nullptr);
  ASSERT_EQ(whole->work->sheet.bound, 1);
  ASSERT_NE(whole->work->sheet.handCursor, nullptr);

  DriverContext* context = Create(Install(u"Bind Printer 2"));
  ASSERT_NE(context, nullptr);
  contexts_.push_back(context);
  g_failNextPush = true;
  EXPECT_THROW(BindPageControls(context, nullptr), std::bad_alloc);
  ASSERT_FALSE(g_failNextPush) << "the binding reached its free sizes";
  EXPECT_EQ(context->work->sheet.bound, 0) << "a binding that failed is not bound";
  BindPageControls(context, nullptr);
  // The steps after the free sizes ran: the cursors and brushes of the pages.
  EXPECT_EQ(context->work->sheet.bound, 1);
  EXPECT_NE(context->work->sheet.handCursor, nullptr);
  EXPECT_NE(context->work->sheet.pressedHandCursor, nullptr);
  EXPECT_NE(context->work->faceBrush, nullptr);
  EXPECT_NE(context->work->whiteBrush, nullptr);
}

}  // namespace
}  // namespace page_binding_failure_test
}  // namespace kovatest
