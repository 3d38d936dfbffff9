// The PCI location of an adapter (subsystem identity, bus, function, domain), which the
// standard attributes lack, from the vendor extension call ZRKFC_GetAdapterAttributes2,
// matched by node WWN: through the HBA API library serving the adapter when that library is
// the vendor's extension library, else by opening the extension library directly.
#pragma once

#include <string>

namespace hba {

class FcHbaAdapter;

// Result of one route: 0 when the route ran through (matched or not), negative on failure.
struct PciLocateDiagnostic {
  int code = 0;
  std::string text;
};

// "libqlsdm", "libemsdm" or "bfahbaapi", from the adapter name.
const char* VendorBaseName(const std::string& adapterName);

// The whole step: picks the route from the serving library's path. Failures leave the
// adapter's PCI fields as they were.
PciLocateDiagnostic LocateAdapterPci(FcHbaAdapter& adapter);
// First route, with the serving library's module handle.
PciLocateDiagnostic LocateThroughServingLibrary(FcHbaAdapter& adapter, void* module);
// Second route's search in the vendor's extension library (the caller unloads and reloads the
// HBA API libraries around it).
PciLocateDiagnostic SearchVendorExtension(FcHbaAdapter& adapter);

}  // namespace hba
