// Reading "reference.xml" from the working directory into the run's ReferenceData.
#pragma once

#include "framework/Records.h"

namespace framework {

// Appends what the file holds to reference: each device after those already there, in file
// order, and a path element whose first child is a CDATA section replaces the path held.
// Nothing is cleared first, so a second call adds the devices again.
//
// False, with reference untouched, when the file is missing, not a regular file, empty or
// larger than 16 MiB, unreadable, not well-formed, or declares entities; the parser's reasons
// go to standard error, naming the file and the line but none of its content. A root of
// another name or missing elements are no failure: the run then finds no reference device.
// The XML library stays initialised afterwards, for the report writer of the same run.
bool LoadReference(ReferenceData& reference);

}  // namespace framework
