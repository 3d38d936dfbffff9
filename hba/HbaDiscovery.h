// The discovery driver: every adapter of the HBA API libraries becomes one fixed-size record.
#pragma once

#include <string>

#include "hba/HbaAdapterRecord.h"

namespace hba {

// Appends one record per adapter the HBA API libraries report, in their order, after the
// records already held; always true, since no adapter is no failure. An adapter that could not
// be read whole still gives its record, with what was read, and "MRA get returned failed
// status!" on the console. The libraries are loaded for the call and unloaded before it
// returns (HbaLoader.h); the records hold copies, nothing of the libraries.
bool DiscoverHbaAdapters(HbaRecordList& records);

// After a discovery that found no adapter, the one line that says why, without its line end:
// no /etc/hba.conf, no library listed, none could be loaded (standard error said why for each),
// or the libraries found no adapter.
std::string NoAdapterReason();

}  // namespace hba
