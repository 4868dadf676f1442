// Loading model images: the process list and its keys, the cache file beside the data file
// and each rule that decides whether it is used, replaced or deleted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/memory.h"
#include "context_fixture.h"
#include "model/model_cache_file.h"
#include "model/model_image.h"
#include "model/model_image_build.h"
#include "model/model_load.h"
#include "model/option_lookup.h"
#include "plat/system.h"

namespace {

namespace fs = std::filesystem;
using kovatest::ContextTest;
using kovatest::PrinterSpec;

constexpr const char* kModel902 =
    "*FileVersion: 9.02\r\n*UIResDLLName: \"KOVAUIUS.DLL\"\r\n"
    "*OpenUI *KPD_RADIOLIST_1: PickOne\r\n*KPD_RADIOLIST_1 KDMORIENTATION_1: \"portrait\"\r\n*CloseUI\r\n";
constexpr const char* kModel902b =
    "*FileVersion: 9.02\r\n*OpenUI *KPD_IDC_FUNCSELECTSTAPLE: Boolean\r\n*CloseUI\r\n"
    "*OpenUI *KPD_RADIOLIST_1: PickOne\r\n*KPD_RADIOLIST_1 KDMORIENTATION_2: \"landscape\"\r\n*CloseUI\r\n";
constexpr const char* kModel901 =
    "*FileVersion: 9.01\r\n*OpenUI *KPD_RADIOLIST_1: PickOne\r\n*KPD_RADIOLIST_1 KDMORIENTATION_1: \"p\"\r\n*CloseUI\r\n";

std::string ImageString(const ModelImage* image) {
  return image ? std::string(reinterpret_cast<const char*>(ImageBytes(image)), ImageSize(image)) : std::string();
}

class ModelLoad : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    FreeLoadedModelImages();
  }
  void TearDown() override {
    ContextTest::TearDown();
    FreeLoadedModelImages();
  }

  // A printer of a driver of its own whose data file is at path with the given text.
  HANDLE Printer(const std::u16string& name, const std::u16string& path, const std::string* text) {
    if (text) root_.WriteFile(path, *text);
    PrinterSpec spec = PrinterSpec::OwnDriver(u"Driver " + name, path);
    spec.helpFile.clear();
    return InstallPrinter(name, std::move(spec));
  }
  HANDLE Printer(const std::u16string& name, const std::u16string& path, const std::string& text) {
    return Printer(name, path, &text);
  }

  static const ModelImage* Load(HANDLE printer) {
    DriverContext context{};
    context.hPrinter = printer;
    return LoadModelImage(&context);
  }

  bool Exists(const std::u16string& path) const { return fs::exists(root_.HostPath(path)); }
  std::string Read(const std::u16string& path) const { return Exists(path) ? root_.ReadFile(path) : std::string(); }
  // Moves a file's last-write time by some seconds.
  void Age(const std::u16string& path, int seconds) const {
    const fs::path p = root_.HostPath(path);
    fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(seconds));
  }

  static constexpr const char16_t* kData = u"C:\\drv\\KOVA.KPD";
  static constexpr const char16_t* kCache = u"C:\\drv\\KOVA.BCS";
};

TEST_F(ModelLoad, FirstLoadWritesTheCacheByteForByteAndItReadsBackTheSame) {
  HANDLE printer = Printer(u"P", kData, kModel902);
  const ModelImage* image = Load(printer);
  ASSERT_NE(image, nullptr);
  const std::string bytes = ImageString(image);
  EXPECT_EQ(Read(kCache), bytes);
  DWORD size = 0;
  BYTE* copy = ReadModelCacheFile(kData, &size);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(size, bytes.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy), size), bytes);
  ModelImage* again = AdoptModelImageCopy(copy, size);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ImageString(again), bytes);
  EXPECT_EQ(std::u16string(ImageUIResDLLName(again)), u"KOVAUIUS.DLL");
  FreeMem(again);
  // Found in the list the second time, while its file is as it was read.
  EXPECT_EQ(Load(printer), image);
}

// The reader's block has the room for the finished image, which is made in it; a copy
// without that room is finished in a new block. Either way the image is the same.
TEST_F(ModelLoad, ACacheCopyIsFinishedInItsOwnBlockWhenItHasTheRoom) {
  HANDLE printer = Printer(u"P", kData, kModel902);
  const std::string bytes = ImageString(Load(printer));
  ASSERT_FALSE(bytes.empty());
  const DWORD size = static_cast<DWORD>(bytes.size());
  const DWORD room = FinishedModelImageSize(reinterpret_cast<const BYTE*>(bytes.data()), size);
  // The image rounded up to 8, "KOVAUIUS.DLL" and its NUL, and the NUL of the name it lacks.
  EXPECT_EQ(room, ((size + 7) & ~7u) + 13 * 2 + 2);
  DWORD readSize = 0;
  BYTE* read = ReadModelCacheFile(kData, &readSize);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(readSize, size);
  struct Row {
    const char* what;
    BYTE* copy;
    bool inPlace;
  };
  auto copyIn = [&](DWORD blockSize) {
    auto* block = static_cast<BYTE*>(AllocMem(blockSize));
    if (block) std::memcpy(block, bytes.data(), size);
    return block;
  };
  const Row rows[] = {
      {"the reader's block", read, true},
      {"a block of the room", copyIn(room), true},
      {"a block one byte short", copyIn(room - 1), false},
      {"a block of the bytes alone", copyIn(size), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NE(row.copy, nullptr);
    const void* block = row.copy;
    ModelImage* image = AdoptModelImageCopy(row.copy, size);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(static_cast<const void*>(image) == block, row.inPlace);
    EXPECT_EQ(ImageString(image), bytes);
    EXPECT_EQ(std::u16string(ImageUIResDLLName(image)), u"KOVAUIUS.DLL");
    EXPECT_EQ(ImageExcDepDLLName(image), nullptr);
    FreeMem(image);
  }
}

TEST_F(ModelLoad, AnotherProcessTakesTheCacheInsteadOfParsing) {
  HANDLE printer = Printer(u"P", kData, kModel902);
  const std::string first = ImageString(Load(printer));
  // What the cache holds is what another process takes: here the image of another model,
  // put in with the cache's time kept.
  const std::string other = ImageString(Load(Printer(u"Q", u"C:\\drv\\OTHER.KPD", kModel902b)));
  ASSERT_NE(other, first);
  const fs::path cache = root_.HostPath(kCache);
  const auto compiled = fs::last_write_time(cache);
  std::ofstream(cache, std::ios::binary | std::ios::trunc) << other;
  fs::last_write_time(cache, compiled);
  FreeLoadedModelImages();  // as a new process would start
  EXPECT_EQ(ImageString(Load(printer)), other);
  // The data file written again: parsed again and the cache replaced.
  FreeLoadedModelImages();
  root_.WriteFile(kData, kModel902b);
  const std::string second = ImageString(Load(printer));
  EXPECT_NE(second, first);
  EXPECT_EQ(second, other);
  EXPECT_EQ(Read(kCache), second);
}

// The data file written over and then given back an older time, as a restore that keeps
// file times does: no process takes the cache compiled from what it held before.
TEST_F(ModelLoad, ADataFileGivenBackAnOlderTimeIsNotServedFromTheCache) {
  std::string sameSize = kModel902;
  sameSize.replace(sameSize.find("portrait"), 8, "PORTRAIT");
  struct Case {
    const char* what;
    std::string text;
    int secondsBack;  // the time given back, against the time the cache was compiled from
  };
  const Case cases[] = {
      {"another size, the very time it had", kModel902b, 0},
      {"the same size, an older time", sameSize, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeLoadedModelImages();
    fs::remove(root_.HostPath(kCache));
    HANDLE printer = Printer(u"P", kData, kModel902);
    const fs::path data = root_.HostPath(kData);
    const auto compiled = fs::last_write_time(data);
    const std::string old = ImageString(Load(printer));
    ASSERT_FALSE(Read(kCache).empty());
    {
      std::ofstream out(data, std::ios::binary | std::ios::in | std::ios::out);
      out.seekp(0);
      out << c.text;
    }
    fs::resize_file(data, c.text.size());
    fs::last_write_time(data, compiled - std::chrono::seconds(c.secondsBack));
    FreeLoadedModelImages();  // as a fresh process starts
    ModelImage* parsed = BuildModelImage(nullptr, kData, false);
    ASSERT_NE(parsed, nullptr);
    const std::string fresh = ImageString(parsed);
    FreeMem(parsed);
    ASSERT_NE(fresh, old);
    EXPECT_TRUE(ImageString(Load(printer)) == fresh);
  }
}

// The data file has a second name in a folder outside the root (as an installer's hard link)
// and is written in place through it: the running process serves the model as it is now,
// and a cached context of the model it held before is not taken again.
TEST_F(ModelLoad, ADataFileWrittenThroughItsNameInAnotherFolderIsReadAgain) {
  plat::SetTestTickCount(1000);  // no time passes: only the change decides
  HANDLE printer = Printer(u"P", kData, kModel902);
  const std::string elsewhere = plat::SystemRoot() + "/elsewhere";
  fs::create_directories(elsewhere);
  ASSERT_EQ(::link(root_.HostPath(kData).c_str(), (elsewhere + "/KOVA.KPD").c_str()), 0);
  DriverContext* first = Create(printer, CTXK_INTERFACE, CTXF_ALLOW_CACHED);
  ASSERT_NE(first, nullptr);
  const ModelImage* before = first->model;
  Tag(first, 0x95);
  ReleaseContext(first, CTXR_CACHE);
  DriverContext* again = Create(printer, CTXK_INTERFACE, CTXF_ALLOW_CACHED);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(TagOf(again), 0x95u);  // warm: the cached context serves
  ReleaseContext(again, CTXR_CACHE);
  ASSERT_EQ(Load(printer), before);
  {
    // Plain system calls, as a program that knows nothing of the platform makes them.
    std::ofstream out(elsewhere + "/KOVA.KPD", std::ios::binary | std::ios::trunc);
    out << kModel902b;
  }
  DriverContext* next = Create(printer, CTXK_INTERFACE, CTXF_ALLOW_CACHED);
  ASSERT_NE(next, nullptr);
  EXPECT_NE(TagOf(next), 0x95u);
  EXPECT_NE(next->model, before);
  ModelImage* parsed = BuildModelImage(nullptr, kData, false);
  ASSERT_NE(parsed, nullptr);
  EXPECT_TRUE(ImageString(next->model) == ImageString(parsed));
  FreeMem(parsed);
  ReleaseContext(next, CTXR_DESTROY);
  fs::remove_all(elsewhere);
}

// The data file changes again and again under a process that keeps making contexts: the
// images of its earlier states go once no context carries them, so the list stays short.
TEST_F(ModelLoad, ImagesOfEarlierStatesGoOnceNoContextCarriesThem) {
  plat::SetTestTickCount(1000);
  HANDLE printer = Printer(u"P", kData, kModel902);
  DriverContext* held = Create(printer);  // carries the first image through every change
  ASSERT_NE(held, nullptr);
  const std::string firstBytes = ImageString(held->model);
  std::size_t most = 0;
  for (int i = 0; i < 40; ++i) {
    root_.WriteFile(kData, i % 2 ? kModel902 : kModel902b);
    DriverContext* context = Create(printer, CTXK_INTERFACE, CTXF_ALLOW_CACHED);
    ASSERT_NE(context, nullptr);
    ReleaseContext(context, CTXR_CACHE);
    most = std::max<std::size_t>(most, GetModelImageList()->count);
  }
  // The held context's image, and those of the two cached contexts.
  EXPECT_LE(most, 3u);
  EXPECT_TRUE(ImageString(held->model) == firstBytes);  // whole for the context that carries it
  ReleaseContext(held, CTXR_DESTROY);
  EvictContextCache(1);
  EXPECT_EQ(GetModelImageList()->count, 1u);  // the file's image as it is now
  EXPECT_NE(FindLoadedModelImage(kData), nullptr);
}

TEST_F(ModelLoad, EveryUnusableCacheIsRebuiltAndReplaced) {
  struct Case {
    const char* what;
    int age;  // seconds the cache is moved against the data file
    std::function<void(std::string&)> spoil;
  };
  auto keep = [](std::string&) {};
  const Case cases[] = {
      {"older than the data file", -30, keep},
      {"one byte longer", 30, [](std::string& b) { b += "x"; }},
      {"cut short", 30, [](std::string& b) { b.resize(8000); }},
      {"the header alone", 30, [](std::string& b) { b.resize(7996); }},
      {"of another FileVersion", 30, [](std::string& b) { b[6] = '1'; }},  // "9.01"
      {"an offset outside the block", 30,
       [](std::string& b) { StoreU32(reinterpret_cast<BYTE*>(b.data()) + kHdrSlots, static_cast<DWORD>(b.size()) + 100); }},
      {"a bad tagged reference", 30,
       [](std::string& b) { StoreU32(reinterpret_cast<BYTE*>(b.data()) + kHdrCommandGroups, 3); }},
  };
  HANDLE printer = Printer(u"P", kData, kModel902);
  const std::string good = ImageString(Load(printer));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeLoadedModelImages();
    std::string bytes = good;
    c.spoil(bytes);
    root_.WriteFile(kCache, bytes);
    Age(kCache, c.age);
    const ModelImage* image = Load(printer);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(ImageString(image), good);
    EXPECT_EQ(Read(kCache), good);
  }
}

TEST_F(ModelLoad, DataFileOfAnotherVersionIsParsedEveryTimeAndItsCacheDeleted) {
  HANDLE printer = Printer(u"P", kData, kModel901);
  const ModelImage* image = Load(printer);
  ASSERT_NE(image, nullptr);
  EXPECT_FALSE(Exists(kCache));
  // A cache of the same version beside it (written by someone else) is deleted at the next
  // first load, and none is written.
  const std::string stale = ImageString(image);
  FreeLoadedModelImages();
  root_.WriteFile(kCache, stale);
  Age(kCache, 30);
  ASSERT_NE(Load(printer), nullptr);
  EXPECT_FALSE(Exists(kCache));
}

TEST_F(ModelLoad, DescriptionWithoutFileVersionNeverUsesOrWritesACache) {
  HANDLE printer = Printer(u"P", kData, std::string("*OpenUI *KPD_RADIOLIST_1: PickOne\r\n*CloseUI\r\n"));
  ASSERT_NE(Load(printer), nullptr);
  EXPECT_FALSE(Exists(kCache));
}

TEST_F(ModelLoad, MissingDataFileGivesNoImageAndNoContext) {
  // A good cache file beside a data file that is gone is not used either.
  const std::string cache = ImageString(Load(Printer(u"Q", kData, kModel902)));
  FreeLoadedModelImages();
  root_.WriteFile(u"C:\\drv\\NOWHERE.BCS", cache);
  HANDLE printer = Printer(u"P", u"C:\\drv\\NOWHERE.KPD", nullptr);
  DWORD size = 0;
  EXPECT_EQ(ReadModelCacheFile(u"C:\\drv\\NOWHERE.KPD", &size), nullptr);
  EXPECT_EQ(Load(printer), nullptr);
  EXPECT_EQ(GetModelImageList()->count, 0u);
  EXPECT_EQ(Create(printer), nullptr);
}

TEST_F(ModelLoad, PathsWithTheSameKeyShareOneImage) {
  const ModelImage* a = Load(Printer(u"A", kData, kModel902));
  const ModelImage* b = Load(Printer(u"B", u"C:\\other\\drv\\KOVA.XYZ", kModel902b));
  const ModelImage* c = Load(Printer(u"C", u"C:\\drv\\KOVB.KPD", kModel902b));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);  // the 8 characters before the last 4 are "drv\KOVA"
  EXPECT_NE(a, c);
  EXPECT_EQ(GetModelImageList()->count, 2u);
  // Keys compare as raw bytes: case matters.
  const ModelImage* d = Load(Printer(u"D", u"C:\\DRV\\KOVA.KPD", kModel902));
  EXPECT_NE(d, a);
}

TEST_F(ModelLoad, ShortPathsAreListedUnderTheWholePathAndFreedWithTheList) {
  HANDLE shortOne = Printer(u"S", u"C:\\K.KPD", kModel902);  // 8 characters: no key
  const ModelImage* first = Load(shortOne);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Load(shortOne), first);  // not built a second time
  const ModelImage* other = Load(Printer(u"T", u"C:\\L.KPD", kModel902b));
  EXPECT_NE(other, first);
  EXPECT_EQ(GetModelImageList()->count, 2u);
  EXPECT_EQ(FindLoadedModelImage(u"C:\\K.KPD"), first);
  FreeLoadedModelImages();  // the sanitizer build reports anything left behind
  EXPECT_EQ(GetModelImageList()->count, 0u);
  EXPECT_EQ(GetModelImageList()->first, nullptr);
}

// The data file changes while the process runs: the next load serves what a fresh process
// reads from the file as it is now (nothing once it is gone), and the image read before
// stays whole for whoever still uses it until the list is freed.
TEST_F(ModelLoad, AChangedDataFileIsReadAgainAsAFreshProcessReadsIt) {
  struct Case {
    const char* what;
    std::function<void(kovatest::TempRoot&)> change;
  };
  const Case cases[] = {
      {"replaced by an editor's rename",
       [](kovatest::TempRoot& root) {
         root.WriteFile(u"C:\\drv\\KOVA.KPD.new", kModel902b);
         fs::rename(root.HostPath(u"C:\\drv\\KOVA.KPD.new"), root.HostPath(kData));
       }},
      {"written over in place",
       [](kovatest::TempRoot& root) {
         std::ofstream out(root.HostPath(kData), std::ios::binary | std::ios::trunc);
         out << kModel902b;
       }},
      {"removed", [](kovatest::TempRoot& root) { fs::remove(root.HostPath(kData)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeLoadedModelImages();
    fs::remove(root_.HostPath(kCache));
    HANDLE printer = Printer(u"P", kData, kModel902);
    const ModelImage* before = Load(printer);
    ASSERT_NE(before, nullptr);
    const std::string old = ImageString(before);
    c.change(root_);
    if (Exists(kData)) Age(kData, 2);  // edited later than the cache beside it was written
    const ModelImage* now = Load(printer);
    const std::string running = ImageString(now);
    EXPECT_TRUE(ImageString(before) == old);  // still whole for its users
    EXPECT_EQ(Load(printer), now);        // read once, then served from the list
    FreeLoadedModelImages();              // as a fresh process starts
    const std::string fresh = ImageString(Load(printer));
    EXPECT_TRUE(running == fresh);
    EXPECT_TRUE(running != old);
    EXPECT_EQ(now == nullptr, !Exists(kData));
  }
}

// A context released to the cache is not taken again once the model file changed: the next
// context carries the model as it is now.
TEST_F(ModelLoad, ACachedContextOfAChangedModelIsNotTakenAgain) {
  plat::SetTestTickCount(1000);  // no time passes: only the change decides
  HANDLE printer = Printer(u"P", kData, kModel902);
  DriverContext* first = Create(printer, CTXK_INTERFACE, CTXF_ALLOW_CACHED);
  ASSERT_NE(first, nullptr);
  const ModelImage* old = first->model;
  Tag(first, 0x95);
  ReleaseContext(first, CTXR_CACHE);
  DriverContext* again = Create(printer, CTXK_INTERFACE, CTXF_ALLOW_CACHED);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(TagOf(again), 0x95u);  // unchanged: the cached context serves
  ReleaseContext(again, CTXR_CACHE);
  root_.WriteFile(kData, kModel902b);
  DriverContext* next = Create(printer, CTXK_INTERFACE, CTXF_ALLOW_CACHED);
  ASSERT_NE(next, nullptr);
  EXPECT_NE(TagOf(next), 0x95u);
  EXPECT_NE(next->model, old);
  EXPECT_EQ(next->model, FindLoadedModelImage(kData));
  ReleaseContext(next, CTXR_DESTROY);
}

TEST_F(ModelLoad, ContextsCarryTheListedImage) {
  HANDLE printer = Printer(u"P", kData, kModel902);
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->model, FindLoadedModelImage(kData));
  ASSERT_NE(GetUIResDLLName(context), nullptr);
  EXPECT_EQ(std::u16string(GetUIResDLLName(context)), u"KOVAUIUS.DLL");
  EXPECT_TRUE(FindOptionRecord(7, context));
  ReleaseContext(context, CTXR_DESTROY);
}

TEST(ModelCacheName, ExtensionReplacedOrAdded) {
  struct Case {
    const char16_t* path;
    const char16_t* cache;
  } cases[] = {
      {u"C:\\drv\\KOVA1.KMD", u"C:\\drv\\KOVA1.BCS"},
      {u"C:\\drv\\KOVA", u"C:\\drv\\KOVA.BCS"},
      {u"C:\\drv.d\\KOVA", u"C:\\drv.BCS"},  // the last '.' wherever it is
      {u"C:\\drv\\KOVA.", u"C:\\drv\\KOVA.BCS"},
      {u"", u".BCS"},
  };
  for (const Case& c : cases) {
    WCHAR* name = MakeModelCacheName(c.path);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), std::u16string(c.cache));
    FreeMem(name);
  }
  EXPECT_EQ(MakeModelCacheName(nullptr), nullptr);
  const std::u16string tooLong(258, u'a');
  EXPECT_EQ(MakeModelCacheName(tooLong.c_str()), nullptr);
}

}  // namespace
