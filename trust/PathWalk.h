// A path resolved one name at a time, so that every link and folder on the way is seen and
// judged before it is used, and nothing can be swapped in between the check and the use: the
// result is an open folder and a name in it.
#pragma once

#include <sys/types.h>

#include <string>

#include "trust/FileDescriptor.h"
#include "trust/FileTrust.h"

namespace trust {

struct WalkRules {
  bool followLast = false;   // resolve a link at the last name too
  bool linksAllowed = true;  // false: any link on the way is refused
  // Every folder passed (the first one too) must be trusted as WritersProblem says.
  bool judgeFolders = false;
  uid_t extraOwner = kNoExtraOwner;
};

struct WalkedPath {
  FileDescriptor folder;  // the folder that holds the last name (an O_PATH descriptor)
  std::string name;       // the last name, "." when the path names a folder by "/" or "."
  std::string shown;      // the path as walked, for messages
  Verdict problem;        // trusted() when the walk got to the last name
};

// Links are followed only when MayFollowLink allows it (and linksAllowed); a link the rules
// do not follow at the last name ends the walk there, with the link as the last name.
WalkedPath WalkPath(const std::string& path, const WalkRules& rules);

}  // namespace trust
