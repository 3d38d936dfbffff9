// The discovery driver: every adapter of the HBA API libraries becomes one fixed-size record.
#pragma once

#include "hba/HbaAdapterRecord.h"

// Appends one record per adapter the HBA API libraries report; always true.
bool DiscoverHbaAdapters(HbaRecordList& records);
