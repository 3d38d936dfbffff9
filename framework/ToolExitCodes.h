// What a vendor flash tool's exit code means for the component: each vendor fills one table
// with its own rows, and the lookup is the same for all of them.
#pragma once

#include <optional>
#include <span>

#include "framework/FlashEngine.h"

namespace framework {

class ComponentLog;

struct ExitCodeRow {
  int firstCode;
  int lastCode;  // the row covers firstCode..lastCode
  int result;
  const char* message = nullptr;  // logged when the row applies
  const char* note = nullptr;     // logged after the message
};

struct ToolExitCodes {
  std::span<const ExitCodeRow> rows;
  int notStarted;                // the result of a tool that could not be started at all
  std::optional<int> otherwise;  // the result of a code no row covers; none passes the code on

  // The first row covering the code, or nullptr.
  const ExitCodeRow* RowFor(int code) const;
  int Result(const FlashToolResult& tool) const;
  // Result, after logging the message and note of the row that applies.
  int Result(const FlashToolResult& tool, ComponentLog& log) const;
};

}  // namespace framework
