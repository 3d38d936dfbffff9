// Flashing with the kit, and what its exit codes mean.
#include <string>

#include "framework/ComponentLog.h"
#include "framework/ExitCodes.h"
#include "framework/FlashEngine.h"
#include "framework/PackageTool.h"
#include "framework/ToolExitCodes.h"
#include "vendors/emulex/EmulexComponent.h"
#include "vendors/emulex/EmulexKitLayout.h"

using framework::ExitCodeRow;
using framework::kExitFailed;
using framework::LogRedirections;
using framework::PackageReady;
using framework::RunFlashEngine;
using framework::ToolExitCodes;

namespace EmulexComp {
namespace {

constexpr char kCnaNotice[] =
    "For RV880ZT or DM3200W CNAs, please use the \"Firmware image for offline update\" "
    "(OneConnect ISO) tool available on http://www.emulex.com\n";

// Codes not listed here are passed through as the result, without a message; a kit that
// could not be started reads as the shell's 255.
constexpr ExitCodeRow kKitExitCodes[] = {
    {0, 0, 1, "All updates were successful.  Reboot needed.\n"},
    {1, 1, 3, "No operation performed.  No updates needed or discovery command executed.\n"},
    {2, 6, 7, "All updates failed.\n"},
    {11, 11, 7, "All updates were successful.  Skipped any RV880ZT or DM3200W CNAs.\n", kCnaNotice},
    {12, 12, 7, "No updates needed.  Skipped any RV880ZT or DM3200W CNAs.\n", kCnaNotice},
    {13, 13, 7, "All updates failed.  Skipped any RV880ZT or DM3200W CNAs.\n", kCnaNotice},
    {14, 14, 7, "Some updates failed.  Skipped any RV880ZT or DM3200W CNAs.\n", kCnaNotice},
    {15, 15, 7, "No supported hardware found.  Skipped any RV880ZT or DM3200W CNAs.\n", kCnaNotice},
    {16, 16, 7, "No updates available.  Skipped any RV880ZT or DM3200W CNAs.\n", kCnaNotice},
};
constexpr ToolExitCodes kToolExitCodes{kKitExitCodes, 255, std::nullopt};

}  // namespace

int CComponent::Flash() {
  // Judged again: the script runs as root.
  if (kitScript_.empty() || !PackageReady(log, {kitScript_.c_str()}, {})) return kExitFailed;
  const std::string command = kitScript_ + (force ? "  /f" : "  /update") + LogRedirections();
  return kToolExitCodes.Result(RunFlashEngine(log, command, command), log);
}

std::wstring CComponent::NormalizeVersion(std::wstring text) {
  std::wstring::size_type blank = text.find(L' ');
  return blank == std::wstring::npos ? text : text.substr(0, blank);
}

}  // namespace EmulexComp
