// Puts the simulated Emulex kit into a package folder and scripts what it does there.
// Header only, so that every test area can use it without linking anything more.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>

#include "tests/support/TestSupport.h"

namespace fakes {

// The kit script reads its settings from this folder of the working directory.
inline constexpr char kEmulexKitSettings[] = "elxflash-sim";
inline constexpr char kEmulexKitFolder[] = "elxflashStandalone-sim";
inline constexpr char kEmulexKitScript[] = "elxflashStandalone-sim/lx/elxflash.sh";

enum class KitScript {
  Packed,   // the zip as the build packed it
  Missing,  // a zip whose kit folder has no script
  Broken,   // a zip whose script no shell can run
};

inline void PrintTo(KitScript script, std::ostream* os) {
  *os << (script == KitScript::Packed    ? "packed"
          : script == KitScript::Missing ? "missing"
                                         : "broken");
}

struct EmulexKit {
  std::string query;  // what "/q" prints, byte for byte
  int exitCode = 0;   // how a flash exits
  std::string out;    // a flash writes these on descriptors 1, 2 and 3, in this order
  std::string err;
  std::string fd3;
  std::string signal;       // when set (KILL, TERM, ...), a flash ends by it after its output
  std::string querySignal;  // the same for the query
  int sleepSeconds = 0;     // a flash waits this long before its output
  bool hold = false;        // a flash waits for ReleaseEmulexKit before its output
  bool linger = false;      // a flash leaves a process behind until ReleaseEmulexKit
  KitScript script = KitScript::Packed;
};

// One adapter line in the shape the kit's query prints it.
inline std::string KitLine(const std::string& model, const std::string& ids,
                           const std::string& firmware, const std::string& boot) {
  return "HBA=" + model + ", " + ids + ", Firmware=" + firmware + ", Boot Code=" + boot +
         ", Port=0\n";
}

inline std::string EmulexKitZip() {
  return testsupport::BuildDir() + "/tests/fakes/emulex-kit/elxflashStandalone-sim.zip";
}

// Replaces the kit's settings in the package folder.
inline void WriteEmulexKitSettings(const std::string& packageDir, const EmulexKit& kit) {
  const std::string dir = packageDir + "/" + kEmulexKitSettings;
  std::filesystem::remove_all(dir);
  testsupport::MakeDirs(dir);
  testsupport::WriteFile(dir + "/query", kit.query);
  testsupport::WriteFile(dir + "/exit", std::to_string(kit.exitCode) + "\n");
  if (!kit.out.empty()) testsupport::WriteFile(dir + "/stdout", kit.out);
  if (!kit.err.empty()) testsupport::WriteFile(dir + "/stderr", kit.err);
  if (!kit.fd3.empty()) testsupport::WriteFile(dir + "/fd3", kit.fd3);
  if (!kit.signal.empty()) testsupport::WriteFile(dir + "/signal", kit.signal + "\n");
  if (!kit.querySignal.empty())
    testsupport::WriteFile(dir + "/query-signal", kit.querySignal + "\n");
  if (kit.hold) testsupport::WriteFile(dir + "/hold", "");
  if (kit.linger) testsupport::WriteFile(dir + "/linger", "");
  if (kit.sleepSeconds > 0)
    testsupport::WriteFile(dir + "/sleep", std::to_string(kit.sleepSeconds) + "\n");
}

// Packs everything in stageDir into the zip at zipPath, symbolic links as links.
inline void PackEmulexKit(const std::string& stageDir, const std::string& zipPath) {
  auto packed = testsupport::RunProcess({"zip", "-q", "-r", "-y", zipPath, "."}, stageDir);
  if (packed.exitCode != 0) throw std::runtime_error("zip failed: " + packed.err);
}

// Puts the kit into the package folder as the settings say, and its settings beside it.
inline void InstallEmulexKit(const std::string& packageDir, const EmulexKit& kit) {
  WriteEmulexKitSettings(packageDir, kit);
  switch (kit.script) {
    case KitScript::Packed:
      std::filesystem::copy_file(EmulexKitZip(), packageDir + "/elxflashStandalone-sim.zip",
                                 std::filesystem::copy_options::overwrite_existing);
      break;
    case KitScript::Missing:
    case KitScript::Broken: {
      testsupport::TempDir stage;
      if (kit.script == KitScript::Missing)
        testsupport::WriteFile(stage / kEmulexKitFolder + "/lx/README", "no script here\n");
      else
        testsupport::WriteFile(stage / kEmulexKitScript,
                               "#!/nonexistent/interpreter\necho never\n");
      PackEmulexKit(stage.path(), packageDir + "/elxflashStandalone-sim.zip");
      break;
    }
  }
}

// The process id of a held flash once it waits, else 0.
inline pid_t HeldEmulexKit(const std::string& packageDir) {
  const std::string pid =
      testsupport::ReadFile(packageDir + "/" + kEmulexKitSettings + "/flashing");
  return pid.empty() ? 0 : static_cast<pid_t>(std::stol(pid));
}

// Lets a held flash, and a process a flash left behind, go on to their end.
inline void ReleaseEmulexKit(const std::string& packageDir) {
  testsupport::WriteFile(packageDir + "/" + kEmulexKitSettings + "/release", "");
}

// The arguments of every run of the kit in this package folder, one line each.
inline std::string EmulexKitCalls(const std::string& packageDir) {
  return testsupport::ReadFile(packageDir + "/" + kEmulexKitSettings + "/calls");
}

// Permission bits of the unpacked kit script, or -1 when it is not there.
inline int EmulexKitScriptMode(const std::string& packageDir) {
  struct stat st;
  if (stat((packageDir + "/" + kEmulexKitScript).c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

}  // namespace fakes
