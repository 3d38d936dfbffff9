// A package folder for end-to-end runs of the QLogic and Brocade executables: the reference
// file and the simulated flash tool in the folder, the simulated HBA library listed in
// /etc/hba.conf and the adapters' PCI functions in sysfs, all inside the sandbox.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "paths/SystemPaths.h"
#include "tests/fakes/hba/FakeHbaSetup.h"
#include "tests/fakes/qlafwupdate/FakeFlashToolSetup.h"
#include "tests/support/ProgramTexts.h"
#include "tests/support/ReferenceXml.h"
#include "tests/support/TestSupport.h"

namespace e2e {

using fakeflashtool::Script;
using fakeflashtool::Tool;
using testsupport::ReferenceEntry;

// The run sequence's lines around a flash, as the console shows them.
inline std::string FlashLines(const std::string& command, int toolExit, int result) {
  return "Performing flash -- DO NOT INTERRUPT!\nExecuting flash engine: " + command +
         "\nFlash Engine exit code: " + std::to_string(toolExit) + "\nFlash complete [" +
         std::to_string(result) + "]\n";
}

// What a run whose libraries in /etc/hba.conf were all refused writes.
inline const std::string kNoLibraryLoaded =
    "WARNING! : No supported adapters found.\nWARNING! : No HBA library that /etc/hba.conf lists "
    "could be loaded (standard error says why).\n";

inline const std::string kUpToDate =
    testsupport::kRunStarted +
    "NOTICE : No operation was done. Firmware is upto date or greater than the available "
    "version\n";

// The log of a flash run ended by a signal: the shell may add its own note on the signal
// (such as "Terminated") after the tool's output, so only what comes before and after it is
// fixed.
inline void ExpectLogAroundShellNote(const std::string& log, const std::string& expected) {
  const std::size_t split = expected.find("Flash Engine exit code");
  ASSERT_NE(split, std::string::npos);
  const std::string head = expected.substr(0, split), tail = expected.substr(split);
  ASSERT_GE(log.size(), head.size() + tail.size()) << log;
  EXPECT_EQ(log.substr(0, head.size()), head);
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
}

// A flash tool's ending and what the executable makes of it.
struct ToolExit {
  const char* name;
  int exitCode;
  int signal;  // ends the tool instead of its exit code
  int logged;  // the exit code as the log shows it
  int result;
};

inline void PrintTo(const ToolExit& c, std::ostream* os) {
  *os << c.name;
}

// A tool that writes this only once RunWhileFlashing releases it.
inline const std::string kHeldToolOutput = "tool: still flashing\ntool: done\n";
inline Script HeldTool(Script script) {
  script.waitFor = "release";
  script.writes = {{1, "tool: still flashing"}, {2, "tool: done"}};
  return script;
}

class HbaPackage : public ::testing::Test {
 protected:
  HbaPackage(std::string program, Tool tool) : program_(std::move(program)), tool_(tool) {}

  void SetUp() override {
    ASSERT_TRUE(testsupport::InSandbox());
    logStart_ = testsupport::ReadFile(paths::kLogFile).size();
  }

  // The vendor's library at its path with these adapters, listed in /etc/hba.conf, and each
  // adapter's PCI function in sysfs.
  void InstallAdapters(const std::string& name, const std::string& library,
                       const std::vector<fakehba::Adapter>& adapters) {
    fakehba::InstallHbaLibrary(fakehba::Kind::Combined, name, library, adapters);
    for (const auto& adapter : adapters) fakehba::WritePciFunction(adapter);
  }

  void Prepare(const std::vector<ReferenceEntry>& devices, const Script& script) {
    testsupport::WriteFile(folder_ / "reference.xml", testsupport::ReferenceXml(devices));
    folder_.Install(tool_, script);
  }

  testsupport::ProcessResult Run(std::vector<std::string> args = {}) {
    args.insert(args.begin(), program_);
    return testsupport::RunProcess(args, folder_.path());
  }

  // A flash due with the tool ending as given: the run ends with the mapped result.
  void ExpectToolExit(const ToolExit& c, const std::string& command,
                      const std::vector<ReferenceEntry>& devices, Script script) {
    script.exitCode = c.exitCode;
    script.signal = c.signal;
    Prepare(devices, script);

    auto run = Run();

    const std::string expected = testsupport::kRunStarted + FlashLines(command, c.logged, c.result);
    const std::string advice = testsupport::FlashFailedAdvice(c.result);
    EXPECT_EQ(run.exitCode, c.result);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), advice.size())), advice);
    if (c.signal == 0)
      EXPECT_EQ(Log(), expected + advice);
    else
      ExpectLogAroundShellNote(Log(), expected + advice);
  }

  // Without an adapter from the libraries of /etc/hba.conf nothing is found, even with /f, and
  // /d writes no report: the warning, one line that says why, exit code 7, and the tool is never
  // run. The package must be prepared; library is the vendor's library path.
  void ExpectNoAdaptersWithoutLibrary(const std::string& libraryName, const std::string& library) {
    struct Case {
      const char* name;
      const char* conf;  // null: no /etc/hba.conf
      std::string why;
      std::string err;
    };
    const Case cases[] = {
        {"no hba.conf", nullptr,
         "WARNING! : There is no /etc/hba.conf, so no HBA library was loaded.\n", ""},
        {"no library listed", "# no library here\n\nno-separator\n",
         "WARNING! : /etc/hba.conf lists no HBA library.\n", ""},
        {"library missing", "\t/usr/lib64/missing.so\n",
         "WARNING! : No HBA library that /etc/hba.conf lists could be loaded (standard error says "
         "why).\n",
         "WARNING! : The HBA library /usr/lib64/missing.so cannot be used (missing), so it was not "
         "loaded.\n"},
        {"library without adapters", "\t",
         "WARNING! : The HBA libraries that /etc/hba.conf lists "
         "found no adapter.\n",
         ""},
    };
    fakehba::InstallLibrary(fakehba::Kind::Combined, library, fakehba::DataFile({}));
    for (const Case& c : cases) {
      for (const std::vector<std::string>& args :
           std::vector<std::vector<std::string>>{{"/f"}, {"/d", "report.xml"}}) {
        SCOPED_TRACE(std::string(c.name) + " " + args[0]);
        std::filesystem::remove(paths::kHbaConf);
        if (c.conf != nullptr) {
          std::string conf = c.conf;
          // A bare tab stands for the vendor's own library.
          if (conf == "\t") conf += library + "\n";
          fakehba::WriteHbaConf(conf[0] == '\t' ? libraryName + conf : conf);
        }
        const std::size_t before = Log().size();

        auto run = Run(args);

        const std::string expected =
            testsupport::kRunStarted + "WARNING! : No supported adapters found.\n" + c.why;
        EXPECT_EQ(run.exitCode, 7);
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(Log().substr(before), expected);
        EXPECT_FALSE(testsupport::FileExists(folder_ / "report.xml"));
      }
    }
    EXPECT_TRUE(ToolCalls().empty());
  }

  // Runs the executable in the background and, once its tool has been started for the
  // calls-th time (the flash), runs the shell command `then` with $pid set to the run, then
  // releases a HeldTool; prints the run's exit code last. Bounded: the tool is given 10 s to
  // start.
  testsupport::ProcessResult RunWhileFlashing(std::size_t calls, const std::string& then) {
    const std::string script =
        "\"$1\" >run.out 2>&1 & pid=$!\n"
        "i=0\n"
        "until [ \"$(grep -c '' \"$2\" 2>/dev/null)\" -ge \"$3\" ] || [ $i -ge 200 ]; do\n"
        "  sleep 0.05; i=$((i + 1))\n"
        "done\n" +
        then +
        "\n"
        ": >release\n"
        "wait $pid; echo \"run $?\"\n";
    return testsupport::RunProcess(
        {"/bin/sh", "-c", script, "sh", program_,
         folder_ / (fakeflashtool::ToolName(tool_) + ".calls"), std::to_string(calls)},
        folder_.path());
  }
  std::string RunOutput() const { return testsupport::ReadFile(folder_ / "run.out"); }

  // A flash due with a HeldTool; the tool has run `before` times when the flash starts. One
  // run at a time: a second run meanwhile does nothing and ends with 7, even when the lock file
  // was renamed first, and the first one ends as usual.
  void ExpectSecondRunRefused(std::size_t before, const std::string& command) {
    const std::string flash = testsupport::kRunStarted + FlashLines(command, 0, 1);
    auto shell = RunWhileFlashing(before + 1, std::string("mv ") + paths::kRunLockFile +
                                                  " /var/zrk/renamed.lock; \"$1\"; echo "
                                                  "\"second $?\"");

    EXPECT_EQ(shell.out, testsupport::kRunBusy + "second 7\nrun 1\n");
    EXPECT_EQ(RunOutput(), flash);
    std::string log = flash;
    log.insert(log.find("Flash Engine"), testsupport::kRunBusy + kHeldToolOutput);
    EXPECT_EQ(Log(), log);
    EXPECT_EQ(ToolCalls().size(), before + 1);
  }

  // SIGTERM to every process of the run while a HeldTool flashes, as a service manager's stop
  // sends it: the program logs it and waits, the tool ends its work, and the run ends with the
  // tool's result. The tool is released once the program has logged the signal.
  void ExpectTermWaitsForTheTool(std::size_t before, const std::string& command) {
    auto shell = RunWhileFlashing(
        before + 1,
        std::string(
            "kill -TERM $pid; g=$(ps -o pgid= --ppid $pid); [ -n \"$g\" ] && kill -TERM -$((g))\n"
            "i=0\n"
            "until grep -q '^Received SIGTERM' ") +
            paths::kLogFile +
            " || [ $i -ge 200 ]; do\n"
            "  sleep 0.05; i=$((i + 1))\n"
            "done");

    EXPECT_EQ(shell.out, "run 1\n");
    std::string log = testsupport::kRunStarted + FlashLines(command, 0, 1);
    log.insert(log.find("Flash Engine"),
               "Received SIGTERM, waiting for the flash tool to finish.\n" + kHeldToolOutput);
    EXPECT_EQ(Log(), log);
  }

  // A flash due whose tool leaves a process behind that keeps its descriptors: once the run
  // has ended normally, the next run is not kept out.
  void ExpectLeftBehindProcessKeepsNoRunOut(std::size_t before) {
    auto first = Run();
    auto second = Run();
    testsupport::WriteFile(folder_ / "release", "");

    EXPECT_EQ(first.exitCode, 1) << first.out;
    EXPECT_EQ(second.exitCode, 1) << second.out;
    EXPECT_EQ(ToolCalls().size(), 2 * (before + 1));
    const std::string name = fakeflashtool::ToolName(tool_);
    EXPECT_FALSE(testsupport::ReadFile(folder_ / (name + ".linger")).empty())
        << "a process was left behind";
  }

  // The tool in the package is a link to a copy elsewhere: it is neither made executable nor
  // run, and the flash fails.
  void ExpectLinkedToolRefused(const std::string& expected) {
    const std::string name = fakeflashtool::ToolName(tool_);
    const std::string elsewhere = folder_ / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    for (const char* suffix : {"", ".query", ".fake"})
      std::filesystem::rename(folder_ / (name + suffix), elsewhere + "/" + name + suffix);
    std::filesystem::create_symlink("elsewhere/" + name, folder_ / name);

    auto run = Run();

    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(std::filesystem::status(elsewhere + "/" + name).permissions(),
              std::filesystem::perms(0644));
    EXPECT_FALSE(testsupport::FileExists(elsewhere + "/" + name + ".calls"));
  }

  // Something in the package that another user can change: before anything is queried or
  // flashed, even with /f, the run ends with 7 and one line naming it, and the tool never runs.
  struct UnsafePackage {
    const char* name;
    std::function<void()> plant;  // on a fresh package in a folder of mode 0755
    std::string line;
  };
  void ExpectUnsafePackageRefused(const std::vector<ReferenceEntry>& devices,
                                  const std::vector<UnsafePackage>& cases) {
    for (const UnsafePackage& c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
      Prepare(devices, Script{});
      c.plant();
      const std::size_t before = Log().size();

      auto run = Run({"/f"});

      EXPECT_EQ(run.exitCode, 7) << run.err;
      EXPECT_EQ(run.out, testsupport::kRunStarted + c.line);
      EXPECT_EQ(Log().substr(before), run.out);
      EXPECT_TRUE(ToolCalls().empty());
    }
  }
  // The attacks that every package with a tool allows when its files are not checked.
  std::vector<UnsafePackage> UnsafeFolderAndTool() {
    const std::string tool = folder_ / fakeflashtool::ToolName(tool_);
    const std::string unusable =
        " cannot be used (writable by group or others), so nothing was done.\n";
    return {
        {"package folder open to all, as /tmp is",
         [this] {
           ASSERT_EQ(chmod(folder_.path().c_str(), 01777), 0);
           auto planted = testsupport::RunAsOtherUser({"mkdir", folder_ / "planted"});
           ASSERT_EQ(planted.exitCode, 0) << planted.err;
         },
         "ERROR! : The package folder " + folder_.path() + unusable},
        {"tool that others can write",
         [tool] {
           ASSERT_EQ(chmod(tool.c_str(), 0666), 0);
           auto rewritten = testsupport::RunAsOtherUser({"touch", tool});
           ASSERT_EQ(rewritten.exitCode, 0) << rewritten.err;
         },
         "ERROR! : ./" + fakeflashtool::ToolName(tool_) + unusable},
    };
  }

  // A library named in /etc/hba.conf that a user other than root could have changed is not
  // loaded: standard error says why, and its adapters are not found.
  void ExpectUnsafeLibraryNotLoaded(const std::string& name, const std::string& library,
                                    const std::vector<fakehba::Adapter>& adapters) {
    const std::string vendorFolder = "/usr/lib/fchba-vendor-test";
    struct Case {
      const char* name;
      std::string path;
      std::function<void()> plant;
      std::string reason;
    };
    const Case cases[] = {
        {"library that others can write", library,
         [&] { ASSERT_EQ(chmod(library.c_str(), 0666), 0); }, "writable by group or others"},
        {"folder of another user on its path", vendorFolder + "/lib.so",
         [&] {
           std::filesystem::create_directories(vendorFolder);
           ASSERT_EQ(chown(vendorFolder.c_str(), testsupport::kOtherUser, 0), 0);
           fakehba::InstallLibrary(fakehba::Kind::Combined, vendorFolder + "/lib.so",
                                   fakehba::DataFile(adapters));
           fakehba::WriteHbaConf({{name, vendorFolder + "/lib.so"}});
         },
         "owned by another user: " + vendorFolder},
        // A root's link into a folder whose name another user chose: the warning names that
        // folder, and a line end in its name would forge the next line.
        {"link into a folder of another user whose name forges a line", vendorFolder + "/lib.so",
         [&] {
           const std::string forged = "/usr/lib/fchba-forged\nFlash complete [1]";
           std::filesystem::create_directories(vendorFolder);
           std::filesystem::create_directories(forged);
           ASSERT_EQ(chown(forged.c_str(), testsupport::kOtherUser, 0), 0);
           fakehba::InstallLibrary(fakehba::Kind::Combined, forged + "/lib.so",
                                   fakehba::DataFile(adapters));
           std::filesystem::create_symlink(forged + "/lib.so", vendorFolder + "/lib.so");
           fakehba::WriteHbaConf({{name, vendorFolder + "/lib.so"}});
         },
         "owned by another user: /usr/lib/fchba-forged?Flash complete [1]"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      InstallAdapters(name, library, adapters);
      fakehba::WriteHbaConf({{name, library}});
      c.plant();

      auto run = Run({"/f"});

      EXPECT_EQ(run.exitCode, 7);
      EXPECT_EQ(run.out, testsupport::kRunStarted + kNoLibraryLoaded);
      EXPECT_NE(run.err.find("WARNING! : The HBA library " + c.path + " cannot be used (" +
                             c.reason + "), so it was not loaded.\n"),
                std::string::npos)
          << run.err;
      EXPECT_TRUE(ToolCalls().empty());
      std::filesystem::remove_all(vendorFolder);
      std::filesystem::remove_all("/usr/lib/fchba-forged\nFlash complete [1]");
    }
  }

  // The demo package examples/NAME on the machine that its system/ folder describes: the
  // report, then the flash that it is due.
  void ExpectDemoRuns(const std::string& name, const std::string& command,
                      const std::string& report, const std::vector<std::string>& calls) {
    PrepareDemo(name);

    auto discovery = RunDemo({"/d", "report.xml"});
    auto flash = RunDemo();

    EXPECT_EQ(discovery.exitCode, 3);
    EXPECT_EQ(Report(), report);
    EXPECT_EQ(flash.exitCode, 1);
    EXPECT_EQ(flash.err, "");
    std::string log = testsupport::kRunStarted + FlashLines(command, 0, 1);
    log.insert(log.find("Flash Engine exit code"), DemoToolOutput());
    EXPECT_EQ(Log(), testsupport::kRunStarted + "Generating self-discovery XML...done.\n" + log);
    EXPECT_EQ(ToolCalls(), calls);
  }

  // The package's files in the folder beside the simulated tool.
  void PrepareDemo(const std::string& name) {
    folder_.Install(tool_, Script{});
    demo_ = testsupport::SourceDir() + "/examples/" + name;
    for (const auto& entry : std::filesystem::directory_iterator(demo_))
      if (entry.is_regular_file())
        std::filesystem::copy_file(entry.path(), folder_ / entry.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
  }

  testsupport::ProcessResult RunDemo(std::vector<std::string> args = {}) {
    args.insert(args.begin(),
                {testsupport::SourceDir() + "/tests/fakes/hba/simulated-system", demo_ + "/system",
                 fakehba::BuiltLibrary(fakehba::Kind::Combined), "--", program_});
    return testsupport::RunProcess(args, folder_.path());
  }

  // What the demo's simulated tool writes when it flashes: the "out" lines of its script.
  std::string DemoToolOutput() const {
    std::string output, line;
    std::istringstream script(
        testsupport::ReadFile(demo_ + "/" + fakeflashtool::ToolName(tool_) + ".fake"));
    while (std::getline(script, line))
      if (line.rfind("out ", 0) == 0) output += line.substr(4) + "\n";
    return output;
  }

  // What the runs of this test added to the component log.
  std::string Log() const { return testsupport::ReadFile(paths::kLogFile).substr(logStart_); }
  std::vector<std::string> ToolCalls() const { return folder_.Calls(tool_); }
  std::string Report() const { return testsupport::ReadFile(folder_ / "report.xml"); }

  fakeflashtool::ToolFolder folder_;

 private:
  std::string program_;
  Tool tool_;
  std::string demo_;
  std::size_t logStart_ = 0;
};

}  // namespace e2e
