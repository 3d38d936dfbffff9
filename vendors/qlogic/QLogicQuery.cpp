#include "vendors/qlogic/QLogicQuery.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "framework/TextConversion.h"
#include "framework/WholeMatch.h"
#include "regex/Pattern.h"

using framework::LineMatch;
using framework::SplitLines;
using framework::ToWide;
using framework::WholeMatchGroup;

namespace QLogicComp {

namespace {

constexpr int kNoInstance = -1;
constexpr int kLinesPerInstance = 5;

// Read as atoi reads it (blanks, optional sign, leading digits, 0 when there are none), except
// that a number the tables cannot hold, however large, is no instance.
int InstanceNumber(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (errno == ERANGE || value < 0 || value >= kMaxInstances) return kNoInstance;
  return static_cast<int>(value);
}

}  // namespace

std::string NormalizePortName(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c == '-') c = ':';
  }
  return result;
}

std::wstring QueryTables::ActiveImageFor(const std::string& portWwn) const {
  std::wstring image;
  // An adapter without a port name has no identity to match; an instance without a port line
  // would otherwise lend it its image.
  if (portWwn.empty()) return image;
  for (int k = 0; k < instanceCount; ++k)
    if (ports[k] == portWwn) image = images[k];
  return image;
}

QueryTables ParseQueryOutput(const std::string& output) {
  const auto instancePattern = Pattern::compile("HBA Instance.*: (.+).*", Pattern::DotAll);
  const auto imagePattern = Pattern::compile("Flash Image.*: (.+).*", Pattern::DotAll);
  const auto portPattern = Pattern::compile("Port Name.*: (.+).*", Pattern::DotAll);

  QueryTables tables;
  const std::vector<std::string> lines = SplitLines(output);
  int current = kNoInstance;
  std::string group;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    // A line may match several patterns; each match has its effect.
    const LineMatch instance = WholeMatchGroup(instancePattern.get(), line, group);
    if (instance == LineMatch::Matched) current = InstanceNumber(group);
    bool gaveUp = instance == LineMatch::GaveUp;
    if (!gaveUp && current != kNoInstance) {
      const LineMatch image = WholeMatchGroup(imagePattern.get(), line, group);
      if (image == LineMatch::Matched) tables.images[current] = ToWide(group);
      const LineMatch port = WholeMatchGroup(portPattern.get(), line, group);
      if (port == LineMatch::Matched) tables.ports[current] = NormalizePortName(group);
      gaveUp = image == LineMatch::GaveUp || port == LineMatch::GaveUp;
    }
    if (gaveUp) {
      tables.undecidedLine = n + 1;
      return tables;
    }
  }
  const std::size_t count = lines.size() / kLinesPerInstance;
  tables.instanceCount =
      count > static_cast<std::size_t>(kMaxInstances) ? kMaxInstances : static_cast<int>(count);
  return tables;
}

}  // namespace QLogicComp
