// A world-wide name as eight upper-case hexadecimal bytes joined by ":".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace hba {

inline std::string WwnText(const std::uint8_t (&wwn)[8]) {
  char text[24];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X:%02X:%02X", wwn[0], wwn[1],
                wwn[2], wwn[3], wwn[4], wwn[5], wwn[6], wwn[7]);
  return text;
}

}  // namespace hba
