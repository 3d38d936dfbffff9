/*
 * Builds the text shown after a self-discovery run: DryRunTable adds one line per firmware image,
 * then FlashOutlook closes with one sentence chosen from the adapters' combined action. Nothing is
 * printed here; the caller gets the string.
 */
#include "framework/DryRunTable.h"

#include "framework/TextConversion.h"
#include "framework/VersionCompare.h"

namespace framework {

namespace {

std::string Shown(const std::wstring& text) {
  return text.empty() ? std::string("-") : ToMultibyte(text);
}

// What a run without /d would do with these adapters, as the run sequence decides it.
std::string FlashOutlook(const ComponentInfo& info) {
  if (info.adapters.empty())
    return "A flash run would do nothing: no supported adapter was found.\n";
  switch (SummarizeActions(info.adapters)) {
    case kActionUpgrade:
      return "A flash run would update the images marked upgrade, and the machine would need a "
             "reboot.\n";
    case kActionRewrite:
      return "A flash run would do nothing: every image is up to date.\n";
    // Both cases leave the switch for the sentence about /f below.
    case kActionNone:
    case kActionDowngrade:
      break;
  }
  return "A flash run would do nothing unless forced with /f: no image needs an upgrade.\n";
}

}  // namespace

std::string DryRunTable(const ComponentInfo& info) {
  std::string table;
  for (const AdapterEntry& adapter : info.adapters) {
    // An adapter without images adds no line, yet it keeps FlashOutlook from saying that no
    // supported adapter was found.
    for (const FirmwareItem& item : adapter.fw_items) {
      table += "  " + Shown(adapter.device_id) + " " + Shown(adapter.product_id) + " " +
               Shown(item.type) + ": installed " + Shown(item.active_version) + ", package " +
               Shown(item.version) + ", " + Shown(item.action) + "\n";
    }
  }
  return table + FlashOutlook(info);
}

}  // namespace framework
