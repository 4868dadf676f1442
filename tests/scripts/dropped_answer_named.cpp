// Compiled only by the test DroppedAnswers.TheNamedFormCompiles, with the driver's flags: the
// one form of a meant drop, with its reason, compiles; so does an answer that is used.
#include "base/dropped_answer.h"
#include "base/ini_files.h"

bool StoresOrSays(const WCHAR* file) {
  DropAnswer(WriteIniString(u"Section", u"Old", nullptr, file), "an old key removed at best; nothing reads it");
  return WriteIniString(u"Section", u"Key", u"value", file) != FALSE;
}
