#include "vendors/emulex/EmulexModelRules.h"

#include <algorithm>
#include <array>

#include "framework/TextConversion.h"

using framework::ToWide;

namespace EmulexComp {
namespace {

struct ModelFamily {
  std::array<const char*, 3> modelTexts;  // the model contains one of these; unused ones null
  const wchar_t* kitFirmware = nullptr;   // null: the reference file's firmware
  bool firmwareWhole = false;             // else without its first two characters
  bool bootCodeWhole = false;             // else without its first two characters
  bool splitComparison = false;           // else the whole texts are compared
};

// The firmware is decided by the first family that holds, in this order; a model of none
// reads it like the LPe120 family. The boot code and the comparison are decided by any family
// that holds, so a model naming two families takes each from where it is set.
constexpr ModelFamily kModelFamilies[] = {
    {.modelTexts = {"LPe160"}, .kitFirmware = kLPe160KitFirmware, .firmwareWhole = true},
    {.modelTexts = {"LPe320", "LPe310"}, .kitFirmware = kLPe320KitFirmware, .firmwareWhole = true},
    {.modelTexts = {"LPe350", "LPe360"}, .kitFirmware = kLPe350KitFirmware, .firmwareWhole = true},
    {.modelTexts = {"LPe371", "LPm371", "LPe381"},
     .kitFirmware = kLPe371KitFirmware,
     .firmwareWhole = true},
    {.modelTexts = {"OCe"}, .firmwareWhole = true, .bootCodeWhole = true},
    {.modelTexts = {"LPe120"}, .splitComparison = true},
    {.modelTexts = {"LPe110"}, .splitComparison = true},
};

bool Holds(const ModelFamily& family, const std::string& model) {
  return std::any_of(family.modelTexts.begin(), family.modelTexts.end(), [&](const char* text) {
    return text != nullptr && model.find(text) != std::string::npos;
  });
}

const ModelFamily* FirstFamily(const std::string& model) {
  for (const ModelFamily& family : kModelFamilies)
    if (Holds(family, model)) return &family;
  return nullptr;
}

bool AnyFamily(const std::string& model, bool ModelFamily::*flag) {
  return std::any_of(
      std::begin(kModelFamilies), std::end(kModelFamilies),
      [&](const ModelFamily& family) { return family.*flag && Holds(family, model); });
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
  const ModelFamily* family = FirstFamily(model);
  if (family != nullptr && family->kitFirmware != nullptr)
    return {family->kitFirmware, ToWide(kitFirmware)};
  const bool whole = family != nullptr && family->firmwareWhole;
  return FromReference(referenceFirmware, whole ? kitFirmware : WithoutFirstTwo(kitFirmware));
}

std::wstring InstalledBootCode(const std::string& model, const std::string& kitBootCode) {
  return ToWide(AnyFamily(model, &ModelFamily::bootCodeWhole) ? kitBootCode
                                                              : WithoutFirstTwo(kitBootCode));
}

bool UsesSplitComparison(const std::string& model) {
  return AnyFamily(model, &ModelFamily::splitComparison);
}

}  // namespace EmulexComp
