// What the kernel saw change in the folders the platform's memos depend on, whoever changed
// them: this process, another one using the platform, or one that never heard of it (a
// person's editor, a copy from a shell). The memos of looks at paths, of paths found
// missing, of INI documents and of found modules keep an answer only while nothing changed
// in the folders it was read from; the change counters of store_changes.h only see the
// platform's own calls.
//
// Built on one inotify instance per process, read without waiting, and a kernel ring that
// keeps a poll of it armed: asking what was seen costs memory loads when nothing happened
// (the kernel marks the ring in the changing call itself), and reads the instance only after
// an event was queued. Where the kernel gives no ring, every first look of a call reads it.
// Every existing folder from the root's drives down to the looked-at path is watched, so
// that a rename or removal of any folder on the way is seen too; a missing path is covered
// by the watch on its deepest existing folder, where its creation shows. A looked-at file is
// watched for itself as well: a folder's watch hears only what is done through the names it
// holds, and a file may have other names elsewhere (a hard link), through which it can be
// written; a name added or taken away elsewhere changes the file's link count, which its own
// watch reports too.
#pragma once

#include <cstdint>
#include <string>

namespace plat::disk {

// How many changes this process has seen so far: events read from the kernel (a name made,
// removed or renamed, a file written or cut, attributes or times set, a lost queue). Reads
// what is waiting first, except within a CallScope, which reads once.
// Where no watching is possible every call answers a new number, so that no answer is ever
// kept.
std::uint64_t Seen();

// One call of the platform that looks at many paths (an INI read asks for the file's
// absence, its document and its path; a module load searches several folders): the
// kernel's reports are read once, when the outermost scope of the thread begins, and every
// look of the call stands on that moment.
class CallScope {
 public:
  CallScope();
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
};

// Watches the folders an answer about `hostPath` was read from. An answer is kept only when
// they were all watched before (Watched): a look that began before a watch was added may have
// missed a change (the look is made again), and a folder that cannot be watched (outside
// the root's drives, past the kernel's watch limit) keeps nothing, nor does a path through a
// link (its target changes elsewhere). A file at the end of the path is watched for itself.
// `since`: Added() when the look began; a folder whose watch was added after it (by another
// thread) counts as Added too.
enum class Watching { Watched, Added, Unwatchable };
Watching Watch(const std::string& hostPath, std::uint64_t since);

// How many watches this process has added so far (no system call).
std::uint64_t Added();

}  // namespace plat::disk
