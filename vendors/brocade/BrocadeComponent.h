// The Brocade component: keeps the base discovery through the HBA management libraries, compares
// each adapter's option ROM version with the package's boot code, and flashes the boot image
// with the Brocade tool.
#pragma once

#include <string>

#include "framework/CBaseCmp.h"
#include "framework/FlashEngine.h"

namespace BrocadeComp {

class CComponent : public framework::CBaseCmp {
 public:
  CComponent() = default;
  ~CComponent() override = default;

  // The last run of four dot-separated numbers in the text, or the text unchanged.
  std::wstring NormalizeVersion(std::wstring text) override;
  // A "Boot BIOS ROM" entry per matched HBA record, from its option ROM version; always true.
  bool BuildAdapterList() override;
  // 0 when the package folder, the tool and its image may be used, else 1 after logging why.
  int PrepareKit() override;
  // Runs the tool on the image (the flags play no part), its output logged; FlashResult of it.
  int Flash() override;
  // The flash tool's outcome as the component's result code: 1 for exit code 0, otherwise 7.
  static int FlashResult(const framework::FlashToolResult& tool);

  // Whether the running kernel is 2.6.32 or later; logs what it read.
  bool IsKernelSupported();
  // The same check for a given kernel release text.
  bool IsKernelReleaseSupported(const std::string& release);
};

}  // namespace BrocadeComp
