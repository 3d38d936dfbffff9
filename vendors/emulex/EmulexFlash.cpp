// Flashing with the kit, and what its exit codes mean.
#include <string>

#include "framework/ComponentLog.h"
#include "framework/FlashEngine.h"
#include "framework/ShellCommand.h"
#include "vendors/emulex/EmulexComponent.h"
#include "vendors/emulex/EmulexKitLayout.h"

namespace EmulexComp {
namespace {

constexpr char kCnaNotice[] =
    "For RV880ZT or DM3200W CNAs, please use the \"Firmware image for offline update\" "
    "(OneConnect ISO) tool available on http://www.emulex.com\n";

struct KitOutcome {
  int firstCode;
  int lastCode;
  const char* message;
  bool cnaNotice;
  int result;
};

// Codes not listed here are passed through as the result, without a message.
constexpr KitOutcome kKitOutcomes[] = {
    {0, 0, "All updates were successful.  Reboot needed.\n", false, 1},
    {1, 1, "No operation performed.  No updates needed or discovery command executed.\n", false, 3},
    {2, 6, "All updates failed.\n", false, 7},
    {11, 11, "All updates were successful.  Skipped any RV880ZT or DM3200W CNAs.\n", true, 7},
    {12, 12, "No updates needed.  Skipped any RV880ZT or DM3200W CNAs.\n", true, 7},
    {13, 13, "All updates failed.  Skipped any RV880ZT or DM3200W CNAs.\n", true, 7},
    {14, 14, "Some updates failed.  Skipped any RV880ZT or DM3200W CNAs.\n", true, 7},
    {15, 15, "No supported hardware found.  Skipped any RV880ZT or DM3200W CNAs.\n", true, 7},
    {16, 16, "No updates available.  Skipped any RV880ZT or DM3200W CNAs.\n", true, 7},
};

}  // namespace

int CComponent::Flash() {
  const std::string command =
      std::string(kKitScript) + (force ? "  /f" : "  /update") + LogRedirections();
  const int code = RunFlashEngine(log, command, command).exitCode;
  for (const KitOutcome& outcome : kKitOutcomes) {
    if (code < outcome.firstCode || code > outcome.lastCode) continue;
    log.Write(outcome.message);
    if (outcome.cnaNotice) log.Write(kCnaNotice);
    return outcome.result;
  }
  return code;
}

std::wstring CComponent::NormalizeVersion(std::wstring text) {
  std::wstring::size_type blank = text.find(L' ');
  return blank == std::wstring::npos ? text : text.substr(0, blank);
}

}  // namespace EmulexComp
