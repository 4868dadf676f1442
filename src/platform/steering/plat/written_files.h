// What this process changed in the system root: the files and folders it created, wrote,
// renamed or removed through the platform, and the files of the platform's stores (registry,
// spooler, attributes, machine settings) it replaced. The host starts the record before a
// command acts and reads it after, so that a command names what it changed itself, never
// what another process stored beside it meanwhile.
#pragma once

// Exported by the platform library (built with hidden visibility otherwise).
#pragma GCC visibility push(default)

#include <string>
#include <vector>

#include "win/types.h"

namespace plat {

// Starts the record afresh: what was changed before is forgotten.
void StartWrittenRecord();
// Ends the record and forgets it; the file services note nothing until it starts again.
void EndWrittenRecord();

// What the process changed since the record started, each once, as paths in the system root
// ("drives/c/two.kst"). A folder stands for everything below it (a folder renamed into place,
// a store that keeps several files in its folder).
std::vector<std::string> WrittenSinceStart();

// Whether `path` (a path in the system root) is one of `written` or below one of them.
bool IsWritten(const std::vector<std::string>& written, const std::string& path);

// The file named by the last call of this process since the record started that failed with
// `error` on a file (an open, an INI read or write, a move, copy or delete, a folder made or
// removed), as the call named it, made full ("C:\two.kst"); empty when none did.
std::u16string LastFailedFile(DWORD error);

}  // namespace plat

#pragma GCC visibility pop
