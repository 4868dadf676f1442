/*
 * Builds the sentence for positional arguments that do not fit the usage's names: the missing
 * ones, or, when extras are not allowed, the extra ones quoted.
 */
#include "command_arguments.h"

namespace drvhost {

std::string PositionalArgumentsError(const std::vector<std::string>& given, const std::vector<std::string>& names,
                                     bool moreAllowed) {
  if (given.size() < names.size()) {
    std::string missing;
    for (std::size_t i = given.size(); i < names.size(); ++i)
      missing += (i == given.size() ? "" : i + 1 == names.size() ? " and " : ", ") + ("the " + names[i]);
    return missing + (names.size() - given.size() == 1 ? " is missing" : " are missing");
  }
  // Two names and four arguments give "2 arguments too many: "x", "y"".
  if (moreAllowed || given.size() == names.size()) return {};
  const std::size_t extra = given.size() - names.size();
  std::string shown;
  for (std::size_t i = names.size(); i < given.size(); ++i)
    shown += (i == names.size() ? "\"" : ", \"") + given[i] + "\"";
  return (extra == 1 ? std::string("one argument too many: ") : std::to_string(extra) + " arguments too many: ") + shown;
}

}  // namespace drvhost
