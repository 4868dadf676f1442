// A context of an installed printer with its own fields, pages, settings snapshot ring and
// extension modules, for the module tests; a test may give it a model of its own. The
// deliverable and the model are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/deliverable.h"
#include "base/memory.h"
#include "base/page_records.h"
#include "base/ui_string_completion.h"
#include "context/module_loading.h"
#include "context/snapshot_release.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "model/model_image_build.h"
#include "model/module_dispatch.h"
#include "model/rule_eval.h"
#include "model_test_util.h"
#include "paths_fixture.h"
#include "stored/snapshot_ring.h"
#include "stored/ui_strings.h"
#include "win/loader.h"
#include "win/window.h"

namespace kovatest {

class ModulesTest : public PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    SetDeliverable(Deliverable::Interface);
    printer_ = Install(u"P1");
    ctx_ = Context(printer_);
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    // The three slots of the ring, laid out like the settings buffer, so that module code
    // that pushes and pops works on real snapshots.
    for (int i = 0; i < 3; ++i) {
      ring_[i].assign(FieldContext::kBufferSize, 0);
      WriteAreaOffsets(ring_[i].data());
      ctx_->work->snapshots[i] = ring_[i].data();
    }
    ASSERT_TRUE(CopyBuiltInPageTable(ctx_->pages));
    LoadExtensionModules(ctx_);
  }
  void TearDown() override {
    // The pages shown in the frame lose their windows before it goes.
    for (int p = 0; frame_ && p < ctx_->pages.count; ++p) {
      PageRecord& page = ctx_->pages.records[p];
      if (page.window != frame_) continue;
      for (int i = 0; i < page.controlCount; ++i) page.controls[i].window = nullptr;
      page.window = nullptr;
    }
    if (frame_) DestroyWindow(frame_);
    frame_ = nullptr;
    if (ownUi_) FreeResourceModules(ctx_);
    ownUi_ = false;
    if (model_) {
      ctx_->model = savedModel_;
      FreeMem(model_);
      model_ = nullptr;
    }
    if (ownStack_) DestroyEvalStack(ctx_);
    ownStack_ = false;
    FreeExtraSnapshots(ctx_);
    FreeExtensionModules(ctx_);
    FreePageTable(ctx_->pages);
    SetDeliverable(Deliverable::Interface);
    PathsTest::TearDown();
  }

  void Set(WORD id, DWORD value) { WriteFieldRawById(ctx_, id, value); }
  DWORD Get(WORD id) { return ReadFieldRawById(ctx_, id); }
  // The value the saved settings copy (the lock defaults) holds for a field.
  void SetSaved(WORD id, DWORD value) {
    BYTE* live = ctx_->settings;
    ctx_->settings = fc_.locked();
    WriteFieldRawById(ctx_, id, value);
    ctx_->settings = live;
  }
  ControlRecord* Control(WORD page, WORD id) {
    PageRecord* p = FindPageById(ctx_, page);
    return p ? FindControlById(ctx_, p, id) : nullptr;
  }

  // The context's model replaced by one made of a model text, with a stack to evaluate its
  // rules on.
  void UseModel(const std::string& text) {
    ParsePtr parse = ParseText(text);
    ASSERT_NE(parse, nullptr);
    ModelImage* image = CopyModelImage(parse.release());
    ASSERT_NE(image, nullptr);
    if (model_) FreeMem(model_);
    else savedModel_ = ctx_->model;
    model_ = image;
    ctx_->model = model_;
    if (!ctx_->work->evalStack) {
      ASSERT_EQ(CreateEvalStack(ctx_), 0);
      ownStack_ = true;
    }
  }

  // The UI resource module of the test's pages (the fixture script with more text after it)
  // and a frame window that the pages opened with Open show in.
  void UsePageFrame(const std::string& moreScript = "", const char16_t* title = u"Page") {
    root_.WriteFile(u"C:\\drv\\KOVAUIus.rc", FixtureText(kPrinterUiScript) + moreScript);
    WritePrinterUiCursors(root_, u"C:\\drv\\");
    if (!ctx_->uiModule) ctx_->uiModule = LoadLibraryW(u"C:\\drv\\KOVAUIus.DLL");
    ownUi_ = true;
    ASSERT_NE(ctx_->uiModule, nullptr) << GetLastError();
    MakeFrame(title);
  }
  // The frame window alone, for pages whose tests need no resource module.
  void MakeFrame(const char16_t* title = u"Page") {
    frame_ = CreateWindowExW(0, u"#32770", title, WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame_, nullptr);
  }
  // The page, shown in the frame.
  PageRecord* Open(WORD id) {
    PageRecord* page = FindPageById(ctx_, id);
    if (page) page->window = frame_;
    return page;
  }

  HANDLE printer_ = nullptr;
  DriverContext* ctx_ = nullptr;
  std::vector<BYTE> ring_[3];
  HWND frame_ = nullptr;
  bool ownUi_ = false;
  ModelImage* model_ = nullptr;
  const ModelImage* savedModel_ = nullptr;
  bool ownStack_ = false;
};

}  // namespace kovatest
