// What identifies each program's update package: the program, and the vendor's files that the
// package carries beside reference.xml. Each vendor component states its own signature
// (vendors/*/*Package.h); app/Programs.h lists the three programs, and the build writes that
// list into packages.tsv for scripts/make-package and the collection.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace framework {

// Fields a vendor does not use are empty, never null.
struct PackageSignature {
#define FCHBA_PACKAGE_FIELD(Member, Column) const char* Member = "";
#include "framework/PackageSignatureFields.def"
};

// The program that runs and the set it is one of, as the entry point hands them to the run
// sequence. A run given none (the tests drive components so) belongs to no set.
struct Programs {
  PackageSignature self;
  std::span<const PackageSignature> all;  // self among them
};

// How commands and the lines about a package file name it: "./qlafwupdate".
std::string InPackageFolder(std::string_view name);

// The other program of the set whose tool the working folder holds, when the folder holds no
// tool of this program's own and that of no third program either; none otherwise.
std::optional<PackageSignature> OtherProgramsPackage(const Programs& programs);

}  // namespace framework
