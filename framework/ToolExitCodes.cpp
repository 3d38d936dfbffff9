/*
 * Turns a flash tool's outcome into the component's result by a table searched in order, so the
 * first of overlapping rows wins.
 */
#include "framework/ToolExitCodes.h"

#include "framework/ComponentLog.h"

namespace framework {

const ExitCodeRow* ToolExitCodes::RowFor(int code) const {
  for (const ExitCodeRow& row : rows)
    if (code >= row.firstCode && code <= row.lastCode) return &row;
  return nullptr;
}

int ToolExitCodes::Result(const FlashToolResult& tool) const {
  // Tested before the lookup, so no row can claim the exit code of a tool that never ran.
  if (!tool.started) return notStarted;
  if (const ExitCodeRow* row = RowFor(tool.exitCode)) return row->result;
  return otherwise.value_or(tool.exitCode);
}

int ToolExitCodes::Result(const FlashToolResult& tool, ComponentLog& log) const {
  if (const ExitCodeRow* row = tool.started ? RowFor(tool.exitCode) : nullptr) {
    if (row->message != nullptr) log.Write(row->message);
    if (row->note != nullptr) log.Write(row->note);
  }
  return Result(tool);
}

}  // namespace framework
