// Puts a simulated vendor flash tool with its script into a working folder, as the component
// tests need it: the components run their tools from the working directory.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"

namespace fakeflashtool {

enum class Tool { QLogic, Brocade };  // "qlafwupdate", "bcu_bootupdate"

struct Script {
  std::string query;  // printed for "/q"
  int queryExit = 0;
  int querySignal = 0;  // the query ends by this signal after its output
  int exitCode = 0;
  int signal = 0;           // end by this signal instead of exiting
  double sleepSeconds = 0;  // a flash waits this long before its writes
  std::string waitFor;      // a path: a flash waits, at most 60 s, until it exists, then writes
  std::string lingerUntil;  // a path: a flash leaves a process behind until it exists
  std::vector<std::pair<int, std::string>> writes;  // descriptor 1, 2 or 3, and a line
};

std::string ToolName(Tool tool);

// A temporary folder that is the working directory while it lives.
class ToolFolder {
 public:
  ToolFolder();
  ToolFolder(const ToolFolder&) = delete;
  ToolFolder& operator=(const ToolFolder&) = delete;

  const std::string& path() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }

  // Copies the tool in under its name, not executable (the component has to make it so), with
  // its script (and, for the Brocade tool, the boot image bfa_boot_fw); a second call starts
  // afresh, with no runs recorded.
  void Install(Tool tool, const Script& script) const;
  // Puts something other than the tool file under the tool's name: a link to a copy of the
  // tool (not executable) in the folder elsewhere, a folder, or nothing at all.
  enum class Instead { LinkToTool, Folder, Nothing };
  void PlantInstead(Tool tool, Instead what, const std::string& elsewhere) const;
  // The argument line of every run of the tool so far.
  std::vector<std::string> Calls(Tool tool) const;

 private:
  testsupport::TempDir dir_;
  testsupport::WorkingDirectory cwd_;
};

}  // namespace fakeflashtool
