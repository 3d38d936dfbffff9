// Fixed-size text fields of library blocks, loader tables and adapter records.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace hba {

// A field need not be NUL-terminated: the text up to the first NUL or the end of the field.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return std::string(field, length);
}

// Stores text NUL-terminated, cut to what fits.
template <std::size_t N>
void CopyToField(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace hba
