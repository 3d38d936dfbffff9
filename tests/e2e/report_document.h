// The self-discovery report as the program writes it, built from its parts, so that end-to-end
// tests can compare the whole document byte for byte.
#pragma once

#include <string>

namespace e2e {

inline std::string ReportValue(const char* indent, const char* name, const std::string& value) {
  return std::string(indent) + "<" + name + " value=\"" + value + "\"/>\n";
}

// One fw_item; the firmware id and the message are empty for every vendor.
inline std::string Item(const std::string& type, const std::string& version,
                        const std::string& active, const std::string& action,
                        const std::string& shared, const std::string& duration = "180") {
  const char* in = "        ";
  return "      <fw_item>\n" + ReportValue(in, "type", type) + ReportValue(in, "firmware_id", "") +
         ReportValue(in, "version", version) + ReportValue(in, "active_version", active) +
         ReportValue(in, "action", action) + ReportValue(in, "duration", duration) +
         ReportValue(in, "message", "") + ReportValue(in, "shared", shared) + "      </fw_item>\n";
}

// One device with empty bus and function numbers, as every vendor reports it.
inline std::string Device(const std::string& id, const std::string& product,
                          const std::string& items) {
  const char* in = "      ";
  return "    <device>\n" + ReportValue(in, "device_id", id) +
         ReportValue(in, "product_id", product) + ReportValue(in, "busnumber", "") +
         ReportValue(in, "funcnumber", "") + items + "    </device>\n";
}

// The whole document; the root values other than type stay empty.
inline std::string Report(const std::string& type, const std::string& devices) {
  const char* in = "  ";
  return "<?xml version=\"1.0\"?>\n<qv_rom_discovery version=\"2.0.0.0\">\n" +
         ReportValue(in, "type", type) + ReportValue(in, "alt_name", "") +
         ReportValue(in, "version", "") + ReportValue(in, "takes_effect", "") +
         (devices.empty() ? std::string("  <devices/>\n")
                          : "  <devices>\n" + devices + "  </devices>\n") +
         "</qv_rom_discovery>\n";
}

}  // namespace e2e
