// The spooler's records are shared by processes: what one process writes, another sees
// at its next call, also when it had read the record before; writers in two processes at
// once lose nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plat/spooler_setup.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "process_probes.h"
#include "small_file_system.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/spool.h"

namespace spooler_store_test {

namespace {

using kovatest::InChild;

plat::spooler::PrinterSetup Printer() {
  plat::spooler::PrinterSetup p;
  p.name = u"Shared Printer";
  p.driver.name = u"KOVA Test Driver";
  p.driver.driverPath = u"Rendara.dll";
  p.driver.configFile = u"Panelis.dll";
  return p;
}

HANDLE OpenAdmin() {
  std::u16string name = u"Shared Printer";
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  return OpenPrinterW(name.data(), &h, &defaults) ? h : nullptr;
}

DWORD ReadDword(HANDLE h, const std::u16string& name, DWORD* rc = nullptr) {
  std::u16string n = name;
  DWORD value = 0, type = 0, needed = 0;
  DWORD r = GetPrinterDataW(h, n.data(), &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed);
  if (rc) *rc = r;
  return value;
}

DWORD WriteDword(HANDLE h, const std::u16string& name, DWORD value) {
  std::u16string n = name;
  return SetPrinterDataW(h, n.data(), plat::spooler::kRegDword, reinterpret_cast<BYTE*>(&value), sizeof value);
}

TEST(SpoolerPersistence, AnotherProcessSeesChangesAtItsNextCall) {
  kovatest::TempRoot root;
  ASSERT_EQ(plat::spooler::InstallPrinter(Printer()), ERROR_SUCCESS);
  HANDLE h = OpenAdmin();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(WriteDword(h, u"Counter", 1), ERROR_SUCCESS);
  ASSERT_EQ(ReadDword(h, u"Counter"), 1u);  // the parent now holds the record in its cache

  int status = InChild([] {
    HANDLE c = OpenAdmin();
    if (!c || ReadDword(c, u"Counter") != 1) return false;
    PRINTER_INFO_7W info{nullptr, DSPRINT_UPDATE};
    return WriteDword(c, u"Counter", 2) == ERROR_SUCCESS && WriteDword(c, u"FromChild", 7) == ERROR_SUCCESS &&
           SetPrinterW(c, 7, reinterpret_cast<BYTE*>(&info), 0) && ClosePrinter(c);
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ReadDword(h, u"Counter"), 2u);
  EXPECT_EQ(ReadDword(h, u"FromChild"), 7u);
  EXPECT_EQ(plat::spooler::ReadLevel7(u"Shared Printer")->calls, 1u);

  status = InChild([] { return plat::spooler::RemovePrinter(u"Shared Printer") == ERROR_SUCCESS; });
  ASSERT_EQ(status, 0);
  DWORD rc = 0;
  ReadDword(h, u"Counter", &rc);
  EXPECT_EQ(rc, ERROR_INVALID_PRINTER_NAME);
  ClosePrinter(h);
}

TEST(SpoolerPersistence, WritersInTwoProcessesLoseNothing) {
  kovatest::TempRoot root;
  ASSERT_EQ(plat::spooler::InstallPrinter(Printer()), ERROR_SUCCESS);
  constexpr int kValues = 40;
  auto writer = [](const char16_t* prefix) {
    return [prefix] {
      HANDLE c = OpenAdmin();
      if (!c) return false;
      for (int i = 0; i < kValues; ++i)
        if (WriteDword(c, prefix + plat::FromUtf8(std::to_string(i)), static_cast<DWORD>(i)) != ERROR_SUCCESS) return false;
      return ClosePrinter(c) != 0;
    };
  };
  pid_t a = fork();
  if (a == 0) _exit(writer(u"A")() ? 0 : 1);
  bool parentOk = writer(u"B")();
  int status = 0;
  waitpid(a, &status, 0);
  ASSERT_TRUE(parentOk);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  HANDLE h = OpenAdmin();
  ASSERT_NE(h, nullptr);
  for (const char16_t* prefix : {u"A", u"B"}) {
    for (int i = 0; i < kValues; ++i) {
      DWORD rc = 0;
      std::u16string name = prefix + plat::FromUtf8(std::to_string(i));
      EXPECT_EQ(ReadDword(h, name, &rc), static_cast<DWORD>(i));
      EXPECT_EQ(rc, ERROR_SUCCESS) << plat::ToUtf8(name);
    }
  }
  ClosePrinter(h);
}

TEST(SpoolerPersistence, WritersInTwoThreadsLoseNothing) {
  kovatest::TempRoot root;
  ASSERT_EQ(plat::spooler::InstallPrinter(Printer()), ERROR_SUCCESS);
  HANDLE h = OpenAdmin();
  ASSERT_NE(h, nullptr);
  constexpr int kValues = 30;
  auto writer = [h](char16_t prefix, bool* ok) {
    *ok = true;
    for (int i = 0; i < kValues; ++i)
      if (WriteDword(h, std::u16string(1, prefix) + plat::FromUtf8(std::to_string(i)), static_cast<DWORD>(i)) != ERROR_SUCCESS)
        *ok = false;
  };
  bool okA = false, okB = false;
  std::thread a(writer, u'A', &okA), b(writer, u'B', &okB);
  a.join();
  b.join();
  EXPECT_TRUE(okA && okB);
  for (char16_t prefix : {u'A', u'B'}) {
    for (int i = 0; i < kValues; ++i) {
      DWORD rc = 0;
      EXPECT_EQ(ReadDword(h, std::u16string(1, prefix) + plat::FromUtf8(std::to_string(i)), &rc), static_cast<DWORD>(i));
      EXPECT_EQ(rc, ERROR_SUCCESS);
    }
  }
  ClosePrinter(h);
}

// The file of the one printer of the root, and its bytes.
std::string PrinterFilePath() {
  for (const auto& e : std::filesystem::directory_iterator(plat::StoreFolder("spooler") + "/printers"))
    if (e.path().extension() == ".txt") return e.path().string();
  return {};
}
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void WriteHost(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  plat::NoteStoreFilesChanged();
}

// A printer with a comment and one value, its file written whole.
void InstallWithValue(kovatest::TempRoot&) {
  auto p = Printer();
  p.comment = u"Note";
  p.data.push_back(plat::spooler::DwordValue(u"Good", 1));
  ASSERT_EQ(plat::spooler::InstallPrinter(p), ERROR_SUCCESS);
}

// A removal that cannot take the store's lock (its lock file cannot be opened: a folder
// stands in its place) removes nothing and says why.
TEST(SpoolerRecords, ARemovalThatCannotTakeTheStoresLockRemovesNothing) {
  kovatest::TempRoot root;
  ASSERT_EQ(plat::spooler::InstallPrinter(Printer()), ERROR_SUCCESS);
  const std::filesystem::path lock = plat::StoreFolder("spooler") + "/.lock";
  std::filesystem::remove(lock);
  ASSERT_TRUE(std::filesystem::create_directory(lock));
  EXPECT_NE(plat::spooler::RemovePrinter(u"Shared Printer"), static_cast<DWORD>(ERROR_SUCCESS));
  std::filesystem::remove(lock);
  EXPECT_EQ(plat::spooler::ListPrinters(), std::vector<std::u16string>{u"Shared Printer"});
}

// A printer installed again under another spelling of its name replaces the old one. On a
// disk with room for its driver's record but not for its own, the install fails with the
// disk's error and the printer stays as it was, under its old spelling, its store's files
// byte for byte.
TEST(SpoolerRecords, AnInstallUnderAnotherSpellingReplacesThePrinterOrKeepsIt) {
  kovatest::TempRoot root;
  auto old = Printer();
  old.name = u"shared printer";
  ASSERT_EQ(plat::spooler::InstallPrinter(old), ERROR_SUCCESS);
  auto again = Printer();  // "Shared Printer", its record pages larger than a page
  again.data.push_back(plat::spooler::BinaryValue(u"Large", std::vector<BYTE>(16 * 1024, 0x5A)));
  const auto install = [&again] {
    std::string answer = std::to_string(plat::spooler::InstallPrinter(again));
    for (const std::u16string& name : plat::spooler::ListPrinters()) answer += " " + plat::ToUtf8(name);
    return answer;
  };
  kovatest::SmallFileSystem disk;
  disk.freeBytes = 4096;
  const kovatest::SmallFileSystemRun run = kovatest::RunOnSmallFileSystem(root.Host(), disk, [&install] {
    const std::string folder = plat::StoreFolder("spooler");
    const auto before = kovatest::FolderFiles(folder);
    const std::string answer = install();
    return answer + " |" + kovatest::FileDifferences(before, kovatest::FolderFiles(folder));
  });
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_TRUE(run.ran) << run.failed;
  EXPECT_EQ(run.answer, std::to_string(ERROR_DISK_FULL) + " shared printer |");
  // With room (the disk of the test's own root).
  EXPECT_EQ(install(), "0 Shared Printer");
}

TEST(SpoolerRecords, ALongDocumentNameIsCutAndThePrinterStays) {
  kovatest::TempRoot root;
  ASSERT_EQ(plat::spooler::InstallPrinter(Printer()), ERROR_SUCCESS);
  plat::spooler::JobSetup job;
  job.document = std::u16string(40000, u'd');
  const DWORD id = plat::spooler::AddJob(u"Shared Printer", job);
  ASSERT_NE(id, 0u);
  HANDLE h = OpenAdmin();
  ASSERT_NE(h, nullptr);
  DWORD needed = 0;
  GetJobW(h, id, 1, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetJobW(h, id, 1, info.data(), needed, &needed));
  EXPECT_EQ(plat::View(reinterpret_cast<const JOB_INFO_1W*>(info.data())->pDocument), std::u16string(MAX_PATH - 1, u'd'));
  ClosePrinter(h);
  // Another process reads the record from the file.
  EXPECT_EQ(InChild([] {
              HANDLE c = OpenAdmin();
              return c && ClosePrinter(c);
            }),
            0);
}

// The jobs of the one printer (GetJobW on ids 1-20) and the count PRINTER_INFO_2 gives.
std::pair<std::vector<DWORD>, DWORD> JobsSeen() {
  std::pair<std::vector<DWORD>, DWORD> seen;
  HANDLE h = OpenAdmin();
  if (!h) return seen;
  for (DWORD id = 1; id <= 20; ++id) {
    DWORD needed = 0;
    GetJobW(h, id, 1, nullptr, 0, &needed);
    if (needed) seen.first.push_back(id);
  }
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed && GetPrinterW(h, 2, info.data(), needed, &needed))
    seen.second = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->cJobs;
  ClosePrinter(h);
  return seen;
}

// A job belongs to the process that added it: when that process ends without removing it
// (interrupted, killed), the job is gone and its id free; a job of a live process keeps it.
TEST(SpoolerRecords, AJobGoesWithTheProcessThatAddedIt) {
  kovatest::TempRoot root;
  ASSERT_EQ(plat::spooler::InstallPrinter(Printer()), ERROR_SUCCESS);
  EXPECT_EQ(InChild([] {
              plat::spooler::JobSetup fixed, next;
              fixed.id = 7;
              return plat::spooler::AddJob(u"Shared Printer", fixed) == 7 &&
                     plat::spooler::AddJob(u"Shared Printer", next) != 0;
            }),
            0);
  EXPECT_EQ(JobsSeen(), (std::pair<std::vector<DWORD>, DWORD>{{}, 0}));
  plat::spooler::JobSetup again;
  again.id = 7;
  EXPECT_EQ(plat::spooler::AddJob(u"Shared Printer", again), 7u);
  EXPECT_EQ(plat::spooler::AddJob(u"Shared Printer", again), 0u);  // this process's job holds it
  EXPECT_EQ(JobsSeen(), (std::pair<std::vector<DWORD>, DWORD>{{7}, 1}));
  const std::string file = PrinterFilePath();
  const std::string kept = ReadHost(file);
  EXPECT_EQ(InChild([] { return JobsSeen() == std::pair<std::vector<DWORD>, DWORD>{{7}, 1}; }), 0);

  // The owner as the record holds it: a process id that another process took later (another
  // start time) is not the owner; a job written without an owner is kept.
  const std::string self = std::to_string(::getpid());
  const std::size_t owner = kept.find("owner=" + self + "|");
  ASSERT_NE(owner, std::string::npos) << kept;
  const std::size_t end = kept.find('\n', owner);
  struct Case {
    const char* name;
    std::string line;
    bool live;
  } cases[] = {
      {"the process that added it", kept.substr(owner, end - owner), true},
      {"its id taken by a later process", "owner=" + self + "|1", false},
      {"no owner", "", true},
  };
  for (const Case& c : cases) {
    WriteHost(file, kept.substr(0, owner) + c.line + kept.substr(end));
    const auto seen = c.live ? std::pair<std::vector<DWORD>, DWORD>{{7}, 1} : std::pair<std::vector<DWORD>, DWORD>{{}, 0};
    EXPECT_EQ(JobsSeen(), seen) << c.name;
    EXPECT_EQ(plat::spooler::AddJob(u"Shared Printer", again), c.live ? 0u : 7u) << c.name;
  }
}

// Job ids count up and wrap from the highest to 1, skipping ids in use; a record whose next
// id reads 0 starts again at 1.
TEST(SpoolerRecords, JobIdsWrapToOneAndSkipIdsInUse) {
  kovatest::TempRoot root;
  ASSERT_EQ(plat::spooler::InstallPrinter(Printer()), ERROR_SUCCESS);
  const auto add = [](DWORD id) {
    plat::spooler::JobSetup job;
    job.id = id;
    return plat::spooler::AddJob(u"Shared Printer", job);
  };
  EXPECT_EQ(add(1), 1u);
  EXPECT_EQ(add(2), 2u);
  EXPECT_EQ(add(0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(add(0), 3u);  // after the highest id: 1, but 1 and 2 are in use
  EXPECT_EQ(add(0), 4u);
  ASSERT_TRUE(plat::spooler::RemoveJob(u"Shared Printer", 1));
  const std::string file = PrinterFilePath();
  std::string text = ReadHost(file);
  const std::size_t next = text.find("nextjob=5\n");
  ASSERT_NE(next, std::string::npos) << text;
  WriteHost(file, text.replace(next, 10, "nextjob=0\n"));
  EXPECT_EQ(add(0), 1u);
  EXPECT_EQ(add(0), 5u);
  EXPECT_EQ(add(2), 0u);  // in use
}

TEST(SpoolerRecords, ABadFieldNeverLosesThePrinter) {
  struct Case {
    const char* name;
    std::string line;         // a line of the file, or empty to add `by` at the end
    std::string by;           // what takes its place
    std::u16string comment;   // the comment read back
  };
  const Case cases[] = {
      {"text with a bad escape", "comment=Note\n", "comment=%uZZ\n", u""},
      {"text over the limit", "comment=Note\n", "comment=" + std::string(40000, 'c') + "\n", u""},
      {"number that is none", "priority=", "priority=x\npriority=", u"Note"},
      {"device-mode of wrong sizes", "devmode=", "devmode=0011\ndevmode=", u"Note"},
      {"level-7 record of three parts", "level7=", "level7=1|2|0\nlevel7=", u"Note"},
      {"line without '='", "[data]\n", "nonsense\n[data]\n", u"Note"},
      {"data line of bad hex", "[data]\n", "[data]\nPrinterDriverData|Bad|3|XYZ\n", u"Note"},
      {"data line without a name", "[data]\n", "[data]\nPrinterDriverData||3|00\n", u"Note"},
      {"section of a later format", "", "[later]\nsomething=1\n", u"Note"},
      {"job of id 0", "", "[job 0]\ndocument=x\n", u"Note"},
      {"job of a bad time", "", "[job 3]\nsubmitted=1|2\n", u"Note"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kovatest::TempRoot root;
    InstallWithValue(root);
    const std::string path = PrinterFilePath();
    std::string bytes = ReadHost(path);
    if (c.line.empty()) {
      bytes += c.by;
    } else {
      const std::size_t at = bytes.find(c.line);
      ASSERT_NE(at, std::string::npos);
      bytes.replace(at, c.line.size(), c.by);
    }
    WriteHost(path, bytes);
    auto printer = plat::spooler::ReadPrinter(u"Shared Printer");
    ASSERT_TRUE(printer.has_value());
    EXPECT_EQ(printer->printer.comment, c.comment);
    HANDLE h = OpenAdmin();
    ASSERT_NE(h, nullptr);
    DWORD rc = 0;
    EXPECT_EQ(ReadDword(h, u"Good", &rc), 1u);
    ReadDword(h, u"Bad", &rc);
    EXPECT_EQ(rc, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ClosePrinter(h);
  }
}

TEST(SpoolerRecords, WhatTheStoreCannotReadBackIsNotWritten) {
  kovatest::TempRoot root;
  InstallWithValue(root);
  HANDLE h = OpenAdmin();
  ASSERT_NE(h, nullptr);
  // A device-mode the caller may hand over but the record cannot hold.
  std::vector<BYTE> devmode(sizeof(DEVMODEW) + 0x1000 + 0xFFFF);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  dm->dmSize = sizeof(DEVMODEW) + 0x1000;
  dm->dmDriverExtra = 0xFFFF;
  const std::string before = ReadHost(PrinterFilePath());
  EXPECT_FALSE(SetPrinterW(h, 9, reinterpret_cast<BYTE*>(&dm), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(ReadHost(PrinterFilePath()), before);
  EXPECT_EQ(ReadDword(h, u"Good"), 1u);
  ClosePrinter(h);
}

TEST(SpoolerRecords, AChangeThatLooksUpTheDriverIsWritten) {
  kovatest::TempRoot root;
  InstallWithValue(root);
  HANDLE h = OpenAdmin();
  ASSERT_NE(h, nullptr);
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(h, 2, info.data(), needed, &needed));
  auto* info2 = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
  std::u16string comment = u"Changed";
  info2->pComment = comment.data();
  info2->pSecurityDescriptor = nullptr;
  ASSERT_NE(info2->pDriverName, nullptr);  // the change looks the driver up in the store
  ASSERT_TRUE(SetPrinterW(h, 2, info.data(), 0));
  EXPECT_EQ(plat::spooler::ReadPrinter(u"Shared Printer")->printer.comment, u"Changed");
  ClosePrinter(h);
}

TEST(SpoolerRecords, PrinterDataWritesAreAppendedAndFoldedIntoTheRecord) {
  kovatest::TempRoot root;
  InstallWithValue(root);
  HANDLE h = OpenAdmin();
  ASSERT_NE(h, nullptr);
  const std::string path = PrinterFilePath();
  const std::string original = ReadHost(path);
  const std::size_t whole = original.size();
  ASSERT_EQ(WriteDword(h, u"A", 7), ERROR_SUCCESS);
  const std::string once = ReadHost(path);
  EXPECT_EQ(once.substr(0, whole), original);
  EXPECT_EQ(once.substr(whole), "[data+]\nPrinterDriverData|A|4|07000000\n");
  ASSERT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Good")), ERROR_SUCCESS);
  EXPECT_EQ(ReadHost(path).substr(once.size()), "PrinterDriverData|Good\n");
  EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Good")), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Many writes of one value: the file is written whole again now and then, never grows
  // without bound, and another process reads what this one wrote last.
  std::vector<BYTE> big(1000, 0xAB);
  for (DWORD i = 0; i < 2000; ++i) {
    big[0] = static_cast<BYTE>(i);
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"Big"), plat::spooler::kRegBinary, big.data(), 1000), ERROR_SUCCESS);
    ASSERT_EQ(WriteDword(h, u"Count", i), ERROR_SUCCESS);
  }
  EXPECT_LT(ReadHost(path).size(), 4 * (whole + 64 * 1024));
  ClosePrinter(h);
  EXPECT_EQ(InChild([] {
              HANDLE c = OpenAdmin();
              DWORD rc = 0, type = 0, needed = 0;
              BYTE first = 0;
              std::vector<BYTE> bytes(1000);
              const bool ok = ReadDword(c, u"Count") == 1999 && ReadDword(c, u"A") == 7 &&
                              GetPrinterDataW(c, const_cast<LPWSTR>(u"Big"), &type, bytes.data(), 1000, &needed) ==
                                  ERROR_SUCCESS;
              first = bytes[0];
              ReadDword(c, u"Good", &rc);
              return ok && first == static_cast<BYTE>(1999) && rc == ERROR_FILE_NOT_FOUND && ClosePrinter(c);
            }),
            0);
}

TEST(SpoolerRecords, AnAppendedLineCutShortIsNotTaken) {
  kovatest::TempRoot root;
  InstallWithValue(root);
  HANDLE h = OpenAdmin();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(WriteDword(h, u"V", 5), ERROR_SUCCESS);
  const std::string path = PrinterFilePath();
  // A write cut short would have set V to 9.
  WriteHost(path, ReadHost(path) + "PrinterDriverData|V|4|09000000");
  EXPECT_EQ(ReadDword(h, u"V"), 5u);
  ASSERT_EQ(WriteDword(h, u"W", 6), ERROR_SUCCESS);
  EXPECT_EQ(InChild([] {
              HANDLE c = OpenAdmin();
              return ReadDword(c, u"V") == 5 && ReadDword(c, u"W") == 6 && ReadDword(c, u"Good") == 1 && ClosePrinter(c);
            }),
            0);
  ClosePrinter(h);
}

}  // namespace

}  // namespace spooler_store_test
