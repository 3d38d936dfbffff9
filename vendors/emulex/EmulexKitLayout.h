// Where the Emulex flash kit sits in the package folder and how it is called.
#pragma once

#include <string>

#include "vendors/emulex/EmulexPackage.h"

namespace EmulexComp {

inline constexpr const char* kKitArchive = kPackage.tool;
// The kit folder the archive holds, and the script in it; the commands name the one folder
// that was unpacked, never a wildcard that a second folder could answer.
inline constexpr const char* kKitFolderPattern = kPackage.kitFolder;
inline constexpr const char* kKitScriptInFolder = kPackage.kitScript;
// How the lines about the script name it: "./elxflashStandalone*/lx/elxflash.sh".
inline const std::string kKitScriptPattern =
    framework::InPackageFolder(kKitFolderPattern) + kKitScriptInFolder;
inline constexpr char kKitQueryOption[] = " /q ";

}  // namespace EmulexComp
