// The simulated "system" of the platform layer: a root folder that holds drive C:, the
// registry, the spooler's printers, and the machine answers that tests steer.
//
// Everything here is the platform's own interface (not Win32): the host and the tests use
// it to create a root and to set what the machine answers (Windows version, terminal
// server, administrator, locale, code page, user name, clock).
#pragma once

// Exported by the platform library (built with hidden visibility otherwise).
#pragma GCC visibility push(default)

#include <string>

#include "win/types.h"

namespace plat {

// The machine's answers. Defaults: Windows 10.0 on NT, no terminal server, an
// administrator, US English, code page 1252.
struct MachineSettings {
  DWORD majorVersion = 10;
  DWORD minorVersion = 0;
  DWORD buildNumber = 19045;
  DWORD platformId = 2;  // VER_PLATFORM_WIN32_NT
  WORD servicePackMajor = 0;
  WORD servicePackMinor = 0;
  std::u16string csdVersion;  // "Service Pack 4" etc.
  WORD suiteMask = 0x0100;    // VER_SUITE_SINGLEUSERTS
  BYTE productType = 1;       // VER_NT_WORKSTATION
  bool terminalServer = false;
  bool administrator = true;
  LCID userLcid = 0x0409;
  LCID systemLcid = 0x0409;
  UINT ansiCodePage = 1252;
  UINT oemCodePage = 437;
  std::u16string userName = u"KovaUser";
  std::u16string computerName = u"KOVAHOST";
};

// Named presets for the Windows versions the driver branches on.
enum class WindowsVersion { Win2000Sp4, WinXP, Server2003, Vista, Win10 };
void SetWindowsVersion(WindowsVersion v);

// Sets the root folder (created when missing, with drive C: and the Windows folders in
// it) and takes the root's machine settings (the defaults for a root that has none). The root defaults to the
// environment variable KOVA_SYSTEM_ROOT, or a folder under /tmp for this process.
bool SetSystemRoot(const std::string& hostDir);
// The root folder in host form (no trailing slash). Sets up the default root on first use.
const std::string& SystemRoot();
// The host folder that holds a drive letter's files: <root>/drives/<letter>.
std::string DriveFolder(char letter);
// Host folder for the platform's own stores inside the root (registry, spooler...).
std::string StoreFolder(const char* name);
// Each process keeps the registry, spooler and attribute stores in memory and re-reads a
// store only when a writer marked it changed. A tool or test that edits a store's files by
// hand calls this afterwards so that every process of the root reads them again.
void NoteStoreFilesChanged();
// The platform remembers names it looked for and did not find, what it found at a path, and
// the INI files it read, until a file or folder appears, changes or goes in the folders they
// were read from: by a call of its own, or by any other program (the kernel reports it). A
// tool or test that changes files in the root by hand may call this afterwards: every process
// then looks at every path again.
void NoteFilesCreated();
// How many INI reads of this process were answered from what it remembered, without a look
// at the file.
std::size_t ProfileReadsFromMemory();
// How many looks at a path (its attributes, its stat before an open, a folder search that
// found nothing) this process answered from what it remembered, without a system call.
std::size_t FileLooksFromMemory();

// Removes what processes of the root left that no other process would: the staging files
// and folders (the "~kv" names, the INI files' ".kvini-" ones) of a process that is gone,
// found in the staging record it kept while it lived (never those of a process that lives),
// and the folders made for a process that was killed where they stayed empty. The host runs
// it whenever a command takes its root.
void SweepLeftovers();

// A test's hold at a named step (KOVA_TEST_HOLD_AT_STEP, KOVA_TEST_HOLD_FILE): the process
// writes the hold file and waits, at most ten minutes, until the test removes it; once in a
// process. The host's steps and the platform's are held through this one call.
void HoldAtTestStep(const char* step);
// A test's watch of the platform's own steps (those a test may hold at: "ini read NAME",
// "file dialog answered", ...): the watcher is told of each, on the thread that passes it,
// from now on (null: none). The tests' allocation-failure build arms its failures there.
using TestStepWatcher = void (*)(const char* step);
void WatchTestSteps(TestStepWatcher watcher);

// The machine's settings. A root keeps them in its store (store/machine/settings.ini):
// SetSystemRoot takes them from there, or the defaults when the root has none, and every
// call follows what another process saved since. A change made here stays with this
// process until it is saved.
MachineSettings& Machine();
// Writes the machine's settings into the root's store, for every process of the root.
// False when the file could not be written.
bool SaveMachineSettings();
// Rebuilds the initial environment from the current system root and machine settings.
// The environment is also rebuilt on its own when the system root changes.
void ResetEnvironment();

// Number of open handles of every kind (for leak checks in tests).
std::size_t OpenHandleCount();
void ResetMachine();

// Test clock. By default GetTickCount and GetLocalTime follow the real clock; once a test
// sets the clock it stays where it is put until advanced or released.
void SetTestTickCount(DWORD ticks);
void AdvanceTestClock(DWORD ms);
void SetTestLocalTime(const SYSTEMTIME& t);
void UseRealClock();
// Failure injection for tests: every global, local, heap or low-memory allocation of exactly
// this many bytes fails with ERROR_NOT_ENOUGH_MEMORY; 0 turns it off.
void FailAllocationsOfSize(SIZE_T bytes);
// True when an allocation of this many bytes is to fail (the allocators ask it).
bool IsAllocationFailureInjected(SIZE_T bytes);
// Number of global and local memory blocks allocated and not yet freed (for leak checks in
// tests).
std::size_t GlobalBlockCount();
// Full-disk injection for tests: a write that would carry a file past this many bytes
// writes what still fits and fails with ERROR_DISK_FULL, as on a full disk. It holds for
// WriteFile and for the profile calls' writes, in this process; 0 turns it off.
void FailWritesPastSize(ULONGLONG bytes);
// The bytes of a write of `bytes` at `offset` that still fit under that size: all of
// them while it is off (the file layer asks it).
ULONGLONG BytesThatFitOnDisk(ULONGLONG offset, ULONGLONG bytes);
DWORD CurrentTickCount();
SYSTEMTIME CurrentLocalTime();
// The 64-bit tick count (the test clock's ticks while it is set) and the UTC time (while a
// test local time is set the machine is taken to run on UTC, so both answer the same).
ULONGLONG CurrentTickCount64();
SYSTEMTIME CurrentSystemTime();

// Windows paths of the system: C:\Windows, C:\Windows\system32, the spooler's driver
// directory, the profile directory of the user.
std::u16string WindowsDirectory();
std::u16string SystemDirectory();
std::u16string PrinterDriverDirectory();
std::u16string UserProfileDirectory();

}  // namespace plat

#pragma GCC visibility pop
