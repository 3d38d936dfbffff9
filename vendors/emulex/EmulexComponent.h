// The Emulex component: discovers adapters through the Emulex flash kit's query and flashes
// them with the same kit.
#pragma once

#include <string>

#include "framework/CBaseCmp.h"

namespace EmulexComp {

class CComponent : public CBaseCmp {
 public:
  CComponent() = default;
  ~CComponent() override = default;

  bool Discover() override;
  std::wstring NormalizeVersion(std::wstring text) override;
  int PrepareKit() override;
  int Flash() override;

 private:
  // "./FOLDER/lx/elxflash.sh" of the kit that PrepareKit unpacked; empty before.
  std::string kitScript_;
};

}  // namespace EmulexComp
