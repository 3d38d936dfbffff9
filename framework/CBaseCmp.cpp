/*
 * Supplies the default behaviour that vendor components inherit or override. Discover fixes the
 * order: PrepareKit, then the HBA query, then the header fields of info, then BuildAdapterList,
 * each step running only if those before it succeeded. The lookup and key helpers serve the list
 * building, and the results gather in info, which the report and the overall action read.
 */
#include "framework/CBaseCmp.h"

#include "hba/FieldText.h"

#include <strings.h>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "framework/DiscoveryReport.h"
#include "framework/TextConversion.h"
#include "framework/VersionCompare.h"
#include "hba/HbaDiscovery.h"

namespace framework {

CBaseCmp::CBaseCmp() = default;  // the log member creates the log directory and file

CBaseCmp::~CBaseCmp() = default;

bool CBaseCmp::Discover() {
  // Nothing is queried while the package's tools are unsafe to run.
  if (PrepareKit() != 0) return false;
  hba::DiscoverHbaAdapters(hbaRecords);
  if (hbaRecords.empty()) {
    log.Write("WARNING! : No supported adapters found.\n");
    log.Write(hba::NoAdapterReason() + "\n");
    return false;
  }
  // The type is taken from the first reference device alone and stays empty when there is none.
  info.type = reference.devices.empty() ? std::wstring() : reference.devices.front().type;
  info.alt_name.clear();
  info.version.clear();
  info.takes_effect.clear();
  return BuildAdapterList();
}

std::wstring CBaseCmp::NormalizeVersion(std::wstring text) {
  return text;
}

bool CBaseCmp::BuildAdapterList() {
  return true;
}

int CBaseCmp::PrepareKit() {
  return 0;
}

int CBaseCmp::Flash() {
  return 0;
}

bool CBaseCmp::WriteDiscoveryReport() {
  return WriteDiscoveryXml(info, discoveryOutputPath).saved();
}

// With duplicate ids the first entry wins, so the order of reference.devices matters.
int CBaseCmp::FindReferenceDevice(const std::wstring& deviceId) {
  const auto& devices = reference.devices;
  for (std::size_t i = 0; i < devices.size(); ++i)
    if (wcscasecmp(devices[i].device_id.c_str(), deviceId.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

int CBaseCmp::CompareVersions(std::wstring a, std::wstring b) const {
  return CompareVersionTexts(a, b);
}

OverallActionCode CBaseCmp::OverallAction() const {
  return SummarizeActions(info.adapters);
}

void CBaseCmp::SetSilent() {
  log.SetConsoleOff(true);
}

bool CBaseCmp::HasAdapters() const {
  return !info.adapters.empty();
}

// A bad index or an empty slot gives an empty key. With pci_id "10772532" and subsystem_id
// "10770139" the key is "1077.2532.1077.0139"; with the subsystem "N/A" it is "1077.2532".
std::wstring CBaseCmp::FormatDeviceId(std::size_t index) const {
  if (index >= hbaRecords.size() || hbaRecords[index] == nullptr) return std::wstring();
  const hba::HbaAdapterRecord& record = *hbaRecords[index];
  std::string text;
  const std::string pciId = hba::FieldText(record.pci_id);
  if (strcasecmp(pciId.c_str(), "N/A") != 0) text = pciId;
  const std::string subsystemId = hba::FieldText(record.subsystem_id);
  if (strcasecmp(subsystemId.c_str(), "N/A") != 0) text += subsystemId;
  // A dot before every fourth character: AAAABBBB becomes AAAA.BBBB.
  std::string dotted;
  // The dots are placed by position in the joined text, so an id whose length is no multiple of
  // four shifts the groups after it.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0 && i % 4 == 0) dotted += '.';
    dotted += text[i];
  }
  return WidenBytes(dotted);
}

std::wstring CBaseCmp::ToUpper(const std::wstring& text) {
  std::wstring result(text);
  // towupper follows the current C locale and maps one character to one, so the length never
  // changes.
  for (wchar_t& c : result) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return result;
}

}  // namespace framework
