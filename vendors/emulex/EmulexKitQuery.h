// Decoding the Emulex kit's adapter list: one line per adapter, used only when the whole line
// has the expected shape.
#pragma once

#include <cstddef>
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

struct KitQuery {
  std::vector<KitQueryLine> lines;  // the adapter lines, in order
  // The line, counted from 1, that the engine could not decide within its budgets: decoding
  // stops there, and the lines are not the whole list. 0 when every line was decided.
  std::size_t undecidedLine = 0;
};

// The adapter lines of the kit's whole output; lines that do not match are skipped.
KitQuery DecodeKitQuery(const std::string& output);

// "0" in front until four characters long; longer identifiers unchanged, case kept.
std::string FourCharacterId(const std::string& id);

// vendor.device.subsystem-vendor.subsystem, each in its four-character form.
std::string DeviceKey(const KitQueryLine& line);

}  // namespace EmulexComp
