// Discovery through the kit's adapter list, matched against the reference devices.
#include <cstddef>
#include <string>

#include "framework/AdapterListBuilder.h"
#include "framework/ShellCommand.h"
#include "framework/TextConversion.h"
#include "framework/WholeMatch.h"
#include "vendors/emulex/EmulexComponent.h"
#include "vendors/emulex/EmulexKitLayout.h"
#include "vendors/emulex/EmulexKitQuery.h"
#include "vendors/emulex/EmulexModelRules.h"

using framework::AdapterEntry;
using framework::CaptureCommand;
using framework::CapturedOutput;
using framework::CBaseCmp;
using framework::GaveUpMessage;
using framework::MakeAdapterEntry;
using framework::MakeFirmwareItem;
using framework::MatchReferenceDevice;
using framework::OutputLine;
using framework::ReferenceDevice;
using framework::ToWide;

namespace EmulexComp {
namespace {

struct VersionHalves {
  std::wstring head;  // the digits before the first other character
  std::wstring tail;  // everything after that character
};

VersionHalves SplitAtFirstNonDigit(const std::wstring& text) {
  std::size_t at = text.find_first_not_of(L"0123456789");
  if (at == std::wstring::npos) return {};
  return {text.substr(0, at), text.substr(at + 1)};
}

// Heads first, tails only when the heads are equal; the separators are not compared.
int SplitCompare(const CBaseCmp& component, const std::wstring& available,
                 const std::wstring& installed) {
  VersionHalves a = SplitAtFirstNonDigit(available);
  VersionHalves b = SplitAtFirstNonDigit(installed);
  int heads = component.CompareVersions(a.head, b.head);
  return heads != 0 ? heads : component.CompareVersions(a.tail, b.tail);
}

}  // namespace

bool CComponent::Discover() {
  if (PrepareKit() != 0) return false;
  const CapturedOutput query = CaptureCommand(kitScript_ + kKitQueryOption);
  // A kit that could not run has listed nothing: that is no sign of an empty machine.
  if (const std::string why = query.status.CouldNotRun(); !why.empty()) {
    log.Write("ERROR! : The Emulex kit query could not run (" + why + ").\n");
    return false;
  }
  const KitQuery decoded = DecodeKitQuery(query.text);
  // An adapter on an undecided line would be missing from the list, which could then read as
  // up to date.
  if (decoded.undecidedLine != 0) {
    log.Write(GaveUpMessage(OutputLine("Emulex kit query", decoded.undecidedLine)));
    return false;
  }
  for (const KitQueryLine& line : decoded.lines) {
    std::wstring key = ToWide(DeviceKey(line));
    const ReferenceDevice* device = MatchReferenceDevice(*this, key);
    if (device == nullptr) continue;

    const FirmwareVersions versions =
        FirmwareVersionsFor(line.model, line.firmware, device->firmware);
    const int firmwareComparison = UsesSplitComparison(line.model)
                                       ? SplitCompare(*this, versions.available, versions.installed)
                                       : CompareVersions(versions.available, versions.installed);
    AdapterEntry entry =
        MakeAdapterEntry(key, *device,
                         {MakeFirmwareItem(L"Firmware", versions.available, versions.installed,
                                           firmwareComparison, *device, L"no")});

    if (device->bios_present != 0) {
      const std::wstring installedBoot = InstalledBootCode(line.model, line.bootCode);
      // The boot item's shared stays empty, unlike the firmware item's.
      entry.fw_items.push_back(MakeFirmwareItem(L"Boot BIOS ROM", device->bios, installedBoot,
                                                SplitCompare(*this, device->bios, installedBoot),
                                                *device, L""));
    }
    info.adapters.push_back(std::move(entry));
  }
  return true;
}

}  // namespace EmulexComp
