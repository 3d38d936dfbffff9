// The first mistakes of a new user each get a line that says what to do, after the lines the
// run always writes, which stay as they are: not root, no reference.xml, a report that cannot be
// written, and the package of another of the three programs.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/emulex_package.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kReferenceFailed = testsupport::kRunSeparator + "Loading references...FAILED!\n";

class Advice : public EmulexPackage {
 protected:
  testsupport::ProcessResult RunProgram(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), testsupport::BuildDir() + "/" + program);
    return testsupport::RunProcess(args, package_.path());
  }
};

TEST_F(Advice, NoReferenceFileNamesTheFolderSearched) {
  const std::string advice = testsupport::NoReferenceAdvice(package_.path());
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"/s"}}) {
    const std::size_t logBefore = Log().size();
    const auto run = Run(args);
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.out, args.empty() ? kReferenceFailed : "");
    EXPECT_EQ(run.err, advice);  // standard error, also in silent mode
    EXPECT_EQ(Log().substr(logBefore), kReferenceFailed + advice);
  }
}

TEST_F(Advice, ABrokenReferenceFileGetsNoSuchLine) {
  testsupport::WriteFile(package_ / "reference.xml", "<kovra_fchba_reference>");
  const auto run = Run();
  EXPECT_EQ(run.exitCode, 7);
  EXPECT_EQ(run.err.find("No reference.xml"), std::string::npos) << run.err;
}

TEST_F(Advice, AReportThatCannotBeWrittenSaysWhy) {
  fakes::EmulexKit kit;
  kit.query = kLpe12002Line;
  Prepare({kLpe12002}, kit);
  testsupport::TempDir outside;
  const std::string readOnly = outside / "read-only";
  testsupport::MakeDirs(readOnly);
  ASSERT_EQ(mount("fchba-ro", readOnly.c_str(), "tmpfs", MS_RDONLY, nullptr), 0);
  testsupport::WriteFile(outside / "file", "");
  struct Case {
    std::string path;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {outside / "missing/report.xml", "the folder " + outside.path() + "/missing does not exist"},
      {readOnly + "/report.xml",
       "the folder " + readOnly + " cannot be written (Read-only file system)"},
      {outside / "file/report.xml", outside.path() + "/file is not a folder"},
      {outside.path(), "it is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::size_t logBefore = Log().size();
    const auto run = Run({"/d", c.path});
    const std::string advice =
        "ERROR! : The report " + c.path + " was not written: " + c.reason + ".\n";
    // A report that was not written is a failure: no "done." after "FAILED!".
    const std::string lines = kRunStart + "Generating self-discovery XML...FAILED!\n";
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.out, lines);
    EXPECT_EQ(run.err, advice);
    EXPECT_EQ(Log().substr(logBefore), lines + advice);
  }
  umount(readOnly.c_str());
}

// A folder or report name is anyone's to choose: with a line end in it, the advice would forge
// a "Flash complete [1]" line in the record although nothing was flashed. Every control
// character in a name shows as "?", in all three programs.
TEST_F(Advice, NamesInTheLinesForgeNoLine) {
  const std::string forged = "fw\nFlash complete [1]\nx";
  const std::string shown = "fw?Flash complete [1]?x";
  testsupport::MakeDirs(package_ / forged);
  ASSERT_EQ(chmod((package_ / forged).c_str(), 0755), 0);
  const auto expectNoForgedLine = [this](std::size_t logBefore) {
    EXPECT_EQ(("\n" + Log().substr(logBefore)).find("\nFlash complete [1]\n"), std::string::npos)
        << Log().substr(logBefore);
  };
  for (const char* program : {"fchba-update", "fchba-update-qlogic", "fchba-update-brocade"}) {
    SCOPED_TRACE(program);
    const std::size_t logBefore = Log().size();
    const auto run =
        testsupport::RunProcess({testsupport::BuildDir() + "/" + program}, package_ / forged);
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.err, testsupport::NoReferenceAdvice(package_ / shown));
    expectNoForgedLine(logBefore);
  }

  fakes::EmulexKit kit;
  kit.query = kLpe12002Line;
  Prepare({kLpe12002}, kit);
  const std::size_t logBefore = Log().size();
  const auto report = Run({"/d", package_ / forged + "/\x1b[2J/report.xml"});
  EXPECT_EQ(report.exitCode, 7);
  EXPECT_EQ(report.err, "ERROR! : The report " + package_ / shown + "/?[2J/report.xml" +
                            " was not written: the folder " + package_ / shown +
                            "/?[2J does not exist.\n");
  expectNoForgedLine(logBefore);
}

TEST_F(Advice, APackageOfAnotherProgramNamesIt) {
  testsupport::WriteFile(package_ / "reference.xml", ReferenceXml({kLpe12002}));
  struct Case {
    const char* program;
    const char* tool;  // the only tool in the package
    const char* madeFor;
  };
  const std::vector<Case> cases = {
      {"fchba-update", "qlafwupdate", "fchba-update-qlogic"},
      {"fchba-update", "bcu_bootupdate", "fchba-update-brocade"},
      {"fchba-update-qlogic", "elxflashStandalone-9.zip", "fchba-update"},
      {"fchba-update-brocade", "qlafwupdate", "fchba-update-qlogic"},
      {"fchba-update-qlogic", nullptr, nullptr},  // no tool at all: nothing to point to
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " with " + (c.tool ? c.tool : "no tool"));
    if (c.tool) testsupport::WriteFile(package_ / c.tool, "", 0755);
    const auto run = RunProgram(c.program, {});
    EXPECT_EQ(run.exitCode, 7);
    const std::string advice =
        c.tool
            ? std::string("ERROR! : This package looks made for ") + c.madeFor + " (it holds " +
                  (c.tool[0] == 'e' ? "elxflashStandalone*.zip" : c.tool) +
                  ", and this program is " + c.program + "): run " + c.madeFor + " in it instead.\n"
            : "";
    // The last line of the console and of the log, after the discovery's own refusal.
    EXPECT_EQ(run.out.substr(run.out.size() - advice.size()), advice) << run.out;
    EXPECT_EQ(run.out.find("looks made for") == std::string::npos, c.tool == nullptr) << run.out;
    EXPECT_EQ(Log().substr(Log().size() - advice.size()), advice);
    if (c.tool) fs::remove(package_ / c.tool);
  }
}

TEST_F(Advice, NotRootSaysToRunAsRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as a second user";
  fs::permissions(package_.path(), fs::perms(0755));
  fs::permissions("/var", fs::perms(0755));  // as on a real machine; the sandbox's is open to all
  const std::string root =
      "ERROR! : The program must run as root: run it again as root, for "
      "example with sudo.\n";
  // root's log folder, and a fresh machine where the user cannot make it
  for (const bool folder : {true, false}) {
    fs::remove_all(paths::kLogDirectory);
    if (folder) fs::create_directories(paths::kLogDirectory);
    const auto run = testsupport::RunProcess(
        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", testsupport::ProgramPath()},
        package_.path());
    EXPECT_EQ(run.exitCode, 7);
    // What to do first, then why; the folder is made by a system call, so no shell's text.
    EXPECT_EQ(run.out, root + "ERROR! : The log folder /var/zrk is unsafe (" +
                           (folder ? "not owned by the user running the program"
                                   : "cannot be examined: No such file or directory") +
                           "), so nothing was done.\n");
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(testsupport::FileExists(paths::kHistoryFile)) << "nothing in another's folder";
  }
}

}  // namespace
}  // namespace e2e
