/*
 * Turns the adapters that the HBA API libraries report into fixed-size records, and explains an
 * empty result. Discovery first collects the adapter objects, then copies each into a record, and
 * only then destroys the objects, which unloads the libraries. The explanation reads the outcome
 * of the last load, so it has a meaning only after a discovery.
 */
#include "hba/HbaDiscovery.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "hba/FcHbaMRA.h"
#include "hba/FieldText.h"
#include "hba/HbaLoader.h"
#include "hba/PciIdentity.h"

namespace hba {

namespace {

std::unique_ptr<HbaAdapterRecord> MakeRecord(const FcHbaAdapter& adapter) {
  auto record = std::make_unique<HbaAdapterRecord>();
  CopyToField(record->node_wwn, adapter.NodeWwnText());
  // Without ports there is no first port to name.
  CopyToField(record->port_wwn, adapter.Ports().empty() ? "" : adapter.Ports()[0].PortWwnText());
  CopyToField(record->driver_version, adapter.DriverVersion());
  CopyToField(record->option_rom_version, adapter.OptionRomVersion());
  CopyToField(record->firmware_version, adapter.FirmwareVersion());
  CopyToField(record->model, adapter.Model());
  // The identity holds the subsystem vendor in its low 16 bits and the subsystem in its high 16:
  // 0x12345678 gives vendor 0x5678 and subsystem 0x1234, written below as "56781234".
  std::uint16_t subsystemVendor = adapter.SubsystemIdentity() & 0xFFFF;
  std::uint16_t subsystem = adapter.SubsystemIdentity() >> 16;
  CopyToField(record->pci_id, LookUpPciIdentity(adapter.PciDomain(), adapter.PciBus(),
                                                adapter.PciFunction(), subsystemVendor, subsystem));
  std::snprintf(record->subsystem_id, sizeof record->subsystem_id, "%.4x%.4x", subsystemVendor,
                subsystem);
  return record;
}

}  // namespace

bool DiscoverHbaAdapters(HbaRecordList& records) {
  FcHbaMRA access;
  access.Init();
  std::vector<std::unique_ptr<FcHbaAdapter>> adapters;
  int status = 0;
  // The next adapter is found from the previous one, so each object is stored before the loop step
  // reads adapters.back(). A null pointer ends the loop; a failed status does not.
  for (auto adapter = access.GetFirstAdapter(status); adapter;
       adapter = access.GetNextAdapter(*adapters.back(), status)) {
    if (status != 0) std::cout << "MRA get returned failed status!" << std::endl;
    adapters.push_back(std::move(adapter));
  }
  for (const auto& adapter : adapters) records.push_back(MakeRecord(*adapter));
  adapters.clear();
  // Without any adapter object nothing has unloaded the libraries yet.
  HBA_FreeLibrary();
  return true;
}

std::string NoAdapterReason() {
  const LoadOutcome load = LastLoadOutcome();
  // The open error is tested first: listed and loaded stay 0 when the file did not open, so the
  // later tests would blame the list.
  if (load.confError == ENOENT)
    return "WARNING! : There is no /etc/hba.conf, so no HBA library was loaded.";
  if (load.confError != 0)
    return std::string("WARNING! : /etc/hba.conf cannot be read (") +
           std::strerror(load.confError) + "), so no HBA library was loaded.";
  if (load.listed == 0) return "WARNING! : /etc/hba.conf lists no HBA library.";
  if (load.loaded == 0)
    return "WARNING! : No HBA library that /etc/hba.conf lists could be loaded (standard error "
           "says why).";
  return "WARNING! : The HBA libraries that /etc/hba.conf lists found no adapter.";
}

}  // namespace hba
