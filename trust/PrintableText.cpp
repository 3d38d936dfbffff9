/*
 * Masks control bytes in a copy; the unsigned cast spares bytes from 0x80 up.
 */
#include "trust/PrintableText.h"

namespace trust {

std::string Printable(const std::string& text) {
  std::string shown = text;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

}  // namespace trust
