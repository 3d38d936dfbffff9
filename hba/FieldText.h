// A fixed-size text field of a library block or an adapter record, which need not be
// NUL-terminated: the text up to the first NUL or the end of the field.
#pragma once

#include <cstddef>
#include <string>

template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return std::string(field, length);
}
