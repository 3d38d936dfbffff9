#include "vendors/brocade/BrocadeComponent.h"

#include <sys/utsname.h>

#include <sstream>

#include "framework/FlashEngine.h"
#include "framework/PackageTool.h"
#include "framework/ShellCommand.h"
#include "framework/TextConversion.h"
#include "framework/ToolExitCodes.h"
#include "framework/VersionCompare.h"
#include "hba/FieldText.h"
#include "regex/Matcher.h"
#include "regex/Pattern.h"

namespace BrocadeComp {

namespace {

constexpr char kTool[] = "./bcu_bootupdate";
constexpr char kFlashCommand[] = "./bcu_bootupdate boot --update bfa_boot_fw -a";
constexpr char kToolRefused[] =
    "ERROR! : ./bcu_bootupdate is not a regular file in the package folder; it was not run.\n";

// Only a clean exit is success: a tool that did not start or was ended by a signal never is.
constexpr ExitCodeRow kExitCodeRows[] = {{0, 0, 1}};
constexpr ToolExitCodes kToolExitCodes{kExitCodeRows, 7, 7};

// Group 1 of a whole match of the wide pattern over the text, or false.
bool MatchWhole(const wchar_t* patternText, const std::wstring& text, std::wstring& group) {
  const auto pattern = UPattern::compile(patternText, UPattern::DotAll);
  if (!pattern) return false;
  const auto matcher = pattern->newMatcher(text);
  if (!matcher || !matcher->matchWhole()) return false;
  group = matcher->groupText(1);
  return true;
}

}  // namespace

std::wstring CComponent::NormalizeVersion(std::wstring text) {
  std::wstring version;
  if (MatchWhole(L".*(\\d+\\.\\d+\\.\\d+\\.\\d+).*", text, version)) return version;
  return text;
}

void CComponent::BuildAdapterList() {
  for (std::size_t j = 0; j < hbaRecords.size(); ++j) {
    const std::wstring key = FormatDeviceId(j);
    const int index = FindReferenceDevice(key);
    if (index < 0) continue;
    const ReferenceDevice& device = reference.devices[static_cast<std::size_t>(index)];
    const HbaAdapterRecord& record = *hbaRecords[j];

    FirmwareItem item;
    item.type = L"Boot BIOS ROM";
    item.version = device.bios;
    item.active_version = NormalizeVersion(ToWide(FieldText(record.option_rom_version)));
    item.action = ActionWord(CompareVersions(item.version, item.active_version));
    item.duration = device.duration;
    item.shared = L"no";

    AdapterEntry entry;
    entry.device_id = key;
    entry.product_id = device.model;
    entry.fw_items.push_back(std::move(item));
    info.adapters.push_back(std::move(entry));
  }
}

int CComponent::Flash() {
  // The tool runs as root: executable for everyone, writable by its owner only, and never
  // through a link to a file elsewhere.
  if (!MakeToolExecutable(kTool)) {
    log.Write(kToolRefused);
    return FlashResult(FlashToolResult{});  // not started
  }
  return FlashResult(
      RunFlashEngine(log, kFlashCommand, std::string(kFlashCommand) + LogRedirections()));
}

int CComponent::FlashResult(const FlashToolResult& tool) {
  return kToolExitCodes.Result(tool);
}

bool CComponent::IsKernelSupported() {
  struct utsname name;
  if (uname(&name) != 0) {
    log.Write("Failed to read kernel version.\n");
    return false;
  }
  return IsKernelReleaseSupported(name.release);
}

bool CComponent::IsKernelReleaseSupported(const std::string& release) {
  std::wstring numbers;
  if (!MatchWhole(L"(\\d+\\.\\d+\\.\\d+).*", ToWide(release), numbers)) {
    log.Write("uname -r: ").Write(release).Write(" is not in a proper format.\n");
    return false;
  }
  // A number too large for its type reads as the largest value and stops the reading; the
  // numbers not read stay 0.
  unsigned a = 0, b = 0, c = 0;
  wchar_t separator = 0;
  std::wistringstream in(numbers);
  in >> a >> separator >> b >> separator >> c;
  log.Write("Kernel : ")
      .Write(std::to_string(a))
      .Write("  ")
      .Write("major : ")
      .Write(std::to_string(b))
      .Write("  ")
      .Write("minor : ")
      .Write(std::to_string(c))
      .Write("\n");
  if (a != 2) return a > 2;
  if (b != 6) return b > 6;
  return c >= 32;
}

}  // namespace BrocadeComp
