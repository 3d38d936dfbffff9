#include "vendors/brocade/BrocadeComponent.h"

#include <sys/utsname.h>

#include <cstddef>
#include <sstream>
#include <string>

#include "framework/AdapterListBuilder.h"
#include "framework/ComponentLog.h"
#include "framework/FlashEngine.h"
#include "framework/PackageTool.h"
#include "framework/TextConversion.h"
#include "framework/ToolExitCodes.h"
#include "framework/WholeMatch.h"
#include "hba/FieldText.h"
#include "regex/Pattern.h"
#include "vendors/brocade/BrocadePackage.h"

using framework::AppendOneImagePerAdapter;
using framework::ExitCodeRow;
using framework::FlashToolResult;
using framework::GaveUpMessage;
using framework::InPackageFolder;
using framework::LineMatch;
using framework::LogRedirections;
using framework::PackageReady;
using framework::ReferenceDevice;
using framework::RunFlashEngine;
using framework::ToolExitCodes;
using framework::ToWide;
using framework::WholeMatchGroup;

namespace BrocadeComp {

namespace {

// Only a clean exit is success: a tool that did not start or was ended by a signal never is.
constexpr ExitCodeRow kExitCodeRows[] = {{0, 0, 1}};
constexpr ToolExitCodes kToolExitCodes{kExitCodeRows, 7, 7};

constexpr wchar_t kVersionPattern[] = L".*(\\d+\\.\\d+\\.\\d+\\.\\d+).*";

// Group 1 of a whole match of the wide pattern over the text.
LineMatch MatchWhole(const wchar_t* patternText, const std::wstring& text, std::wstring& group) {
  const auto pattern = UPattern::compile(patternText, UPattern::DotAll);
  return WholeMatchGroup(pattern.get(), text, group);
}

std::wstring OptionRomVersion(const hba::HbaAdapterRecord& record) {
  return ToWide(hba::FieldText(record.option_rom_version));
}

}  // namespace

std::wstring CComponent::NormalizeVersion(std::wstring text) {
  std::wstring version;
  if (MatchWhole(kVersionPattern, text, version) == LineMatch::Matched) return version;
  return text;
}

bool CComponent::BuildAdapterList() {
  // A version the engine cannot decide would be compared unchanged, as if it held no version.
  for (std::size_t j = 0; j < hbaRecords.size(); ++j) {
    std::wstring version;
    if (hbaRecords[j] != nullptr && MatchWhole(kVersionPattern, OptionRomVersion(*hbaRecords[j]),
                                               version) == LineMatch::GaveUp) {
      log.Write(GaveUpMessage("the option ROM version that the HBA library gave for adapter " +
                              std::to_string(j + 1)));
      return false;
    }
  }
  AppendOneImagePerAdapter(*this, {L"Boot BIOS ROM", &ReferenceDevice::bios, false},
                           [this](const hba::HbaAdapterRecord& record) {
                             return NormalizeVersion(OptionRomVersion(record));
                           });
  return true;
}

int CComponent::PrepareKit() {
  return PackageReady(log, kPackage) ? 0 : 1;
}

int CComponent::Flash() {
  // Judged again: the tool runs as root and the image is written to the adapter.
  if (!PackageReady(log, kPackage)) return FlashResult(FlashToolResult{});  // not started
  const std::string command =
      InPackageFolder(kPackage.tool) + " boot --update " + kPackage.image + " -a";
  return FlashResult(RunFlashEngine(log, command, command + LogRedirections()));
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
  const LineMatch match = MatchWhole(L"(\\d+\\.\\d+\\.\\d+).*", ToWide(release), numbers);
  if (match == LineMatch::GaveUp) {
    log.Write(GaveUpMessage("the kernel release of uname -r"));
    return false;
  }
  if (match == LineMatch::NoMatch) {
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
