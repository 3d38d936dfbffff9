// The Brocade program's package: the flash tool and the boot image it writes.
#pragma once

#include "framework/PackageSignature.h"

namespace BrocadeComp {

inline constexpr framework::PackageSignature kPackage{
    .vendor = "brocade",
    .program = "fchba-update-brocade",
    .tool = "bcu_bootupdate",
    .image = "bfa_boot_fw",
};

}  // namespace BrocadeComp
