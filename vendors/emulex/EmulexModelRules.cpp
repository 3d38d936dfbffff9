#include "vendors/emulex/EmulexModelRules.h"

#include <algorithm>

#include "framework/TextConversion.h"

namespace EmulexComp {
namespace {

struct ModelRule {
  const char* modelContains;
  const wchar_t* kitFirmware;  // null: the reference file's firmware
};

// In this order; the first that holds decides. A model matching none reads its firmware text
// without the first two characters and is offered the reference file's firmware.
constexpr ModelRule kModelRules[] = {
    {"LPe160", kKitFirmware1}, {"LPe320", kKitFirmware2}, {"LPe310", kKitFirmware2},
    {"LPe350", kKitFirmware3}, {"LPe360", kKitFirmware3}, {"LPe371", kKitFirmware4},
    {"LPm371", kKitFirmware4}, {"LPe381", kKitFirmware4}, {"OCe", nullptr},
};

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Versions offered from the reference file without any dot are compared against the
// installed text without its dots as well.
FirmwareVersions FromReference(const std::wstring& referenceFirmware, std::string installed) {
  if (referenceFirmware.find(L'.') == std::wstring::npos)
    installed.erase(std::remove(installed.begin(), installed.end(), '.'), installed.end());
  return {referenceFirmware, ToWide(installed)};
}

// Texts too short to lose two characters give the empty text.
std::string WithoutFirstTwo(const std::string& text) {
  return text.size() < 2 ? std::string() : text.substr(2);
}

}  // namespace

FirmwareVersions FirmwareVersionsFor(const std::string& model, const std::string& kitFirmware,
                                     const std::wstring& referenceFirmware) {
  for (const ModelRule& rule : kModelRules) {
    if (!Contains(model, rule.modelContains)) continue;
    if (rule.kitFirmware != nullptr) return {rule.kitFirmware, ToWide(kitFirmware)};
    return FromReference(referenceFirmware, kitFirmware);
  }
  return FromReference(referenceFirmware, WithoutFirstTwo(kitFirmware));
}

std::wstring InstalledBootCode(const std::string& model, const std::string& kitBootCode) {
  return ToWide(Contains(model, "OCe") ? kitBootCode : WithoutFirstTwo(kitBootCode));
}

bool UsesSplitComparison(const std::string& model) {
  return Contains(model, "LPe120") || Contains(model, "LPe110");
}

}  // namespace EmulexComp
