// What a person reads after a self-discovery run: one line per image of every adapter the
// report lists, with the version on the adapter, the package's and the action, and one line on
// what a flash run would do.
#pragma once

#include <string>

#include "framework/Records.h"

namespace framework {

// The lines, each ending in "\n".
std::string DryRunTable(const ComponentInfo& info);

}  // namespace framework
