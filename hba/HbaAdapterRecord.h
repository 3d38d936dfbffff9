// One adapter found through the HBA management libraries, as fixed-size NUL-terminated texts.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace hba {

struct HbaAdapterRecord {
  char node_wwn[256];
  char port_wwn[256];
  char pci_id[256];        // "%.4x%.4x" vendor and device, or "N/A"
  char subsystem_id[256];  // "%.4x%.4x" subsystem vendor and subsystem
  char driver_version[512];
  char firmware_version[256];
  char option_rom_version[256];
  char reserved[256];
  char model[256];
};
static_assert(sizeof(HbaAdapterRecord) == 2560);
static_assert(offsetof(HbaAdapterRecord, port_wwn) == 256);
static_assert(offsetof(HbaAdapterRecord, pci_id) == 512);
static_assert(offsetof(HbaAdapterRecord, subsystem_id) == 768);
static_assert(offsetof(HbaAdapterRecord, driver_version) == 1024);
static_assert(offsetof(HbaAdapterRecord, firmware_version) == 1536);
static_assert(offsetof(HbaAdapterRecord, option_rom_version) == 1792);
static_assert(offsetof(HbaAdapterRecord, reserved) == 2048);
static_assert(offsetof(HbaAdapterRecord, model) == 2304);

// Owns its records; appended to in discovery order, never shrunk during a run.
using HbaRecordList = std::vector<std::unique_ptr<HbaAdapterRecord>>;

}  // namespace hba
