// A stand-in for the printer's two-way library ("Bidiman4NT.dll") that answers from a script:
// each item kind and sub-item has its size answer, the bytes a read writes, the count and
// size a read reports, and the call that fails; the open, model name, start and sub-query
// calls can fail too. It serves the calls of this process while installed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "win/types.h"

namespace bidistandin {

// What a read reports as the answer's size: the bytes it wrote unless given.
constexpr DWORD kReportWritten = 0xFFFFFFFFu;
// A read answers the number of whole u32 it wrote (item kinds) unless given.
constexpr LONG kCountWritten = -2;

struct Answer {
  std::vector<BYTE> data;       // what a read writes (cut to the reader's size)
  bool sizeFromData = true;     // the size query answers data.size()
  DWORD needed = 0;             // the size query's answer otherwise
  LONG count = kCountWritten;   // a read's answer (items)
  DWORD reported = kReportWritten;
  bool failSize = false;        // the size query fails (-1 or FALSE)
  bool failRead = false;        // the read fails
};

// u32 entries, and an ANSI text sent with its NUL.
Answer Entries(const std::vector<DWORD>& values);
Answer Text(const std::string& text);

struct Script {
  bool failOpen = false;
  bool okZero = false;         // the open answers its ok flag 0
  bool failModel = false;
  bool failStart = false;
  bool failSubQuery = false;
  // Written into the model-name buffer as is, cut to the buffer (a NUL and bytes after it
  // included).
  std::u16string model;
  std::map<DWORD, Answer> items;     // by item kind
  std::map<DWORD, Answer> subItems;  // by sub-item of sub-query 15
  DWORD error = 31;                  // the last error a failing call sets
};

// Installs the stand-in with its script (replacing an earlier one); later loads of the
// library by name get it.
void Install(const Script& script);
// The library is missing again for later loads (a file of that name serves them).
void Remove();

}  // namespace bidistandin
