// The self-discovery report: every adapter with each firmware image, the package's version,
// the adapter's version and the action a flash would take.
#pragma once

#include <string>

#include "framework/Records.h"
#include "framework/ReportFile.h"

namespace framework {

// Writes the report of info to path (a file name exactly as the user gave it, see
// SaveReportFile): its verdict, which is also kept for TakeReportVerdict.
ReportVerdict WriteDiscoveryXml(const ComponentInfo& info, const std::string& path);

// The verdict of the last WriteDiscoveryXml, for the line that says why a report was not saved
// (the component's slot gives only saved or not); a fresh one afterwards.
ReportVerdict TakeReportVerdict();

}  // namespace framework
