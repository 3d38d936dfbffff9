// Discovery through the kit's adapter list, matched against the reference devices.
#include <cstddef>
#include <string>

#include "framework/ShellCommand.h"
#include "framework/TextConversion.h"
#include "framework/VersionCompare.h"
#include "vendors/emulex/EmulexComponent.h"
#include "vendors/emulex/EmulexKitLayout.h"
#include "vendors/emulex/EmulexKitQuery.h"
#include "vendors/emulex/EmulexModelRules.h"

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
  for (const KitQueryLine& line : DecodeKitQuery(RunCommand(kKitQueryCommand))) {
    std::wstring key = ToWide(DeviceKey(line));
    int index = FindReferenceDevice(key);
    if (index < 0 || static_cast<std::size_t>(index) >= reference.devices.size()) continue;
    const ReferenceDevice& device = reference.devices[static_cast<std::size_t>(index)];

    AdapterEntry entry;
    entry.device_id = key;
    entry.product_id = device.model;

    FirmwareVersions versions = FirmwareVersionsFor(line.model, line.firmware, device.firmware);
    FirmwareItem firmware;
    firmware.type = L"Firmware";
    firmware.version = versions.available;
    firmware.active_version = versions.installed;
    firmware.action = ActionWord(UsesSplitComparison(line.model)
                                     ? SplitCompare(*this, versions.available, versions.installed)
                                     : CompareVersions(versions.available, versions.installed));
    firmware.duration = device.duration;
    firmware.shared = L"no";
    entry.fw_items.push_back(firmware);

    if (device.bios_present != 0) {
      FirmwareItem boot;
      boot.type = L"Boot BIOS ROM";
      boot.version = device.bios;
      boot.active_version = InstalledBootCode(line.model, line.bootCode);
      boot.action = ActionWord(SplitCompare(*this, boot.version, boot.active_version));
      boot.duration = device.duration;
      entry.fw_items.push_back(boot);
    }
    info.adapters.push_back(entry);
  }
  return true;
}

}  // namespace EmulexComp
