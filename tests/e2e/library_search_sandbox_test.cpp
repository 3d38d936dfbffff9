// Where fchba-update-qlogic takes the HBA libraries and their dependencies from, and what the
// commands it starts inherit of the loader's variables: another user's library, planted by a
// real second uid where the caller's LD_LIBRARY_PATH or a library's RUNPATH would send the
// loader, never runs as root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/hba_package.h"

namespace e2e {
namespace {

constexpr char kLibrary[] = "/usr/lib64/libqlsdm-x86_64.so";
constexpr char kReported[] = "Generating self-discovery XML...done.\n";

const ReferenceEntry kQle2562{.deviceId = "1077.2532.1077.015D",
                              .model = "QLE2562 8Gb Fibre Channel HBA",
                              .duration = "120",
                              .boot = "3.00",
                              .type = "QLogic FC HBA"};

std::vector<fakehba::Adapter> Adapters() {
  fakehba::Adapter a;
  a.pciVendor = 0x1077;
  a.pciDevice = 0x2532;
  a.subsystemVendor = 0x1077;
  a.subsystem = 0x015d;
  a.bus = 0x0b;
  return {a};
}

std::string Parent(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

class LibrarySearch : public HbaPackage {
 protected:
  LibrarySearch() : HbaPackage(FCHBA_QLOGIC_BINARY, Tool::QLogic) {}

  void SetUp() override {
    HbaPackage::SetUp();
    // The sandbox's /var is a tmpfs open to all; here it is root's as on a machine, and /var/tmp
    // the shared temporary folder.
    ASSERT_EQ(chmod("/var", 0755), 0);
    ASSERT_EQ(chmod("/var/tmp", 01777), 0);
    Prepare({kQle2562}, Script{});
  }

  // The report run with these variables in its environment.
  testsupport::ProcessResult ReportWith(const std::vector<std::string>& variables) {
    std::vector<std::string> argv{"env"};
    argv.insert(argv.end(), variables.begin(), variables.end());
    argv.insert(argv.end(), {FCHBA_QLOGIC_BINARY, "/d", "report.xml"});
    return testsupport::RunProcess(argv, folder_.path());
  }

  // Another user's copy of the marker library at path, in the folders she makes for it. She
  // copies it from the shared temporary folder: the build folder may lie where only root can
  // enter (under /root).
  static void PlantAsOtherUser(const std::string& path) {
    const std::string offered = "/var/tmp/fchba-marker-offered.so";
    std::filesystem::copy_file(fakehba::BuiltMarker(), offered,
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(chmod(offered.c_str(), 0644), 0);
    auto made = testsupport::RunAsOtherUser({"mkdir", "-p", Parent(path)});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto copied = testsupport::RunAsOtherUser({"cp", offered, path});
    ASSERT_EQ(copied.exitCode, 0) << copied.err;
    std::filesystem::remove(offered);
  }

  static std::string Marker() { return testsupport::ReadFile(fakehba::kMarkerFile); }
};

// hba.conf names the library without a folder; the caller's LD_LIBRARY_PATH points into another
// user's folder that holds a library of that name. Only the system's folders are searched.
TEST_F(LibrarySearch, BareNameIsFoundInTheSystemsFoldersOnly) {
  InstallAdapters("qlogic", kLibrary, Adapters());
  fakehba::WriteHbaConf({{"qlogic", "libqlsdm-x86_64.so"}});
  // A folder of ld.so.conf's, searched before the loader's own, holds a file of that name that
  // is no library for this program (a linker script, say): the search goes on past it, as the
  // loader's does.
  testsupport::WriteFile("/etc/ld.so.conf", "/usr/local/lib\n");
  testsupport::WriteFile("/usr/local/lib/libqlsdm-x86_64.so", "GROUP ( libqlsdm.so.2 )\n");
  PlantAsOtherUser("/var/tmp/her-libs/libqlsdm-x86_64.so");

  auto run = ReportWith({"LD_LIBRARY_PATH=/var/tmp/her-libs"});

  EXPECT_EQ(Marker(), "") << "her library ran as root";
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find(kReported) + sizeof kReported - 1),
            testsupport::kRunStarted + kReported);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(Report().find("1077.2532.1077.015D"), std::string::npos) << Report();
}

// Root's library, built in a folder of the shared temporary folder and installed as it was: its
// RUNPATH names the build folder, so the loader would take its dependency from there before
// the system's copy.
TEST_F(LibrarySearch, RunPathFolderThatAnotherUserCouldMakeKeepsTheLibraryOut) {
  const std::string runPath = fakehba::kRunPathFolder;
  const std::string refused = "WARNING! : The HBA library " + std::string(kLibrary) +
                              " cannot be used (RUNPATH entry \"" + runPath +
                              "\": writable by group or others: /var/tmp), so it was not loaded.\n";
  struct Case {
    const char* name;
    std::function<void()> plant;
    bool loaded;
  };
  const Case cases[] = {
      {"her build folder with her dependency in it",
       [&] { PlantAsOtherUser(runPath + "/" + fakehba::kDependencyName); }, false},
      {"no build folder, where she could make one", [] {}, false},
      {"no build folder, and only root can make one", [] { ASSERT_EQ(chmod("/var/tmp", 0755), 0); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(paths::kHbaConf);
    fakehba::InstallHbaLibrary(fakehba::Kind::CombinedWithRunPath, "qlogic", kLibrary, Adapters());
    for (const auto& adapter : Adapters()) fakehba::WritePciFunction(adapter);
    std::filesystem::copy_file(fakehba::BuiltDependency(),
                               std::string("/usr/lib/") + fakehba::kDependencyName,
                               std::filesystem::copy_options::overwrite_existing);
    c.plant();

    auto run = ReportWith({});

    EXPECT_EQ(Marker(), "") << "her dependency ran as root";
    if (c.loaded) {
      EXPECT_EQ(run.exitCode, 3) << run.err;
      EXPECT_EQ(run.out.substr(0, run.out.find(kReported) + sizeof kReported - 1),
                testsupport::kRunStarted + kReported);
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.exitCode, 7);
      EXPECT_EQ(run.out, testsupport::kRunStarted + kNoLibraryLoaded);
      EXPECT_EQ(run.err, refused);
    }
    std::filesystem::remove_all("/var/tmp/fchba-build");
    std::filesystem::remove(fakehba::kMarkerFile);
  }
}

// Root's library is trusted, but the loader would still look for its dependency in the caller's
// LD_LIBRARY_PATH first, where another user's folder holds one of that name: the program starts
// itself again without the variable before it opens any library.
TEST_F(LibrarySearch, CallersLibraryPathChoosesNoDependency) {
  PlantAsOtherUser(std::string("/var/tmp/her-libs/") + fakehba::kDependencyName);
  // Only root can make the RUNPATH's folder, so the library itself may be loaded.
  ASSERT_EQ(chmod("/var/tmp", 0755), 0);
  fakehba::InstallHbaLibrary(fakehba::Kind::CombinedWithRunPath, "qlogic", kLibrary, Adapters());
  for (const auto& adapter : Adapters()) fakehba::WritePciFunction(adapter);
  std::filesystem::copy_file(fakehba::BuiltDependency(),
                             std::string("/usr/lib/") + fakehba::kDependencyName,
                             std::filesystem::copy_options::overwrite_existing);

  auto run = ReportWith({"LD_LIBRARY_PATH=/var/tmp/her-libs"});

  EXPECT_EQ(Marker(), "") << "her dependency ran as root";
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(Report().find("1077.2532.1077.015D"), std::string::npos) << Report();
}

// The caller's loader variables reach the program itself, but none of the shells, tools and
// utilities it starts: a preloaded library records every process it runs in.
TEST_F(LibrarySearch, LoaderVariablesReachNoCommandTheProgramStarts) {
  InstallAdapters("qlogic", kLibrary, Adapters());
  const std::string preload = "/usr/lib/fchba-preload.so";
  std::filesystem::copy_file(fakehba::BuiltMarker(), preload);
  const char* asan = std::getenv("ASAN_OPTIONS");
  // A sanitizer build wants its runtime first; the preload comes before it here.
  const std::string sanitizer =
      "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";

  auto run = ReportWith(
      {"LD_PRELOAD=" + preload, "LD_LIBRARY_PATH=/var/tmp/nowhere", "LD_BIND_NOW=1", sanitizer});

  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_EQ(ToolCalls(), std::vector<std::string>{"/q"});
  std::istringstream lines(Marker());
  std::vector<std::string> processes;
  for (std::string line; std::getline(lines, line);) processes.push_back(line);
  // The program's own name as the kernel keeps it: its first 15 characters.
  EXPECT_EQ(processes, std::vector<std::string>{"0 fchba-update-ql"});
}

}  // namespace
}  // namespace e2e
