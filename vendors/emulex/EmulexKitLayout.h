// Where the Emulex flash kit sits in the package folder and how it is called.
#pragma once

namespace EmulexComp {

inline constexpr char kKitArchive[] = "elxflashStandalone*.zip";
// The kit folder the archive holds, and the script in it; the commands name the one folder
// that was unpacked, never a wildcard that a second folder could answer.
inline constexpr char kKitFolderPattern[] = "elxflashStandalone*";
inline constexpr char kKitScriptInFolder[] = "/lx/elxflash.sh";
// How the lines about the script name it.
inline constexpr char kKitScriptPattern[] = "./elxflashStandalone*/lx/elxflash.sh";
inline constexpr char kKitQueryOption[] = " /q ";

}  // namespace EmulexComp
