// The QLogic component: keeps the base discovery through the HBA management libraries, asks the
// QLogic flash tool which multiboot image each port carries, and flashes with the same tool.
#pragma once

#include <string>

#include "framework/CBaseCmp.h"
#include "framework/FlashEngine.h"

namespace QLogicComp {

class CComponent : public framework::CBaseCmp {
 public:
  CComponent() = default;
  ~CComponent() override = default;

  std::wstring NormalizeVersion(std::wstring text) override;
  bool BuildAdapterList() override;
  // The package folder and what it carries, judged before anything is queried or flashed.
  int PrepareKit() override;
  int Flash() override;
  // The base lookup, then the first reference device whose device_id contains the key.
  int FindReferenceDevice(const std::wstring& deviceId) override;

  // The flash tool's outcome as the component's result code.
  static int FlashResult(const framework::FlashToolResult& tool);
};

}  // namespace QLogicComp
