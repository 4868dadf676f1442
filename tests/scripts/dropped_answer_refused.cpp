// Compiled only by the test DroppedAnswers.TheCompilerRefusesOne, with the driver's flags: a
// statement that drops the answer of a store must not compile.
#include "base/ini_files.h"

void StoresAndForgets(const WCHAR* file) {
  WriteIniString(u"Section", u"Key", u"value", file);
}
