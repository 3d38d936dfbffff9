// Names as console and log lines show them. A folder, file or library name is anyone's to
// choose, and a line end in it, shown as it is, would end the line and forge the next one.
#pragma once

#include <string>

namespace trust {

// The text with every control character (below 0x20, and 0x7F) shown as "?".
std::string Printable(const std::string& text);

}  // namespace trust
