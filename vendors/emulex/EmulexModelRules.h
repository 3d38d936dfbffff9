// How the Emulex model families read their version texts and which firmware they are offered.
#pragma once

#include <string>

namespace EmulexComp {

// Firmware that ships inside the kit, one per model family; for those families the kit's
// version is the one available, whatever the reference file says.
inline constexpr wchar_t kLPe160KitFirmware[] = L"14.4.731.21";  // LPe160
inline constexpr wchar_t kLPe320KitFirmware[] = L"14.4.731.21";  // LPe320, LPe310
inline constexpr wchar_t kLPe350KitFirmware[] = L"14.4.731.21";  // LPe350, LPe360
inline constexpr wchar_t kLPe371KitFirmware[] = L"14.4.731.21";  // LPe371, LPm371, LPe381

struct FirmwareVersions {
  std::wstring available;  // what a flash would write
  std::wstring installed;  // what the adapter runs, in the form it is compared in
};

// The first family whose model text the model contains decides; the kit's firmware text is
// used whole or without its first two characters, and where the available version has no dot
// at all, the dots of the installed text go too.
FirmwareVersions FirmwareVersionsFor(const std::string& model, const std::string& kitFirmware,
                                     const std::wstring& referenceFirmware);

// The kit's boot code text: whole for the OCe family, else without its first two characters.
std::wstring InstalledBootCode(const std::string& model, const std::string& kitBootCode);

// The LPe120 and LPe110 families compare their firmware by the split comparison.
bool UsesSplitComparison(const std::string& model);

}  // namespace EmulexComp
