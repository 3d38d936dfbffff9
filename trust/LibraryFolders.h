// The folders root takes libraries from: where a library named without a folder is looked up
// (the system loader's trusted folders, never LD_LIBRARY_PATH or the working folder), and
// whether the folders a library names for its own dependencies (RPATH, RUNPATH) may be trusted.
#pragma once

#include <string>
#include <vector>

#include "trust/ElfRunPath.h"
#include "trust/FileTrust.h"

namespace trust {

inline constexpr char kRelativeFolder[] = "a folder relative to the working folder";
inline constexpr char kLoaderVariable[] = "a folder named by a variable other than $ORIGIN";

// The absolute folders that the loader configuration conf lists, its include lines followed
// (a relative pattern from the including file's folder), then the defaults; each folder once.
std::vector<std::string> SystemLibraryFolders(const std::string& conf,
                                              const std::vector<std::string>& defaults);

// folder/name for each of the folders that holds something by that name, in their order.
std::vector<std::string> FindLibrary(const std::string& name,
                                     const std::vector<std::string>& folders);

// A folder that libraries may be loaded from: the folder and every folder and link on the way
// judged as JudgeSystemFile judges them. A folder that is not there is trusted when the folder
// that would hold it is, since then nobody else can make it.
Verdict JudgeLibraryFolder(const std::string& folder);

// Every entry judged as JudgeLibraryFolder, $ORIGIN standing for the library's own folder. When
// one fails, the verdict's reason is "RUNPATH entry "ENTRY": REASON" (or RPATH), and its path
// the part at fault, the library's own path when that is the entry itself.
Verdict JudgeRunPaths(const std::string& libraryPath, const std::vector<RunPathEntry>& entries);

}  // namespace trust
