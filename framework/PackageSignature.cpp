/*
 * Tells from the vendor tools present in the working directory whether the package belongs to a
 * different program of the set handed in.
 */
#include "framework/PackageSignature.h"

#include <glob.h>

#include <cstring>

namespace framework {

namespace {

bool InWorkingFolder(const char* pattern) {
  glob_t found{};
  const bool any = glob(pattern, GLOB_NOSORT, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

}  // namespace

std::string InPackageFolder(std::string_view name) {
  return "./" + std::string(name);
}

std::optional<PackageSignature> OtherProgramsPackage(const Programs& programs) {
  std::optional<PackageSignature> other;
  int others = 0;
  for (const PackageSignature& package : programs.all) {
    if (!InWorkingFolder(package.tool)) continue;
    // Finding this program's own tool settles the answer as none, even when an earlier entry
    // already filled other.
    if (std::strcmp(package.program, programs.self.program) == 0) return std::nullopt;
    other = package;
    ++others;
  }
  return others == 1 ? other : std::nullopt;
}

}  // namespace framework
