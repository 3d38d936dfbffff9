// fchba-update-qlogic on a package with the simulated qlafwupdate, over the simulated QLogic
// library and sysfs: console, log, report and exit code, byte for byte.
#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/hba_package.h"
#include "tests/e2e/report_document.h"

namespace e2e {
namespace {

// Runs the packaged updater against three simulated adapters and a scripted query and flash tool,
// and checks what it decides and what it passes on. A test fills a Script, Prepare sets up the
// package with its reference entries, Run starts the program, and ToolCalls shows the arguments
// that reached the tool: "/q" for the query, then those of a flash if one is due. The adapter
// list, the query text and the reference entries describe the same cards in different notations,
// so names, ids and versions must be changed in step.
constexpr char kLibrary[] = "/usr/lib64/libqlsdm-x86_64.so";

// Node and port name share the tail and differ in the prefix, 20 or 21. The four PCI numbers give
// the id that the package is matched by: 0x1077, 0x2532, 0x1077, 0x015d is "1077.2532.1077.015D".
fakehba::Adapter Card(const char* name, const char* wwnTail, const char* model,
                      std::uint16_t device, std::uint16_t subsystem, std::uint8_t bus) {
  fakehba::Adapter a;
  a.name = name;
  a.nodeWwn = std::string("20:00:00:") + wwnTail;
  a.ports = {fakehba::Port{std::string("21:00:00:") + wwnTail}};
  a.model = model;
  a.pciVendor = 0x1077;
  a.pciDevice = device;
  a.subsystemVendor = 0x1077;
  a.subsystem = subsystem;
  a.bus = bus;
  return a;
}

// Three adapters; the package knows the first two.
const std::vector<fakehba::Adapter> kAdapters = {
    Card("qlogic-0", "e0:8b:0a:0b:0c", "QLE2562", 0x2532, 0x015d, 0x0b),
    Card("qlogic-1", "24:ff:0c:0d:0e", "QLE2672", 0x2031, 0x0263, 0x0c),
    Card("qlogic-2", "1b:32:01:02:03", "QLE2460", 0x2422, 0x0138, 0x0d)};

// Writes the names with dashes where Card uses colons; the digits must agree with the adapter's.
// The model line is the same for each instance, so it cannot tell the cards apart.
std::string Instance(int n, const std::string& image, const std::string& port) {
  return "HBA Instance : " + std::to_string(n) + "\nFlash Image Version : " + image +
         "\nPort Name : 21-00-00-" + port + "\nNode Name : 20-00-00-" + port + "\nModel : QLE\n";
}

// The tool's query: the QLE2562 carries image 2.10, the QLE2672 3.65.
const std::string kQuery = Instance(0, "2.10", "e0-8b-0a-0b-0c") +
                           Instance(1, "3.65", "24-ff-0c-0d-0e") +
                           Instance(2, "1.90", "1b-32-01-02-03");

// The boot version decides the case against the installed 2.10: "3.00" is an upgrade, "2.10" is
// current, "2.09" is a downgrade.
ReferenceEntry Qle2562(const std::string& boot) {
  return {.deviceId = "1077.2532.1077.015D",
          .model = "QLE2562 8Gb Fibre Channel HBA",
          .duration = "120",
          .boot = boot,
          .type = "QLogic FC HBA"};
}
// Equal to the installed 3.65, so this adapter alone never makes a flash due.
const ReferenceEntry kQle2672{.deviceId = "1077.2031.1077.0263",
                              .model = "QLE2672 16Gb Fibre Channel HBA",
                              .duration = "150",
                              .boot = "3.65",
                              .type = "QLogic FC HBA"};

// The report on the two adapters that the package knows.
const std::string kTwoAdapterReport = e2e::Report(
    "QLogic FC HBA", Device("1077.2532.1077.015D", "QLE2562 8Gb Fibre Channel HBA",
                            Item("Multiboot Image", "3.00", "2.10", "upgrade", "no", "120")) +
                         Device("1077.2031.1077.0263", "QLE2672 16Gb Fibre Channel HBA",
                                Item("Multiboot Image", "3.65", "3.65", "rewrite", "no", "150")));

class QLogicPackage : public HbaPackage {
 protected:
  QLogicPackage() : HbaPackage(FCHBA_QLOGIC_BINARY, Tool::QLogic) {}

  void SetUp() override {
    // The override replaces the base method, so the base setup runs only through this call.
    HbaPackage::SetUp();
    InstallAdapters("qlogic", kLibrary, kAdapters);
  }
};

TEST_F(QLogicPackage, UpgradeRunsTheToolAndItsOutputLandsInTheLog) {
  Script script;
  script.query = kQuery;
  script.writes = {{1, "ql: flashing instance 0"}, {2, "ql: warning"}, {3, "ql: trace"}};
  Prepare({Qle2562("3.00"), kQle2672}, script);

  auto run = Run();

  const std::string flash = FlashLines("./qlafwupdate", 0, 1);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, testsupport::kRunStarted + flash);
  EXPECT_EQ(run.err, "");
  std::string log = testsupport::kRunStarted + flash;
  // The log is the console text plus the tool's three lines, which come just before the exit code
  // text. Were that text missing, find would return npos and insert would throw.
  log.insert(log.find("Flash Engine exit code"),
             "ql: flashing instance 0\nql: warning\nql: trace\n");
  EXPECT_EQ(Log(), log);
  // The empty string is the flash itself, run without arguments.
  EXPECT_EQ(ToolCalls(), (std::vector<std::string>{"/q", ""}));
}

TEST_F(QLogicPackage, UpToDateAndDowngradeNeedNoFlash) {
  Script script;
  script.query = kQuery;
  Prepare({Qle2562("2.10"), kQle2672}, script);
  auto same = Run();
  Prepare({Qle2562("2.09"), kQle2672}, script);
  auto older = Run();

  for (const auto& run : {same, older}) {
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, kUpToDate);
  }
  EXPECT_EQ(Log(), kUpToDate + kUpToDate);
  // Two runs, yet one query: the recorded calls start afresh with Prepare, while the log above
  // keeps growing.
  EXPECT_EQ(ToolCalls(), std::vector<std::string>{"/q"});
}

// Forcing passes the options on to the tool; silent mode keeps the console empty.
TEST_F(QLogicPackage, ForcedRunFlashesCurrentImages) {
  Script script;
  script.query = kQuery;
  // In the second case "-g" is the program's other spelling of "/f": the tool is given "/s /f".
  for (const auto& [args, command, call] :
       {std::tuple{std::vector<std::string>{"/f"}, "./qlafwupdate /f", "/f"},
        std::tuple{std::vector<std::string>{"/s", "-g"}, "./qlafwupdate /s /f", "/s /f"}}) {
    SCOPED_TRACE(command);
    Prepare({Qle2562("2.10"), kQle2672}, script);
    // The log carries over from the previous pass, so only the part after this offset belongs to
    // this run.
    const std::size_t before = Log().size();

    auto run = Run(args);

    const std::string expected = testsupport::kRunStarted + FlashLines(command, 0, 1);
    EXPECT_EQ(run.exitCode, 1);
    // The argument count stands in for silent mode: the one-argument case is "/f", the other has
    // "/s". A new case with a different count needs another test here.
    EXPECT_EQ(run.out, args.size() == 1 ? expected : "");
    EXPECT_EQ(Log().substr(before), expected);
    EXPECT_EQ(ToolCalls(), (std::vector<std::string>{"/q", call}));
  }
}

TEST_F(QLogicPackage, ReportListsThePackagesAdaptersWithoutFlashing) {
  Script script;
  script.query = kQuery;
  Prepare({Qle2562("3.00"), kQle2672}, script);

  auto run = Run({"/d", "report.xml", "/f"});

  EXPECT_EQ(run.exitCode, 3);
  const std::string logged = testsupport::kRunStarted + "Generating self-discovery XML...done.\n";
  EXPECT_EQ(Log(), logged);
  // The dry-run table follows, on the console only.
  EXPECT_EQ(run.out,
            logged +
                "  1077.2532.1077.015D QLE2562 8Gb Fibre Channel HBA Multiboot Image: installed "
                "2.10, package 3.00, upgrade\n"
                "  1077.2031.1077.0263 QLE2672 16Gb Fibre Channel HBA Multiboot Image: installed "
                "3.65, package 3.65, rewrite\n"
                "A flash run would update the images marked upgrade, and the machine would need "
                "a reboot.\n");
  // "/f" was given too, but "/d" wins: the tool is queried and no flash follows.
  EXPECT_EQ(ToolCalls(), std::vector<std::string>{"/q"});
  EXPECT_EQ(Report(), kTwoAdapterReport);
}

class QLogicToolExit : public QLogicPackage, public ::testing::WithParamInterface<ToolExit> {};

TEST_P(QLogicToolExit, MapsToTheResult) {
  Script script;
  script.query = kQuery;
  // Version 3.00 over 2.10 makes a flash due, so the tool gets as far as its scripted end.
  ExpectToolExit(GetParam(), "./qlafwupdate", {Qle2562("3.00")}, script);
}

// After the name come the tool's exit code, the signal that ends it, the code reported for it and
// the program's own exit code. A signal is reported as 128 plus its number: 15 gives 143, 9 gives
// 137. Codes 1, 5, 16 and 201 are translated to 2, 7, 7 and 1, while 12 passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, QLogicToolExit,
    ::testing::Values(ToolExit{"NothingToDo", 1, 0, 1, 2}, ToolExit{"Failed", 5, 0, 5, 7},
                      ToolExit{"Failed16", 16, 0, 16, 7}, ToolExit{"OwnCode", 12, 0, 12, 12},
                      ToolExit{"Success201", 201, 0, 201, 1},
                      ToolExit{"Terminated", 0, 15, 143, 143}, ToolExit{"Killed", 0, 9, 137, 137}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QLogicPackage, NoLibraryInHbaConfFindsNothing) {
  Script script;
  script.query = kQuery;
  // An upgrade for the first card is in the package, so finding nothing must come from the
  // discovery and not from the versions.
  Prepare({Qle2562("3.00")}, script);
  ExpectNoAdaptersWithoutLibrary("qlogic", kLibrary);
}

TEST_F(QLogicPackage, SecondRunDuringTheFlashIsRefused) {
  Script script;
  script.query = kQuery;
  Prepare({Qle2562("3.00")}, HeldTool(script));
  ExpectSecondRunRefused(1, "./qlafwupdate");
}

TEST_F(QLogicPackage, TermToEveryProcessOfTheRunWaitsForTheTool) {
  Script script;
  script.query = kQuery;
  Prepare({Qle2562("3.00")}, HeldTool(script));
  ExpectTermWaitsForTheTool(1, "./qlafwupdate");
}

TEST_F(QLogicPackage, AProcessTheToolLeftRunningKeepsNoLaterRunOut) {
  Script script;
  script.query = kQuery;
  script.lingerUntil = folder_ / "release";
  Prepare({Qle2562("3.00")}, script);
  ExpectLeftBehindProcessKeepsNoRunOut(1);
}

// Refused before anything is queried: the discovery fails.
TEST_F(QLogicPackage, LinkedToolIsNeitherMadeExecutableNorRun) {
  Script script;
  script.query = kQuery;
  // The package version equals the installed one, so the refusal cannot depend on a flash being
  // due.
  Prepare({Qle2562("2.10")}, script);
  ExpectLinkedToolRefused(
      testsupport::kRunStarted +
      "ERROR! : ./qlafwupdate cannot be used (a symbolic link), so nothing was done.\n");
}

TEST_F(QLogicPackage, PackageThatOthersCanChangeIsNeitherQueriedNorFlashed) {
  ExpectUnsafePackageRefused({Qle2562("2.10")}, UnsafeFolderAndTool());
}

TEST_F(QLogicPackage, LibraryThatOthersCanChangeIsNotLoaded) {
  Prepare({Qle2562("2.10")}, Script{});
  ExpectUnsafeLibraryNotLoaded("qlogic", kLibrary, kAdapters);
}

// In the first two cases the tool never starts; in the last it starts, records its call and is
// then killed.
enum class Unrunnable { InterpreterMissing, NoexecMount, KilledBySignal };

struct UnrunnableCase {
  const char* name;
  Unrunnable how;
  // The text expected in parentheses in the error message.
  std::string why;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UnrunnableCase. Without it a failure would print the raw bytes of the parameter.
void PrintTo(const UnrunnableCase& c, std::ostream* os) {
  *os << c.name;
}

class QLogicQueryCouldNotRun : public QLogicPackage,
                               public ::testing::WithParamInterface<UnrunnableCase> {};

// A query tool that could not run has reported no image: a failed discovery, with or without /f
// and /d, not a flash against unknown images.
TEST_P(QLogicQueryCouldNotRun, IsAFailedDiscovery) {
  const UnrunnableCase& c = GetParam();
  // Declared outside the if so that the mount object lives through all three runs; it stays empty
  // in the other cases.
  std::optional<testsupport::NoexecMount> noexec;
  if (c.how == Unrunnable::NoexecMount) {
    noexec.emplace(folder_.path());
    ASSERT_EQ(noexec->error(), "");
  }
  Script script;
  script.query = kQuery;
  if (c.how == Unrunnable::KilledBySignal) script.querySignal = SIGKILL;
  Prepare({Qle2562("3.00")}, script);
  // Must follow Prepare, which puts the working tool in place and would overwrite this one.
  if (c.how == Unrunnable::InterpreterMissing)
    testsupport::WriteFile(folder_ / "qlafwupdate", "#!/nonexistent/interpreter\n");

  const std::string expected =
      testsupport::kRunStarted + "ERROR! : The QLogic query tool could not run (" + c.why + ").\n";
  std::string log;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"/f"}, {"/d", "report.xml"}}) {
    SCOPED_TRACE(args.empty() ? "plain" : args.front());
    auto run = Run(args);
    // Also 7 with "/d", where a successful report gives 3: the failed query ends the run before a
    // report is saved.
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.out, expected);
    log += expected;
  }
  EXPECT_EQ(Log(), log);
  EXPECT_FALSE(testsupport::FileExists(folder_ / "report.xml"));
  const bool toolRan = c.how == Unrunnable::KilledBySignal;
  // One "/q" for each of the three runs and no flash, not even with "/f".
  EXPECT_EQ(ToolCalls(), toolRan ? std::vector<std::string>(3, "/q") : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Tools, QLogicQueryCouldNotRun,
    ::testing::Values(UnrunnableCase{"InterpreterMissing", Unrunnable::InterpreterMissing,
                                     "exit code 127: not found, or its interpreter is missing"},
                      UnrunnableCase{"NoexecMount", Unrunnable::NoexecMount,
                                     "exit code 126: found but not executable"},
                      UnrunnableCase{"KilledBySignal", Unrunnable::KilledBySignal,
                                     "ended by signal 9 (SIGKILL)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Derives from HbaPackage directly, so the adapters of QLogicPackage are not installed and the
// demo has to bring its own.
class QLogicDemo : public HbaPackage {
 protected:
  QLogicDemo() : HbaPackage(FCHBA_QLOGIC_BINARY, Tool::QLogic) {}
};

// The demo package and its simulated machine: the report, then the flash of the one adapter
// that is due.
TEST_F(QLogicDemo, PackageRunsOnItsSimulatedMachine) {
  // The first "/q" belongs to the report; the second "/q" and the empty call belong to the flash
  // run, which queries again before it flashes.
  ExpectDemoRuns("qlogic-package", "./qlafwupdate", kTwoAdapterReport,
                 (std::vector<std::string>{"/q", "/q", ""}));
}

}  // namespace
}  // namespace e2e
