/*
 * Lays out what a simulated flash tool needs in a temporary folder: the built binary under the
 * vendor's file name, and beside it the files that steer it. Install writes the whole set,
 * PlantInstead puts something else under the same name, and Calls reads back the recorded runs.
 * ToolName ties them together, since the side files are that name plus a suffix.
 */
#include "tests/fakes/qlafwupdate/FakeFlashToolSetup.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace fakeflashtool {

std::string ToolName(Tool tool) {
  return tool == Tool::QLogic ? "qlafwupdate" : "bcu_bootupdate";
}

// dir_ is declared before cwd_, so the folder exists before it becomes the working directory, and
// cwd_ is destroyed first.
ToolFolder::ToolFolder() : cwd_(dir_.path()) {}

namespace {

std::string BuiltTool(Tool tool) {
  const std::string built =
      tool == Tool::QLogic ? FCHBA_FAKE_QLAFWUPDATE : FCHBA_FAKE_BCU_BOOTUPDATE;
  const std::string binary = testsupport::ReadFile(built);
  if (binary.empty()) throw std::runtime_error("simulated tool not built: " + built);
  return binary;
}

}  // namespace

void ToolFolder::Install(Tool tool, const Script& script) const {
  const std::string path = dir_ / ToolName(tool);
  std::filesystem::remove(path);
  std::filesystem::remove(path + ".calls");
  testsupport::WriteFile(path, BuiltTool(tool), 0644);
  testsupport::WriteFile(path + ".query", script.query);
  std::ostringstream fake;
  // One keyword and value per line. The optional paths below get a line only when they are set.
  fake << "exit " << script.exitCode << "\nsignal " << script.signal << "\nquery-exit "
       << script.queryExit << "\nquery-signal " << script.querySignal << "\nsleep "
       << script.sleepSeconds << "\n";
  if (!script.waitFor.empty()) fake << "wait " << script.waitFor << "\n";
  if (!script.lingerUntil.empty()) fake << "linger " << script.lingerUntil << "\n";
  for (const auto& [fd, text] : script.writes)
    fake << (fd == 1 ? "out " : fd == 2 ? "err " : "fd3 ") << text << "\n";
  testsupport::WriteFile(path + ".fake", fake.str());
  // The Brocade tool flashes the boot image that the package carries beside it.
  if (tool == Tool::Brocade) testsupport::WriteFile(dir_ / "bfa_boot_fw", "simulated image\n");
}

void ToolFolder::PlantInstead(Tool tool, Instead what, const std::string& elsewhere) const {
  const std::string path = dir_ / ToolName(tool);
  // remove_all also takes a folder with content, and removes a link without touching its target.
  // For Nothing this step is the whole job.
  std::filesystem::remove_all(path);
  if (what == Instead::LinkToTool) {
    const std::string copy = elsewhere + "/" + ToolName(tool);
    testsupport::WriteFile(copy, BuiltTool(tool), 0644);
    std::filesystem::create_symlink(copy, path);
  } else if (what == Instead::Folder) {
    std::filesystem::create_directory(path);
  }
}

std::vector<std::string> ToolFolder::Calls(Tool tool) const {
  std::vector<std::string> calls;
  std::istringstream in(testsupport::ReadFile(dir_ / (ToolName(tool) + ".calls")));
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

}  // namespace fakeflashtool
