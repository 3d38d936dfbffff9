// Decoding the Emulex kit's adapter list: one line per adapter, used only when the whole line
// has the expected shape.
#pragma once

#include <string>
#include <vector>

namespace EmulexComp {

// The fields of one adapter line, narrow, exactly as the kit printed them.
struct KitQueryLine {
  std::string model;              // "HBA="
  std::string pciId;              // "PCI ID=": the PCI device identifier
  std::string vendorId;           // "VID="
  std::string subsystemId;        // "SSID="
  std::string subsystemVendorId;  // "SVID="
  std::string firmware;           // "Firmware="
  std::string bootCode;           // "Boot Code="
};

extern const char kKitQueryPattern[];

// The adapter lines of the kit's whole output, in order. Lines that do not match, or that the
// engine cannot decide within its budgets, are skipped.
std::vector<KitQueryLine> DecodeKitQuery(const std::string& output);

// "0" in front until four characters long; longer identifiers unchanged, case kept.
std::string FourCharacterId(const std::string& id);

// vendor.device.subsystem-vendor.subsystem, each in its four-character form.
std::string DeviceKey(const KitQueryLine& line);

}  // namespace EmulexComp
