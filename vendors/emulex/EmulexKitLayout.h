// Where the Emulex flash kit sits in the package folder and how it is called.
#pragma once

namespace EmulexComp {

inline constexpr char kKitArchive[] = "elxflashStandalone*.zip";
// A wildcard path the shell expands in the working directory.
inline constexpr char kKitScript[] = "./elxflashStandalone*/lx/elxflash.sh";
inline constexpr char kKitQueryCommand[] = "./elxflashStandalone*/lx/elxflash.sh /q ";

}  // namespace EmulexComp
