// Trees handled through descriptors only, for the trees root removes or unpacks. Each folder is
// opened from its parent's descriptor with O_NOFOLLOW|O_DIRECTORY and each entry is reached by
// its name in it, so a link met on the way, also one swapped in for a folder meanwhile, is
// treated as a link and never followed, and no change of a name higher up redirects the work.
// Neither walk leaves the file system the tree starts on.
#pragma once

#include <string>

namespace trust {

// Removes name in folder (a descriptor, or AT_FDCWD) and, when it is a folder, everything in
// it; a link is removed as the link. Each folder is closed to everyone else (0700) before its
// entries are read, so that nobody adds to it meanwhile, not even through a descriptor they
// already hold. True when it is gone; what cannot be removed stays.
bool RemoveTree(int folder, const std::string& name);

// Takes group and others' write permission off name in folder and off everything in it (an
// archive may store its folders as 0777); links are left as they are. For a tree that only
// root can reach, such as a private unpack folder: a file is changed by its name. True when
// nothing in it is writable by group or others any more.
bool CloseTreeToOthers(int folder, const std::string& name);

}  // namespace trust
