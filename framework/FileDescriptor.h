// The descriptor owner lives with the file checks that the HBA layer shares.
#pragma once

#include "trust/FileDescriptor.h"
