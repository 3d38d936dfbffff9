#include "vendors/qlogic/QLogicComponent.h"

#include "framework/AdapterListBuilder.h"
#include "framework/ComponentLog.h"
#include "framework/FlashEngine.h"
#include "framework/PackageTool.h"
#include "framework/ShellCommand.h"
#include "framework/ToolExitCodes.h"
#include "framework/WholeMatch.h"
#include "hba/FieldText.h"
#include "vendors/qlogic/QLogicPackage.h"
#include "vendors/qlogic/QLogicQuery.h"

using framework::AppendOneImagePerAdapter;
using framework::CaptureCommand;
using framework::CapturedOutput;
using framework::CBaseCmp;
using framework::ExitCodeRow;
using framework::FlashToolResult;
using framework::GaveUpMessage;
using framework::InPackageFolder;
using framework::LogRedirections;
using framework::OutputLine;
using framework::PackageReady;
using framework::ReferenceDevice;
using framework::RunFlashEngine;
using framework::ToolExitCodes;

namespace QLogicComp {

namespace {

constexpr ExitCodeRow kExitCodeRows[] = {
    {0, 0, 1}, {1, 1, 2}, {2, 10, 7}, {14, 14, 7}, {16, 17, 7}, {201, 201, 1}, {255, 255, 1},
};
// A tool that could not be started is a failure, not the success that exit code 255 reads as.
constexpr ToolExitCodes kToolExitCodes{kExitCodeRows, 7, std::nullopt};

}  // namespace

int CComponent::FlashResult(const FlashToolResult& tool) {
  return kToolExitCodes.Result(tool);
}

std::wstring CComponent::NormalizeVersion(std::wstring text) {
  const std::size_t blank = text.find(L' ');
  if (blank != std::wstring::npos) text.erase(blank);
  const std::size_t prefix = text.find(L"v.");
  if (prefix != std::wstring::npos) text.erase(prefix, 2);
  return text;
}

int CComponent::FindReferenceDevice(const std::wstring& deviceId) {
  // Both identifiers unknown: the empty key is contained in every device_id, and the adapter
  // would be flashed against whatever device comes first.
  if (deviceId.empty()) return -1;
  const int exact = CBaseCmp::FindReferenceDevice(deviceId);
  if (exact >= 0) return exact;
  const std::wstring key = ToUpper(deviceId);
  for (std::size_t i = 0; i < reference.devices.size(); ++i)
    if (ToUpper(reference.devices[i].device_id).find(key) != std::wstring::npos)
      return static_cast<int>(i);
  return -1;
}

int CComponent::PrepareKit() {
  return PackageReady(log, kPackage) ? 0 : 1;
}

bool CComponent::BuildAdapterList() {
  const CapturedOutput query = CaptureCommand(InPackageFolder(kPackage.tool) + " /q");
  // A tool that could not run has reported no image: that is no sign of current ones.
  if (const std::string why = query.status.CouldNotRun(); !why.empty()) {
    log.Write("ERROR! : The QLogic query tool could not run (" + why + ").\n");
    return false;
  }
  const QueryTables tables = ParseQueryOutput(query.text);
  if (tables.undecidedLine != 0) {
    log.Write(GaveUpMessage(OutputLine("QLogic query tool", tables.undecidedLine)));
    return false;
  }

  AppendOneImagePerAdapter(*this, {L"Multiboot Image", &ReferenceDevice::boot, true},
                           [&tables](const hba::HbaAdapterRecord& record) {
                             return tables.ActiveImageFor(hba::FieldText(record.port_wwn));
                           });
  return true;
}

int CComponent::Flash() {
  // Judged again: the tool runs as root.
  if (!PackageReady(log, kPackage)) return FlashResult(FlashToolResult{});  // not started
  std::string command = InPackageFolder(kPackage.tool);
  if (Silent()) command += " /s";
  if (force) command += " /f";
  return FlashResult(RunFlashEngine(log, command, command + LogRedirections()));
}

}  // namespace QLogicComp
