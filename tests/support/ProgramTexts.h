// The program's fixed console and log texts that many tests expect, written once.
#pragma once

#include <string>

namespace testsupport {

// Every run starts the log with this line.
inline const std::string kRunSeparator = "---------------------------------------------------\n";
// What a run with a good reference file writes before the component's own discovery.
inline const std::string kRunStarted =
    kRunSeparator + "Loading references...done.\nPerforming discovery...\n";
// A run started while another one holds the run lock writes only this line.
inline const std::string kRunBusy =
    "ERROR! : Another run of this component is in progress, so nothing was done.\n";
// What a run that finds no reference.xml in its working folder adds to standard error and the
// log after "Loading references...FAILED!".
inline std::string NoReferenceAdvice(const std::string& folder) {
  return "ERROR! : No reference.xml in " + folder +
         ": run the program in the folder of the unpacked update package.\n";
}
// What a flash whose result is not 1, 2 or 3 adds to standard error and the log after "Flash
// complete [N]"; empty for those three.
inline std::string FlashFailedAdvice(int result) {
  if (result == 1 || result == 2 || result == 3) return std::string();
  return "ERROR! : The flash did not succeed: the flash tool's own lines are in "
         "/var/zrk/Component.log.\n";
}
inline const std::string kUsage =
    "QNXXXXXX.fwpak [options]\n"
    "    options\n"
    "    --------------------------\n"
    "    /f = Force the installation\n"
    "    /s = Execute silently\n"
    "    /d [path] = Perform self-discovery and output to [path]\n"
    "    /h = Show this usage\n"
    "    The exit codes are explained in the manual page: man fchba-update\n";

}  // namespace testsupport
