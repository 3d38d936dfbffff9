// Where the self-discovery report may go when the program runs as root: a link planted at the
// report's name is replaced, never written through; the program's own standard output, however
// it is named and whatever it is, is written into; another user's link is never followed; a
// dangling link is an unsaved report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "trust/FileDescriptor.h"

#include "tests/e2e/emulex_package.h"

namespace e2e {
namespace {

const std::string kReportStart = kRunStart + "Generating self-discovery XML...";
// A saved report, then the dry-run table of the package's one adapter.
const std::string kReportDone =
    kReportStart +
    "done.\n"
    "  10DF.F100.10DF.F100 LPe12002-M8 Firmware: installed 2.01A12, package 2.02A1, upgrade\n"
    "  10DF.F100.10DF.F100 LPe12002-M8 Boot BIOS ROM: installed 5.12A0, package 5.12A0, rewrite\n"
    "A flash run would update the images marked upgrade, and the machine would need a reboot.\n";

class ReportTarget : public EmulexPackage {
 protected:
  void SetUp() override {
    EmulexPackage::SetUp();
    fakes::EmulexKit kit;
    kit.query = kLpe12002Line;
    Prepare({kLpe12002}, kit);
  }

  testsupport::TempDir shared_;   // a folder others can write to, such as /tmp
  testsupport::TempDir outside_;  // where a planted link points
};

TEST_F(ReportTarget, PlantedLinkIsReplacedNotFollowed) {
  testsupport::WriteFile(outside_ / "victim", "precious\n", 0600);
  const std::string report = shared_ / "fchba-report.xml";
  std::filesystem::create_symlink(outside_ / "victim", report);
  const mode_t caller = umask(0);  // the caller's umask must not make the report writable

  auto run = Run({"/d", report});
  umask(caller);

  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out, kReportDone);
  EXPECT_EQ(testsupport::ReadFile(outside_ / "victim"), "precious\n");
  struct stat st;
  ASSERT_EQ(lstat(report.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_NE(testsupport::ReadFile(report).find("<device_id value=\"10DF.F100.10DF.F100\"/>"),
            std::string::npos);
}

// The console stays the console: written into, never renamed over. Standard output then holds
// the report alone, and the lines of the run go to standard error.
TEST_F(ReportTarget, ConsoleThroughALinkGetsTheReport) {
  std::filesystem::create_symlink("/dev/stdout", package_ / "console");

  auto run = Run({"/d", "console"});

  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out.find("<?xml"), 0u) << run.out;
  EXPECT_NE(run.out.find("<device_id value=\"10DF.F100.10DF.F100\"/>"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.err, kReportDone);
  EXPECT_TRUE(std::filesystem::is_symlink(package_ / "console"));
}

// A caller captures the report through its own redirection: "fchba-update /s /d /dev/stdout >
// report.xml". Renaming over the path would replace the machine's /dev/stdout link, so each
// run gets a /dev of its own with the usual links. A run with them all closed still saves a file.
TEST_F(ReportTarget, StandardOutputsAreWrittenIntoHoweverTheyAreNamed) {
  testsupport::TempDir work;
  // The report as a file gets it, for comparison.
  ASSERT_EQ(Run({"/s", "/d", work / "plain.xml"}).exitCode, 3);
  const std::string report = testsupport::ReadFile(work / "plain.xml");
  ASSERT_NE(report.find("<device_id value=\"10DF.F100.10DF.F100\"/>"), std::string::npos);
  struct Case {
    const char* name;
    const char* command;  // $P is the program, $T/captured what the caller captured
    std::string captured;
  };
  const Case cases[] = {
      {"/dev/stdout to a file", "\"$P\" /s /d /dev/stdout >\"$T/captured\"", report},
      {"/dev/stderr to a file", "\"$P\" /s /d /dev/stderr 2>\"$T/captured\"", report},
      {"/proc/self/fd/1 to a file", "\"$P\" /s /d /proc/self/fd/1 >\"$T/captured\"", report},
      {"/dev/fd/2 to a file", "\"$P\" /s /d /dev/fd/2 2>\"$T/captured\"", report},
      {"/dev/stdout to a pipe",
       "(\"$P\" /s /d /dev/stdout; echo $? >\"$T/piped\") | cat >\"$T/captured\"; "
       "exit \"$(cat \"$T/piped\")\"",
       report},
      {"/dev/stdout to a socket, as a journal takes it",
       "python3 -c 'import socket, subprocess, sys\n"
       "a, b = socket.socketpair()\n"
       "p = subprocess.Popen(sys.argv[1:], stdout=a)\n"
       "a.close()\n"
       "sys.stdout.buffer.write(b.makefile(\"rb\").read())\n"
       "sys.exit(p.wait())' \"$P\" /s /d /dev/stdout >\"$T/captured\"",
       report},
      {"a file, with every standard descriptor closed", "\"$P\" /s /d \"$T/captured\" <&- >&- 2>&-",
       report},
      // The console's lines go to standard error then: the report is all that is captured.
      {"/dev/stdout with the console on it", "\"$P\" /d /dev/stdout >\"$T/captured\" 2>/dev/null",
       report},
  };
  const std::string privateDev =
      "set -e\n"
      "touch \"$T/null\" && mount --bind /dev/null \"$T/null\"\n"
      "mount -t tmpfs fchba-dev /dev\n"
      "touch /dev/null && mount --bind \"$T/null\" /dev/null\n"
      "ln -s /proc/self/fd /dev/fd\n"
      "ln -s /proc/self/fd/1 /dev/stdout && ln -s /proc/self/fd/2 /dev/stderr\n"
      "set +e\n"
      "sh -c \"$1\"; echo $? >\"$T/rc\"\n"
      "[ -L /dev/stdout ] && [ -L /dev/stderr ] && [ \"$(ls -A /dev)\" = \"$(printf "
      "'fd\\nnull\\nstderr\\nstdout')\" ] || echo 'the private /dev was changed'\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(work / "captured");
    auto shell = testsupport::RunProcess(
        {"unshare", "--mount", "--propagation", "private", "env", "P=" + testsupport::ProgramPath(),
         "T=" + work.path(), "sh", "-c", privateDev, "sh", c.command},
        package_.path());

    EXPECT_EQ(shell.exitCode, 0) << shell.err;
    EXPECT_EQ(shell.out, "");
    EXPECT_EQ(testsupport::ReadFile(work / "rc"), "3\n");
    EXPECT_EQ(testsupport::ReadFile(work / "captured"), c.captured);
  }
}

// Another user's link is never followed, wherever it is on the path: a link to a terminal or a
// device (here a FIFO that the test reads in its place) would take the report as root. At the
// report's name it is replaced; as a folder on the way, the report is not saved.
TEST_F(ReportTarget, AnotherUsersLinkIsNotFollowed) {
  ASSERT_EQ(chmod(shared_.path().c_str(), 01777), 0);
  const std::string fifo = outside_ / "device";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const trust::FileDescriptor reader(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader.valid());
  auto plant = [](const std::string& target, const std::string& link) {
    auto made = testsupport::RunAsOtherUser({"ln", "-s", target, link});
    ASSERT_EQ(made.exitCode, 0) << made.err;
  };
  plant(fifo, shared_ / "report.xml");
  plant(outside_.path(), shared_ / "folder");

  auto atName = Run({"/d", shared_ / "report.xml"});
  auto onTheWay = Run({"/d", shared_ / "folder/report.xml"});

  EXPECT_EQ(atName.out, kReportDone);
  struct stat st;
  ASSERT_EQ(lstat((shared_ / "report.xml").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_NE(testsupport::ReadFile(shared_ / "report.xml").find("<devices>"), std::string::npos);
  EXPECT_EQ(onTheWay.exitCode, 7);
  EXPECT_EQ(onTheWay.out, kReportStart + "FAILED!\n");
  EXPECT_EQ(onTheWay.err, "ERROR! : The report " + shared_ / "folder/report.xml" +
                              " was not written: " + shared_ / "folder" +
                              " is a symbolic link of another user, which is not followed.\n");
  EXPECT_FALSE(testsupport::FileExists(outside_ / "report.xml"));
  char byte;
  EXPECT_EQ(read(reader.get(), &byte, 1), 0);  // no writer ever opened it

  // The same link of the running user's own is followed, as before.
  std::filesystem::remove(shared_ / "report.xml");
  std::filesystem::create_symlink(fifo, shared_ / "report.xml");
  auto own = Run({"/d", shared_ / "report.xml"});
  EXPECT_EQ(own.out, kReportDone);
  std::string received(4096, '\0');
  const ssize_t n = read(reader.get(), received.data(), received.size());
  ASSERT_GT(n, 0);
  EXPECT_EQ(received.substr(0, 21), "<?xml version=\"1.0\"?>");
}

TEST_F(ReportTarget, DanglingLinkIsAnUnsavedReport) {
  const std::string report = shared_ / "fchba-report.xml";
  std::filesystem::create_symlink(outside_ / "created.xml", report);

  auto run = Run({"/d", report});

  EXPECT_EQ(run.exitCode, 7);
  EXPECT_EQ(run.out, kReportStart + "FAILED!\n");
  EXPECT_FALSE(testsupport::FileExists(outside_ / "created.xml"));
  EXPECT_TRUE(std::filesystem::is_symlink(report));
}

}  // namespace
}  // namespace e2e
