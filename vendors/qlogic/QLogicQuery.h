// What the QLogic flash tool's query ("qlafwupdate /q") says about each HBA instance: the
// multiboot image version and the port name, in tables indexed by instance number.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace QLogicComp {

inline constexpr int kMaxInstances = 64;

struct QueryTables {
  std::array<std::wstring, kMaxInstances> images;  // multiboot image version per instance
  std::array<std::string, kMaxInstances> ports;    // port name, upper case with ":" separators
  int instanceCount = 0;                           // lines / 5, at most kMaxInstances
  // The line, counted from 1, on which a match ran out of the engine's budget: the tables
  // stop there and are not to be used. 0 when every line was decided.
  std::size_t undecidedLine = 0;

  // The image of the last counted instance whose port name equals portWwn; empty when none does.
  std::wstring ActiveImageFor(const std::string& portWwn) const;
};

// Parses the tool's query output. Lines that name an instance outside the tables, and image or
// port lines before any valid instance line, are ignored; a line the engine cannot decide ends
// the parse (undecidedLine).
QueryTables ParseQueryOutput(const std::string& output);

// The tool writes port names as "21-00-00-e0-8b-01-02-03"; the adapter records hold
// "21:00:00:E0:8B:01:02:03".
std::string NormalizePortName(const std::string& text);

}  // namespace QLogicComp
