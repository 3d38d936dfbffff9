// The program's exit codes, the README's table in code. A run that reaches the flash ends with
// the vendor's result code instead, which may be any value (the vendor's own table).
#pragma once

namespace framework {

enum ExitCode : int {
  kExitNothingToDo = 2,    // no image needs an upgrade and /f was not given
  kExitUsagePrinted = 3,   // /h
  kExitDiscoveryDone = 3,  // the self-discovery run finished, its report saved or "FAILED!"
  kExitNoAdapter = 4,      // a flash was due or forced, but no supported adapter was found
  // An unusable command line, an unsafe log folder, another run, a bad reference file, a
  // failed discovery, a log that cannot take the flash's record, or a failed flash.
  kExitFailed = 7,
};

}  // namespace framework
