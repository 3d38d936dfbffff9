// What the update package of each of the three programs holds beside reference.xml: its
// vendor's flash tool. A run that fails in the package of another program says which program
// the package looks made for.
#pragma once

#include <string>

namespace framework {

struct PackageKind {
  std::string program;  // "fchba-update-qlogic"
  std::string tool;     // "qlafwupdate"
};

// The program whose flash tool the working folder holds, when it is not `program` and the folder
// holds no tool of `program`'s own and no other program's either; an empty program otherwise.
PackageKind OtherProgramsPackage(const std::string& program);

}  // namespace framework
