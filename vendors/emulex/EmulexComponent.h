// The Emulex component: discovers adapters through the Emulex flash kit's query and flashes
// them with the same kit. It does not use the HBA management libraries: hbaRecords stays empty.
#pragma once

#include <string>

#include "framework/CBaseCmp.h"

namespace EmulexComp {

class CComponent : public framework::CBaseCmp {
 public:
  CComponent() = default;
  ~CComponent() override = default;

  // PrepareKit, then one adapter entry for every line of the kit's query that matches a
  // reference device: a firmware item, and a boot item unless the device's bios_present is 0
  // (EmulexModelRules.h says how each model family reads its versions). False when the kit
  // could not be prepared or its query could not run (it logs why); a query that matches
  // nothing gives an empty list and true.
  bool Discover() override;
  // The text up to its first blank.
  std::wstring NormalizeVersion(std::wstring text) override;
  // Judges the package folder and its one kit archive, unpacks the archive through a private
  // folder, places its one kit folder in the package folder and judges the kit script; 0 when
  // ready (the script is kept for Flash), else 1 after logging "FAILED!" and the reason.
  int PrepareKit() override;
  // Judges the kept kit script again, runs it with "/update" (or "/f" when forced), its output
  // appended to the log, and maps the kit's exit code to the result code, logging the kit's
  // message; codes without a row are passed through. 7 when the script is not ready.
  int Flash() override;

 private:
  // "./FOLDER/lx/elxflash.sh" of the kit that PrepareKit unpacked; empty before.
  std::string kitScript_;
};

}  // namespace EmulexComp
