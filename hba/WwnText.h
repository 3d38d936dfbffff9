// A world-wide name as eight upper-case hexadecimal bytes joined by ":".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string WwnText(const std::uint8_t (&wwn)[8]) {
  char text[24];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X:%02X:%02X", wwn[0], wwn[1],
                wwn[2], wwn[3], wwn[4], wwn[5], wwn[6], wwn[7]);
  return text;
}

// A fixed-size text field of a library's block, which need not be NUL-terminated.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return std::string(field, length);
}
