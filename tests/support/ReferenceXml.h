// A reference.xml text for tests, in the shape an update package carries.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Every field has a default, so tests name only the fields they care about.
struct ReferenceEntry {
  std::string deviceId{};
  std::string model{};
  std::string firmware{};
  std::string bios{};
  std::string duration = "180";
  std::string boot{};
  std::string type = "FC HBA";
};

inline std::string ReferenceXml(const std::vector<ReferenceEntry>& devices) {
  std::string xml =
      "<?xml version=\"1.0\"?>\n"
      "<kovra_fchba_reference>\n"
      "  <discovery_app_path><![CDATA[./fchba-update /d discovery.xml]]></discovery_app_path>\n"
      "  <installer_app_path><![CDATA[./fchba-update]]></installer_app_path>\n"
      "  <devices>\n";
  auto element = [](const char* name, const std::string& value) {
    return std::string("      <") + name + " value=\"" + value + "\"/>\n";
  };
  for (const ReferenceEntry& d : devices) {
    xml += "    <device>\n";
    xml += element("type", d.type);
    xml += element("device_id", d.deviceId);
    xml += element("model", d.model);
    xml += element("firmware", d.firmware);
    xml += element("bios", d.bios);
    xml += element("boot", d.boot);
    xml += element("duration", d.duration);
    xml += "    </device>\n";
  }
  return xml + "  </devices>\n</kovra_fchba_reference>\n";
}

}  // namespace testsupport
