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

  // The text up to its first blank, without its first "v.".
  std::wstring NormalizeVersion(std::wstring text) override;
  // A "Multiboot Image" entry per matched HBA record, from the tool's query; false if it can't run.
  bool BuildAdapterList() override;
  // 0 when the package folder and the tool may be used, else 1 after logging why.
  int PrepareKit() override;
  // Runs the tool (with /s, /f as the flags say), its output logged; FlashResult of its outcome.
  int Flash() override;
  // The base lookup, then the first device whose device_id contains the key; -1 for the empty key.
  int FindReferenceDevice(const std::wstring& deviceId) override;

  // The flash tool's outcome as the component's result code.
  static int FlashResult(const framework::FlashToolResult& tool);
};

}  // namespace QLogicComp
