#include "vendors/emulex/EmulexKitQuery.h"

#include <memory>

#include "framework/TextConversion.h"
#include "regex/Matcher.h"
#include "regex/Pattern.h"

using framework::SplitLines;

namespace EmulexComp {

const char kKitQueryPattern[] =
    R"(HBA=(.+),.*PCI ID=(\w{1,4}),.*VID=(\w{1,4}),.*SSID=(\w{1,4}),.*SVID=(\w{1,4}),)"
    R"(.*Firmware=(.+),.*Boot Code=([\w\.]+).*)";

std::vector<KitQueryLine> DecodeKitQuery(const std::string& output) {
  std::vector<KitQueryLine> lines;
  std::unique_ptr<Pattern> pattern = Pattern::compile(kKitQueryPattern, Pattern::DotAll);
  if (!pattern) return lines;
  for (const std::string& line : SplitLines(output)) {
    std::unique_ptr<Matcher> matcher = pattern->newMatcherOn(line);
    if (!matcher || !matcher->matchWhole()) continue;
    std::vector<std::string> groups = matcher->groupTexts(false);
    if (groups.size() < 7) continue;
    lines.push_back({groups[0], groups[1], groups[2], groups[3], groups[4], groups[5], groups[6]});
  }
  return lines;
}

std::string FourCharacterId(const std::string& id) {
  if (id.size() >= 4) return id;
  return std::string(4 - id.size(), '0') + id;
}

std::string DeviceKey(const KitQueryLine& line) {
  return FourCharacterId(line.vendorId) + "." + FourCharacterId(line.pciId) + "." +
         FourCharacterId(line.subsystemVendorId) + "." + FourCharacterId(line.subsystemId);
}

}  // namespace EmulexComp
