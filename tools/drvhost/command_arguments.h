// The sentence that comes before a command's usage when its arguments do not fit it.
#pragma once

#include <string>
#include <vector>

namespace drvhost {

// What is wrong with a command's positional arguments, by the names its usage gives them:
// those missing ("the printer name and the job file are missing"), or, unless more may
// follow (`moreAllowed`), those past the last ("one argument too many: "x""); empty when they
// fit.
std::string PositionalArgumentsError(const std::vector<std::string>& given, const std::vector<std::string>& names,
                                     bool moreAllowed);

}  // namespace drvhost
