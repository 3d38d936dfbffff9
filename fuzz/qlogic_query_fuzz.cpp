// Feeds arbitrary text through the QLogic tool's query parsing, as if the tool had printed it.
// Besides the sanitizers' findings it traps on broken invariants: an instance count outside the
// tables, a port name that is not in its normalised form, a looked-up image that no counted
// instance holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "vendors/qlogic/QLogicQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const QLogicComp::QueryTables tables = QLogicComp::ParseQueryOutput(text);

  FUZZ_CHECK(tables.instanceCount >= 0 && tables.instanceCount <= QLogicComp::kMaxInstances);
  for (int k = 0; k < QLogicComp::kMaxInstances; ++k) {
    const std::string& port = tables.ports[k];
    FUZZ_CHECK(QLogicComp::NormalizePortName(port) == port);
    if (port.empty()) continue;
    const std::wstring image = tables.ActiveImageFor(port);
    bool held = false;
    for (int j = 0; j < tables.instanceCount; ++j)
      if (tables.ports[j] == port && tables.images[j] == image) held = true;
    FUZZ_CHECK(held || (image.empty() && k >= tables.instanceCount));
  }
  FUZZ_CHECK(tables.ActiveImageFor("").empty());
  return 0;
}
