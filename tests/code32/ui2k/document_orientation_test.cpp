// The document properties without a sheet, given a device-mode in either orientation: the
// finishing types whose value maps follow the orientation keep their stored values.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "panelis_fixture.h"
#include "sheet_entry_bodies.h"
#include "win/devmode.h"
#include "win/window.h"

namespace kovatest {
namespace document_orientation_test {
namespace {

using DocumentOrientation = SamplePrinterTest;

// Device-mode bytes of the four types: kdmNUPType (u16), kdmDuplexType, kdmPunchType (u8)
// and kdmStapleType (u16).
struct Place {
  std::size_t offset;
  std::size_t bytes;
};
constexpr Place kNup{448, 2}, kDuplex{451, 1}, kPunch{541, 1}, kStaple{542, 2};

DWORD Read(const std::vector<BYTE>& dm, Place p) {
  DWORD value = 0;
  std::memcpy(&value, dm.data() + p.offset, p.bytes);
  return value;
}
void Write(std::vector<BYTE>& dm, Place p, DWORD value) { std::memcpy(dm.data() + p.offset, &value, p.bytes); }

TEST_F(DocumentOrientation, LandscapeDevmodeKeepsTheFinishingTypes) {
  HANDLE printer = Install(u"Sheet Printer");
  std::vector<BYTE> base = SampleDevmode();
  ASSERT_EQ(base.size(), 1236u);
  Write(base, kNup, 2);
  Write(base, kDuplex, 2);
  Write(base, kPunch, 1);
  Write(base, kStaple, 2);
  // The public duplex member is left out: the private duplex type alone says the binding.
  reinterpret_cast<DEVMODEW*>(base.data())->dmFields &= ~DM_DUPLEX;
  std::vector<std::vector<DWORD>> answers;
  for (short orientation : {1, 2, 1}) {
    SCOPED_TRACE(orientation);
    std::vector<BYTE> input = base;
    reinterpret_cast<DEVMODEW*>(input.data())->dmOrientation = orientation;
    std::vector<BYTE> output(1236, 0);
    ASSERT_EQ(DoDocumentProperties(nullptr, printer, u"Sheet Printer", reinterpret_cast<DEVMODEW*>(output.data()),
                                   reinterpret_cast<DEVMODEW*>(input.data()), DM_COPY | DM_MODIFY),
              IDOK);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(output.data())->dmOrientation, orientation);
    answers.push_back({Read(output, kNup), Read(output, kDuplex), Read(output, kPunch), Read(output, kStaple)});
  }
  EXPECT_EQ(answers[0][1], 2u);
  EXPECT_EQ(answers[1], answers[0]);
  EXPECT_EQ(answers[2], answers[0]);
}

}  // namespace
}  // namespace document_orientation_test
}  // namespace kovatest
