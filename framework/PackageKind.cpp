/*
 * Globs the working directory for each known flash tool and names another program only when
 * exactly one other program's tool is there and the caller's own is not.
 */
#include "framework/PackageKind.h"

#include <glob.h>

#include <vector>

namespace framework {

namespace {

const std::vector<PackageKind>& Kinds() {
  static const std::vector<PackageKind> kinds = {
      {"fchba-update", "elxflashStandalone*.zip"},
      {"fchba-update-qlogic", "qlafwupdate"},
      {"fchba-update-brocade", "bcu_bootupdate"},
  };
  return kinds;
}

bool InWorkingFolder(const std::string& pattern) {
  glob_t found{};
  const bool any = glob(pattern.c_str(), GLOB_NOSORT, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

}  // namespace

PackageKind OtherProgramsPackage(const std::string& program) {
  PackageKind other;
  int others = 0;
  for (const PackageKind& kind : Kinds()) {
    if (!InWorkingFolder(kind.tool)) continue;
    if (kind.program == program) return {};
    other = kind;
    ++others;
  }
  // With two foreign tools others is 2 and other merely holds the later one, so no program is
  // named.
  return others == 1 ? other : PackageKind{};
}

}  // namespace framework
