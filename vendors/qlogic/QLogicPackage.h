// The QLogic program's package: the flash tool, which also answers the query.
#pragma once

#include "framework/PackageSignature.h"

namespace QLogicComp {

inline constexpr framework::PackageSignature kPackage{
    .vendor = "qlogic",
    .program = "fchba-update-qlogic",
    .tool = "qlafwupdate",
};

}  // namespace QLogicComp
