// The plain records of one run: the reference file's contents and the discovery's results.
// Every field has a default, so a record can be written with only the fields that matter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace framework {

struct ReferenceDevice {
  std::wstring type{};
  std::wstring device_id{};
  std::wstring model{};
  std::wstring firmware{};
  std::wstring bios{};
  std::wstring boot{};
  std::wstring duration{};
  std::int32_t bios_present = 2;  // 0 when the "bios" element gave an empty value
};

struct ReferenceData {
  std::wstring discovery_app_path{};
  std::wstring installer_app_path{};
  std::vector<ReferenceDevice> devices{};
};

struct FirmwareItem {
  std::wstring type{};
  std::wstring firmware_id{};
  std::wstring version{};         // what the package would write
  std::wstring active_version{};  // what the adapter has
  std::wstring action{};          // "upgrade", "downgrade", "rewrite" or "unknown"
  std::wstring duration{};
  std::wstring message{};
  std::wstring shared{};
};

struct AdapterEntry {
  std::wstring device_id{};
  std::wstring product_id{};
  std::wstring busnumber{};
  std::wstring funcnumber{};
  std::vector<FirmwareItem> fw_items{};
};

struct ComponentInfo {
  std::wstring os_name{};
  std::wstring type{};
  std::wstring alt_name{};
  std::wstring version{};
  std::wstring takes_effect{};
  std::vector<AdapterEntry> adapters{};
};

}  // namespace framework
