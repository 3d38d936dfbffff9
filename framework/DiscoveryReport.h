// The self-discovery report: every adapter with each firmware image, the package's version,
// the adapter's version and the action a flash would take.
#pragma once

#include <string>

#include "framework/Records.h"

namespace framework {

// Writes the report of info to path (a file name exactly as the user gave it, see
// SaveReportFile). True only when the whole report was saved.
bool WriteDiscoveryXml(const ComponentInfo& info, const std::string& path);

}  // namespace framework
