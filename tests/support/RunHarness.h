// Drives a component through the program's own command line and run sequence, as main() does,
// and collects what a caller of the program would see. Sandbox tests only: it writes the log.
#pragma once

#include <string>
#include <vector>

namespace framework {
class CBaseCmp;
}

namespace testsupport {

struct RunOutcome {
  int exitCode = -1;
  std::string console;  // standard output of the run
  std::string log;      // the component log, emptied before the run
};

// The arguments after the program name; the command line must be usable.
RunOutcome RunThroughSequence(framework::CBaseCmp& component, std::vector<std::string> arguments);

}  // namespace testsupport
