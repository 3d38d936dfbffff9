// Feeds arbitrary text through the hba.conf parser, as if /etc/hba.conf held it. Besides the
// sanitizers' findings it traps on broken invariants: a name or path that would not fit the
// library table, an empty name, a path with characters the cleaning removes, a separator or
// line end left in a name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "hba/HbaConfParser.h"

namespace {

bool IsPathChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '/' || c == '_';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t lineEnds = 0;
  for (char c : text) lineEnds += c == '\n';
  const auto lines = hba::ParseHbaConfText(text);
  // Every accepted line takes at least 3 characters of one read of at most 511.
  FUZZ_CHECK(lines.size() <= lineEnds + 1 + size / 511);
  for (const auto& line : lines) {
    FUZZ_CHECK(!line.name.empty());
    FUZZ_CHECK(line.name.size() < hba::kLibraryNameSize);
    FUZZ_CHECK(line.path.size() < hba::kLibraryPathSize);
    FUZZ_CHECK(line.name.find_first_of(std::string_view("\n\r\0", 3)) == std::string::npos);
    FUZZ_CHECK(line.name[0] != '#');
    for (char c : line.path) FUZZ_CHECK(IsPathChar(c));
  }
  return 0;
}
