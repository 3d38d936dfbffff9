/*
 * Reads one adapter through the HBA API into members of its own: Read finds the adapter's name by
 * index, opens it by that name, copies and tidies the attribute texts and builds a port object for
 * each port that answers. LocatePci is a separate step whose findings come back through
 * SetPciLocation.
 */
#include "hba/FcHbaAdapter.h"

#include <algorithm>
#include <cstring>

#include "hba/FieldText.h"
#include "hba/HbaLoader.h"
#include "hba/PciLocation.h"
#include "hba/WwnText.h"

namespace hba {

void TidyText(std::string& text) {
  while (text.size() > 1 && !(text.back() >= '!' && text.back() <= '}')) text.pop_back();
  // Only neighbouring blanks count as equal, so "a  b" becomes "a b" while "aa" stays.
  text.erase(
      std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
      text.end());
}

FcHbaAdapter::~FcHbaAdapter() {
  HBA_FreeLibrary();
}

int FcHbaAdapter::Read() {
  std::lock_guard<std::mutex> guard(lock);
  char nameBuffer[256] = {};
  if (HBA_GetAdapterName(static_cast<HBA_UINT32>(index), nameBuffer) != HBA_STATUS_OK) return 1;
  name = FieldText(nameBuffer);

  // From here on a handle is open, so every way out has to close it.
  HBA_HANDLE handle = HBA_OpenAdapter(name.c_str());
  if (handle == 0) return 1;
  HBA_ADAPTERATTRIBUTES block{};
  if (HBA_GetAdapterAttributes(handle, &block) != HBA_STATUS_OK) {
    HBA_CloseAdapter(handle);
    return 1;
  }

  int result = 0;
  ports.clear();
  manufacturer = FieldText(block.Manufacturer);
  serialNumber = FieldText(block.SerialNumber);
  model = FieldText(block.Model);
  modelDescription = FieldText(block.ModelDescription);
  std::memcpy(nodeWwn, block.NodeWWN.wwn, sizeof nodeWwn);
  nodeSymbolicName = FieldText(block.NodeSymbolicName);
  hardwareVersion = FieldText(block.HardwareVersion);
  driverVersion = FieldText(block.DriverVersion);
  optionRomVersion = FieldText(block.OptionROMVersion);
  firmwareVersion = FieldText(block.FirmwareVersion);
  numberOfPorts = block.NumberOfPorts;
  driverName = FieldText(block.DriverName);
  subsystemIdentity = block.VendorSpecificID;
  for (std::string* text : {&serialNumber, &modelDescription, &manufacturer, &hardwareVersion,
                            &optionRomVersion, &firmwareVersion})
    TidyText(*text);

  // A port whose attributes fail is skipped: if port 1 of 3 fails, the list holds indexes 0 and 2,
  // so position and port index can differ.
  for (HBA_UINT32 i = 0; i < std::min(numberOfPorts, kMaxPortsRead); ++i) {
    HBA_PORTATTRIBUTES portBlock{};
    if (HBA_GetAdapterPortAttributes(handle, i, &portBlock) != HBA_STATUS_OK) {
      result = 1;
      continue;
    }
    FcHbaPort port;
    port.FillFromAttributes(portBlock, i);
    // Failed statistics still keep the port, with its counters at 0, but make the result 1.
    HBA_PORTSTATISTICS statistics{};
    if (HBA_GetPortStatistics(handle, i, &statistics) != HBA_STATUS_OK)
      result = 1;
    else
      port.UpdateStatistics(statistics);
    ports.push_back(port);
  }
  HBA_CloseAdapter(handle);
  return result;
}

void FcHbaAdapter::LocatePci() {
  LocateAdapterPci(*this);
}

std::string FcHbaAdapter::NodeWwnText() const {
  return WwnText(nodeWwn);
}

void FcHbaAdapter::SetPciLocation(std::uint32_t subsystem, std::uint8_t bus, std::uint8_t function,
                                  std::uint8_t domain) {
  // Replaces the value Read took from VendorSpecificID, so a later Read would overwrite it again.
  subsystemIdentity = subsystem;
  pciBus = bus;
  pciFunction = function;
  pciDomain = domain;
}

}  // namespace hba
