// The package version the build gives the programs, as --version prints it.
#pragma once

namespace framework {

const char* ProgramVersion();  // "1.0.0"

}  // namespace framework
