// The PCI vendor and device identifiers of an adapter, read from sysfs.
#pragma once

#include <cstdint>
#include <string>

namespace hba {

// The pci_id text ("%.4x%.4x" vendor and device) of the PCI function at
// domain:bus:*.function whose subsystem matches, or "N/A".
std::string LookUpPciIdentity(std::uint8_t domain, std::uint8_t bus, std::uint8_t function,
                              std::uint16_t subsystemVendor, std::uint16_t subsystem);

}  // namespace hba
