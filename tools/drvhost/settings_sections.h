// A settings file that several printers share, as a new shipped version of it comes in: the
// shipped file's own sections are taken from the new version, and every other section of
// the file the printers wrote into (each printer's stored settings) stays as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace drvhost {

// The shipped file's bytes, followed by each section of `stored` whose name the shipped file
// does not hold (names compared without regard to ASCII case), with its bytes as they were.
// Nothing when the two cannot be merged line by line (either is a UTF-16 text): the caller
// then keeps the stored file as it is.
std::optional<std::string> MergeSettingsSections(std::string_view shipped, std::string_view stored);

}  // namespace drvhost
