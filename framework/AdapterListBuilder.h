// Building the adapter list of a discovery: the same entry and item shape for every vendor,
// each vendor giving only its texts and versions.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/Records.h"
#include "hba/HbaAdapterRecord.h"

namespace framework {

class CBaseCmp;

// The reference device the component's lookup finds for the key, or nullptr.
const ReferenceDevice* MatchReferenceDevice(CBaseCmp& component, const std::wstring& key);

struct HbaRecordMatch {
  const hba::HbaAdapterRecord& record;
  const ReferenceDevice& device;
  std::wstring key;  // the record's device key
};

// The component's HBA records that a reference device matches, in discovery order.
std::vector<HbaRecordMatch> MatchHbaRecords(CBaseCmp& component);

// One image: the package's version against the adapter's, with the action word of the
// comparison and the device's duration.
FirmwareItem MakeFirmwareItem(std::wstring type, std::wstring version, std::wstring activeVersion,
                              int comparison, const ReferenceDevice& device, std::wstring shared);

// One adapter: the product is the device's model.
AdapterEntry MakeAdapterEntry(std::wstring deviceId, const ReferenceDevice& device,
                              std::vector<FirmwareItem> items);

// The adapter list of a vendor whose adapters carry one image each: for every matched HBA record
// an entry with one item of the given type, the device's version field against the adapter's
// (activeVersion of the record), shared "no".
struct OneImagePerAdapter {
  const wchar_t* type;
  std::wstring ReferenceDevice::*version;
  bool entryTakesDeviceId;  // the entry shows the device's device_id instead of the record's key
};
void AppendOneImagePerAdapter(
    CBaseCmp& component, const OneImagePerAdapter& image,
    const std::function<std::wstring(const hba::HbaAdapterRecord&)>& activeVersion);

}  // namespace framework
