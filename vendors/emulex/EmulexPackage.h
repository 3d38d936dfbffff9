// The Emulex program's package: the flash kit as one zip archive, whose folder holds the script
// that queries and flashes.
#pragma once

#include "framework/PackageSignature.h"

namespace EmulexComp {

inline constexpr framework::PackageSignature kPackage{
    .vendor = "emulex",
    .program = "fchba-update",
    .tool = "elxflashStandalone*.zip",
    .kitFolder = "elxflashStandalone*",
    .kitScript = "/lx/elxflash.sh",
};

}  // namespace EmulexComp
