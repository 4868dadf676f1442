// INI documents remembered between profile calls. A read answers from memory while no call
// of any process of the root has written, replaced, removed, renamed or created a file, nor
// opened one in a way that keeps others from reading it, and the kernel reported no change
// in the file's folders (by anyone: disk_watch.h), since the document was read: three
// counter loads and a look at the kernel's reports. Any such change sends the next read
// to the file again.
#pragma once

#include <memory>
#include <string>

#include "../core/unchanged_memo.h"
#include "profile_doc.h"
#include "win/types.h"

namespace plat::profile {

// Where the file system stood when a read began (names appearing, writes, sharing); take it
// before looking at the file.
using ReadMarks = changes::Marks<3>;
ReadMarks CurrentReadMarks();

// The document remembered for the INI key (IniMemoKey) read in code page cp, when nothing
// changed since it was read; null otherwise.
std::shared_ptr<const Document> RememberedDocument(const std::u16string& key, UINT cp);
// Remembers the document of a file found and read at `hostPath` under `before`; ignored when
// something changed meanwhile.
// Counts a read answered from the memo's document without asking the memo (profile_api.cpp:
// the thread's last read of the same name, under the same marks).
void CountAnsweredWithoutMemo();
changes::Kept RememberDocument(const std::u16string& key, UINT cp, const ReadMarks& before,
                               std::shared_ptr<const Document> doc, const std::string& hostPath);

}  // namespace plat::profile
