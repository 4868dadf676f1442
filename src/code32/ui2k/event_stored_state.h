// What a printer event or the end of a sheet may store, read before the work runs and put
// back when it fails part way: the printer's driver data values, the driver's own settings
// files in its settings roots (but the settings packages' folder, which only the
// settings-file save writes), the files named to it besides, and the names of every file and
// folder of the roots, so that what the work adds there goes again. An add-connection,
// initialise or upgrade writes its steps as it goes, and so does a sheet's end; with this
// holder a failure (an answer of failure, or an exception) leaves what is stored byte for
// byte as it was. Files of other kinds that a person keeps beside the settings are never
// written by the work: they are listed, never read, and left as they are, so that what the
// holder costs follows what the work stores, not what else the roots hold.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "win/types.h"

class EventStoredState {
 public:
  EventStoredState() = default;
  // Puts back what was read unless Keep was called (also when the event ends with an
  // exception); the last error stays as it was.
  ~EventStoredState();
  EventStoredState(const EventStoredState&) = delete;
  EventStoredState& operator=(const EventStoredState&) = delete;

  // Reads the printer's driver data values and the driver's settings files of its settings
  // roots, and lists the rest of the roots (a file another program holds open without
  // sharing is left to it: not read, not put back). False, with the error, when they cannot
  // be read (no memory, a read or a listing that fails): the event then does not run.
  [[nodiscard]] bool Take(HANDLE printer);
  // After Take: also one file that the work writes, of whatever kind and wherever it lies
  // (put back as missing when it is missing now). False, with the error, when it cannot be
  // read.
  [[nodiscard]] bool TakeFile(const WCHAR* path);
  // After Take: also the values the job-control library keeps for the printer of that name
  // (its name as the library knows it) of the given text items, put back through the
  // library (a value the item had is set again, one it did not have is discarded). Nothing
  // is kept without the library or when the printer's items cannot be opened (it holds
  // none then). False, with the error, when a value cannot be read.
  [[nodiscard]] bool TakeJobControlItems(const WCHAR* printerName, const DWORD* items, std::size_t count);
  // The event succeeded: what it stored stays.
  void Keep() { taken_ = false; }

 private:
  struct Value {
    std::u16string name;
    DWORD type = 0;
    std::vector<BYTE> bytes;
  };
  struct File {
    std::u16string path;
    std::string bytes;
  };
  struct Root {
    std::u16string folder;  // without the closing backslash
    bool existed = false;
  };
  struct JobItem {
    DWORD item = 0;
    bool held = false;  // the item had a value
    std::u16string text;
  };
  [[nodiscard]] bool TakeFolder(const std::u16string& folder, int depth);
  void PutBack();
  void PutBackJobItems();
  void PutBackFolder(const std::u16string& folder, int depth);

  HANDLE printer_ = nullptr;
  bool taken_ = false;
  std::vector<Value> values_;
  std::vector<Root> roots_;
  std::vector<std::u16string> folders_;
  std::vector<File> files_;
  std::vector<std::u16string> absent_;  // files named to TakeFile that were missing
  std::vector<std::u16string> held_;    // files another program held unshared: left to it
  std::vector<std::u16string> left_;    // files the work never writes: listed, left as they are
  std::vector<std::u16string> deep_;    // folders past the depth walked: left as they are
  std::u16string jobPrinter_;           // the printer whose job-control items were read
  std::vector<JobItem> jobItems_;
};
