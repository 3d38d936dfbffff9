#include "tests/fakes/qlafwupdate/FakeFlashToolSetup.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace fakeflashtool {

std::string ToolName(Tool tool) {
  return tool == Tool::QLogic ? "qlafwupdate" : "bcu_bootupdate";
}

ToolFolder::ToolFolder() : cwd_(dir_.path()) {}

void ToolFolder::Install(Tool tool, const Script& script) const {
  const std::string path = dir_ / ToolName(tool);
  const std::string built =
      tool == Tool::QLogic ? FCHBA_FAKE_QLAFWUPDATE : FCHBA_FAKE_BCU_BOOTUPDATE;
  const std::string binary = testsupport::ReadFile(built);
  if (binary.empty()) throw std::runtime_error("simulated tool not built: " + built);
  std::filesystem::remove(path);
  std::filesystem::remove(path + ".calls");
  testsupport::WriteFile(path, binary, 0644);
  testsupport::WriteFile(path + ".query", script.query);
  std::ostringstream fake;
  fake << "exit " << script.exitCode << "\nsignal " << script.signal << "\nquery-exit "
       << script.queryExit << "\n";
  for (const auto& [fd, text] : script.writes)
    fake << (fd == 1 ? "out " : fd == 2 ? "err " : "fd3 ") << text << "\n";
  testsupport::WriteFile(path + ".fake", fake.str());
}

std::vector<std::string> ToolFolder::Calls(Tool tool) const {
  std::vector<std::string> calls;
  std::istringstream in(testsupport::ReadFile(dir_ / (ToolName(tool) + ".calls")));
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

}  // namespace fakeflashtool
