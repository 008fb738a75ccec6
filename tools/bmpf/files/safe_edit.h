// Safe edits of bmpf: an edit changes the file itself, whole, or leaves it
// byte-identical.
#pragma once

#include <functional>
#include <string>

namespace bmpf_tool {

// Edits the file at `path` through `edit`, which works on a file it is given
// (a working copy of the file, next to it) and answers "" on success or what
// went wrong. The edited copy is then written back over the file in place,
// so that the file keeps its mode, owner and hard links; through a symlink
// (one FollowLinks follows) the target is edited. The file, the working
// copy (private, NAME.bmpf-edit-...) and the backup are reached only
// through their descriptors. A synced sibling backup (NAME.bmpf-backup-...) is
// kept while the write-back runs and named in the error should the file not
// be restorable from it. When the file does not exist, `edit` gets an empty
// working copy and its result becomes a new file, as WriteNewFile
// (files/new_output.h).
// Returns "" on success, else the error in words (without the file name);
// on failure the file is byte-identical to what it was.
std::string EditInPlace(const std::string& path, const std::function<std::string(const std::string& workPath)>& edit);

}  // namespace bmpf_tool
