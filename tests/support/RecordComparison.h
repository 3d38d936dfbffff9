// Equality and printing of the run's records, so that a test compares a record whole and a
// failure shows every field by name. Declared beside the records (namespace framework), where
// the test macros find them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <ostream>
#include <tuple>

#include "framework/Records.h"

namespace testsupport::records {

// Each record's fields in declaration order, and their names in the same order.
inline auto Fields(const framework::ReferenceDevice& d) {
  return std::tie(d.type, d.device_id, d.model, d.firmware, d.bios, d.boot, d.duration,
                  d.bios_present);
}
inline auto Names(const framework::ReferenceDevice&) {
  return std::array{"type", "device_id", "model",    "firmware",
                    "bios", "boot",      "duration", "bios_present"};
}
inline auto Fields(const framework::ReferenceData& r) {
  return std::tie(r.discovery_app_path, r.installer_app_path, r.devices);
}
inline auto Names(const framework::ReferenceData&) {
  return std::array{"discovery_app_path", "installer_app_path", "devices"};
}
inline auto Fields(const framework::FirmwareItem& i) {
  return std::tie(i.type, i.firmware_id, i.version, i.active_version, i.action, i.duration,
                  i.message, i.shared);
}
inline auto Names(const framework::FirmwareItem&) {
  return std::array{"type",   "firmware_id", "version", "active_version",
                    "action", "duration",    "message", "shared"};
}
inline auto Fields(const framework::AdapterEntry& e) {
  return std::tie(e.device_id, e.product_id, e.busnumber, e.funcnumber, e.fw_items);
}
inline auto Names(const framework::AdapterEntry&) {
  return std::array{"device_id", "product_id", "busnumber", "funcnumber", "fw_items"};
}
inline auto Fields(const framework::ComponentInfo& c) {
  return std::tie(c.os_name, c.type, c.alt_name, c.version, c.takes_effect, c.adapters);
}
inline auto Names(const framework::ComponentInfo&) {
  return std::array{"os_name", "type", "alt_name", "version", "takes_effect", "adapters"};
}

// "{name: value, ...}" with each value as the test framework prints it.
template <class Record>
void PrintFields(const Record& record, std::ostream* os) {
  const auto names = Names(record);
  static_assert(std::tuple_size_v<decltype(names)> == std::tuple_size_v<decltype(Fields(record))>);
  std::size_t n = 0;
  *os << '{';
  std::apply(
      [&](const auto&... field) {
        ((*os << (n == 0 ? "" : ", ") << names[n] << ": " << ::testing::PrintToString(field), ++n),
         ...);
      },
      Fields(record));
  *os << '}';
}

}  // namespace testsupport::records

#define FCHBA_TEST_RECORD(Record)                                              \
  inline bool operator==(const Record& a, const Record& b) {                   \
    return testsupport::records::Fields(a) == testsupport::records::Fields(b); \
  }                                                                            \
  inline void PrintTo(const Record& record, std::ostream* os) {                \
    testsupport::records::PrintFields(record, os);                             \
  }

namespace framework {

FCHBA_TEST_RECORD(ReferenceDevice)
FCHBA_TEST_RECORD(ReferenceData)
FCHBA_TEST_RECORD(FirmwareItem)
FCHBA_TEST_RECORD(AdapterEntry)
FCHBA_TEST_RECORD(ComponentInfo)

}  // namespace framework

#undef FCHBA_TEST_RECORD
