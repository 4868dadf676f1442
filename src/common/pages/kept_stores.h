// What a step that stores into several places (files, the printer's data) finds there before
// it writes, put back when the step fails: the step then stores all of it or nothing. What
// cannot be read first is not written.
#pragma once

#include <string>
#include <vector>

#include "base/kept_file.h"
#include "win/types.h"

class KeptStores {
 public:
  KeptStores() = default;
  // What is kept and not let stay (an exception ended the step) is put back.
  ~KeptStores();
  KeptStores(const KeptStores&) = delete;
  KeptStores& operator=(const KeptStores&) = delete;

  // A file's bytes, or that it is not there (a read-only file is not kept: nothing is
  // written into it). False with the look's or the read's error.
  [[nodiscard]] bool KeepFile(const WCHAR* path);
  // A value of the printer's data with its type, or that it is not there. False with the
  // read's error.
  [[nodiscard]] bool KeepPrinterData(HANDLE printer, const WCHAR* name);
  // What the step stored stays.
  void LetStay();
  // Everything kept back as it was: a file written anew beside it and renamed over it (or
  // removed when it was not there), a value set again (or deleted). False when something
  // could not be put back; the last error stays the step's.
  [[nodiscard]] bool PutBack();

 private:
  struct Data {
    HANDLE printer = nullptr;
    std::u16string name;
    bool present = false;
    DWORD type = 0;
    std::vector<BYTE> bytes;
  };
  std::vector<KeptFile> files_;
  std::vector<Data> data_;
};
