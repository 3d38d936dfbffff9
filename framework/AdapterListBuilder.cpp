/*
 * Pairs a component's HBA records with reference devices and turns the pairs into adapter entries.
 * AppendOneImagePerAdapter walks the pairs from MatchHbaRecords, which builds each key with
 * FormatDeviceId and looks it up through the component's virtual FindReferenceDevice. The pairs
 * hold references into hbaRecords and reference.devices, so neither list may change while they are
 * in use.
 */
#include "framework/AdapterListBuilder.h"

#include <cstddef>
#include <utility>

#include "framework/CBaseCmp.h"
#include "framework/VersionCompare.h"

namespace framework {

const ReferenceDevice* MatchReferenceDevice(CBaseCmp& component, const std::wstring& key) {
  const int index = component.FindReferenceDevice(key);
  // The index comes from a virtual call, so an override's result is checked at both ends before it
  // is used.
  if (index < 0 || static_cast<std::size_t>(index) >= component.reference.devices.size())
    return nullptr;
  return &component.reference.devices[static_cast<std::size_t>(index)];
}

std::vector<HbaRecordMatch> MatchHbaRecords(CBaseCmp& component) {
  std::vector<HbaRecordMatch> matches;
  for (std::size_t j = 0; j < component.hbaRecords.size(); ++j) {
    // An empty slot is skipped, yet j still counts it, because FormatDeviceId takes the position
    // in hbaRecords.
    if (component.hbaRecords[j] == nullptr) continue;
    std::wstring key = component.FormatDeviceId(j);
    if (const ReferenceDevice* device = MatchReferenceDevice(component, key))
      matches.push_back({*component.hbaRecords[j], *device, std::move(key)});
  }
  return matches;
}

FirmwareItem MakeFirmwareItem(std::wstring type, std::wstring version, std::wstring activeVersion,
                              int comparison, const ReferenceDevice& device, std::wstring shared) {
  FirmwareItem item;
  item.type = std::move(type);
  item.version = std::move(version);
  item.active_version = std::move(activeVersion);
  // The comparison must have been made with the package's version first, as
  // AppendOneImagePerAdapter does; swapped operands would reverse its sign.
  item.action = ActionWord(comparison);
  item.duration = device.duration;
  item.shared = std::move(shared);
  return item;
}

AdapterEntry MakeAdapterEntry(std::wstring deviceId, const ReferenceDevice& device,
                              std::vector<FirmwareItem> items) {
  AdapterEntry entry;
  entry.device_id = std::move(deviceId);
  entry.product_id = device.model;
  entry.fw_items = std::move(items);
  return entry;
}

void AppendOneImagePerAdapter(
    CBaseCmp& component, const OneImagePerAdapter& image,
    const std::function<std::wstring(const hba::HbaAdapterRecord&)>& activeVersion) {
  for (HbaRecordMatch& match : MatchHbaRecords(component)) {
    const ReferenceDevice& device = match.device;
    const std::wstring& version = device.*image.version;
    const std::wstring active = activeVersion(match.record);
    // The key can be moved out because this is its last use and the loop holds the match by
    // non-const reference. Entries go behind those already in the list.
    component.info.adapters.push_back(MakeAdapterEntry(
        image.entryTakesDeviceId ? device.device_id : std::move(match.key), device,
        {MakeFirmwareItem(image.type, version, active, component.CompareVersions(version, active),
                          device, L"no")}));
  }
}

}  // namespace framework
