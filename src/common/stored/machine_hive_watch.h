// A watch on the machine's registry hive for what is read from it and kept: a kept answer
// holds while nothing was written to the hive since the watch was armed. The watch is
// armed before the read it guards, so a write that lands during the read is seen by the
// next look. One change notification per watch; a look costs no registry read.
#pragma once

#include "win/types.h"

class MachineHiveWatch {
 public:
  MachineHiveWatch() = default;
  MachineHiveWatch(const MachineHiveWatch&) = delete;
  MachineHiveWatch& operator=(const MachineHiveWatch&) = delete;

  // Nothing was written to the hive since the last Arm that succeeded.
  [[nodiscard]] bool Quiet() const;
  // Starts watching from now on (again, after a change); false when the notification could
  // not be had (nothing read may then be kept).
  [[nodiscard]] bool Arm();
  // Gives the notification back; the next look is not quiet. A watch kept for the process
  // is closed by the library's detach (its destructor leaves the handle alone).
  void Close();

 private:
  HANDLE event_ = nullptr;
  bool armed_ = false;
};
