// One adapter of the HBA API libraries: its attributes, its ports and its PCI location.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "hba/FcHbaPort.h"

namespace hba {

// More ports than this are not asked for; a library may report any count.
inline constexpr std::uint32_t kMaxPortsRead = 256;

// Drops trailing characters outside "!".."}" (never the first) and folds runs of blanks.
void TidyText(std::string& text);

class FcHbaAdapter {
 public:
  explicit FcHbaAdapter(int index) : index(index) {}
  // Unloads every HBA API library, for all adapters alike.
  virtual ~FcHbaAdapter();
  FcHbaAdapter(const FcHbaAdapter&) = delete;
  FcHbaAdapter& operator=(const FcHbaAdapter&) = delete;

  // 0 when everything was read, 1 when any step failed; what was read stays.
  int Read();
  void LocatePci();
  std::string NodeWwnText() const;
  // Set from the vendor extension's block by the PCI location step.
  void SetPciLocation(std::uint32_t subsystem, std::uint8_t bus, std::uint8_t function,
                      std::uint8_t domain);

  int Index() const { return index; }
  const std::vector<FcHbaPort>& Ports() const { return ports; }
  const std::string& Name() const { return name; }
  const std::string& Manufacturer() const { return manufacturer; }
  const std::string& SerialNumber() const { return serialNumber; }
  const std::string& Model() const { return model; }
  const std::string& ModelDescription() const { return modelDescription; }
  const std::uint8_t (&NodeWwn() const)[8] { return nodeWwn; }
  const std::string& NodeSymbolicName() const { return nodeSymbolicName; }
  const std::string& HardwareVersion() const { return hardwareVersion; }
  const std::string& DriverVersion() const { return driverVersion; }
  const std::string& OptionRomVersion() const { return optionRomVersion; }
  const std::string& FirmwareVersion() const { return firmwareVersion; }
  std::uint32_t NumberOfPorts() const { return numberOfPorts; }
  const std::string& DriverName() const { return driverName; }
  std::uint32_t SubsystemIdentity() const { return subsystemIdentity; }
  std::uint8_t PciBus() const { return pciBus; }
  std::uint8_t PciFunction() const { return pciFunction; }
  std::uint8_t PciDomain() const { return pciDomain; }

 private:
  int index;
  std::vector<FcHbaPort> ports;
  std::string name = "Undefined";
  std::string manufacturer = "Undefined";
  std::string serialNumber = "Undefined";
  std::string model = "Undefined";
  std::string modelDescription = "Undefined";
  std::uint8_t nodeWwn[8] = {};
  std::string nodeSymbolicName = "Undefined";
  std::string hardwareVersion = "Undefined";
  std::string driverVersion = "Undefined";
  std::string optionRomVersion = "Undefined";
  std::string firmwareVersion = "Undefined";
  std::uint32_t numberOfPorts = 0;
  std::string driverName = "Undefined";
  std::uint32_t subsystemIdentity = 0;
  std::uint8_t pciBus = 0;
  std::uint8_t pciFunction = 0;
  std::uint8_t pciDomain = 0;
  std::mutex lock;
};

}  // namespace hba
