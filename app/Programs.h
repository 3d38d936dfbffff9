// The three programs, one per vendor component, each known by its component's package
// signature. Every executable hands this list to the run sequence, so that a run in the package
// of another program can name that one; fchba-package-list writes it into the build's
// packages.tsv, which scripts/make-package and the collection read.
#pragma once

#include "framework/PackageSignature.h"
#include "vendors/brocade/BrocadePackage.h"
#include "vendors/emulex/EmulexPackage.h"
#include "vendors/qlogic/QLogicPackage.h"

inline constexpr framework::PackageSignature kPrograms[] = {
    EmulexComp::kPackage,
    QLogicComp::kPackage,
    BrocadeComp::kPackage,
};
