/*
 * Hands out the version text that FCHBA_VERSION holds at compile time.
 */
#include "framework/ProgramVersion.h"

namespace framework {

const char* ProgramVersion() {
  return FCHBA_VERSION;
}

}  // namespace framework
