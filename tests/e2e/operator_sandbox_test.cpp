// The operator's side of each of the three programs: a word the program does not know runs
// nothing, help and version, a report that was not written fails, a report on standard output
// is all that standard output holds, not root says so first, and every run leaves its line in
// the system log and the run history.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "paths/SystemPaths.h"
#include "tests/fakes/emulex-kit/EmulexKit.h"
#include "tests/fakes/hba/FakeHbaSetup.h"
#include "tests/fakes/qlafwupdate/FakeFlashToolSetup.h"
#include "tests/support/ProgramTexts.h"
#include "tests/support/ReferenceXml.h"
#include "tests/support/TestSupport.h"
#include "trust/FileDescriptor.h"

namespace {

namespace fs = std::filesystem;
using testsupport::kUsage;

struct Program {
  const char* name;
  std::string path;
  const char* demo;  // the example package it runs in on its simulated machine, or none
  fakeflashtool::Tool tool;
};

const Program kPrograms[] = {
    {"fchba-update", FCHBA_BINARY, nullptr, fakeflashtool::Tool::QLogic},
    {"fchba-update-qlogic", FCHBA_QLOGIC_BINARY, "qlogic-package", fakeflashtool::Tool::QLogic},
    {"fchba-update-brocade", FCHBA_BROCADE_BINARY, "brocade-package", fakeflashtool::Tool::Brocade},
};

void PrintTo(const Program& program, std::ostream* os) {
  *os << program.name;
}

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error))
    names.insert(entry.path().filename().string());
  return names;
}

struct XmlDocPtrHolder {
  explicit XmlDocPtrHolder(xmlDocPtr parsed) : doc(parsed) {}
  ~XmlDocPtrHolder() {
    if (doc != nullptr) xmlFreeDoc(doc);
  }
  xmlDocPtr doc;
};

std::string Refusal(const std::string& word) {
  return "ERROR! : The command line holds \"" + word +
         "\", which is no option, so nothing was done.\n";
}

// A package of the program with an upgrade due, and runs of the real binary in it.
class Operator : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::InSandbox());
    fs::remove_all(paths::kLogDirectory);  // each program makes its log folder itself
    const Program& program = GetParam();
    if (program.demo == nullptr) {
      testsupport::WriteFile(
          folder_ / "reference.xml",
          testsupport::ReferenceXml({{"10DF.F100.10DF.F100", "LPe12002-M8", "2.02A1", "5.12A0"}}));
      fakes::EmulexKit kit;
      kit.query = fakes::KitLine("LPe12002-M8", "PCI ID=F100, VID=10DF, SSID=F100, SVID=10DF",
                                 "US2.01A12", "UB5.12A0");
      fakes::InstallEmulexKit(folder_.path(), kit);
    } else {
      folder_.Install(program.tool, fakeflashtool::Script{});
      demo_ = testsupport::SourceDir() + "/examples/" + program.demo;
      for (const auto& entry : fs::directory_iterator(demo_))
        if (entry.is_regular_file())
          fs::copy_file(entry.path(), folder_ / entry.path().filename().string(),
                        fs::copy_options::overwrite_existing);
    }
  }

  // The command that runs the program in its package, on its simulated machine.
  std::vector<std::string> Command(const std::vector<std::string>& args) const {
    std::vector<std::string> command;
    if (!demo_.empty())
      command = {testsupport::SourceDir() + "/tests/fakes/hba/simulated-system", demo_ + "/system",
                 fakehba::BuiltLibrary(fakehba::Kind::Combined), "--"};
    command.push_back(GetParam().path);
    command.insert(command.end(), args.begin(), args.end());
    return command;
  }

  testsupport::ProcessResult Run(const std::vector<std::string>& args) {
    return testsupport::RunProcess(Command(args), folder_.path());
  }

  // What the package's tool was asked to do so far: the kit's query or flash, or the tool's.
  std::string ToolCalls() const {
    if (demo_.empty()) return fakes::EmulexKitCalls(folder_.path());
    std::string calls;
    for (const std::string& call : folder_.Calls(GetParam().tool)) calls += call + "\n";
    return calls;
  }

  std::string Log() const { return testsupport::ReadFile(paths::kLogFile); }

  fakeflashtool::ToolFolder folder_;
  std::string demo_;
};

// A typo never flashes: each of these words stops the run before anything is done. Nothing is
// unpacked, queried, flashed, written or locked; the log folder holds what /h leaves there.
TEST_P(Operator, AWordThatIsNoOptionRunsNothing) {
  ASSERT_EQ(Run({"/h"}).exitCode, 3);
  const std::set<std::string> afterUsage = Entries(paths::kLogDirectory);
  ASSERT_EQ(afterUsage, std::set<std::string>{"Component.log"});
  const std::set<std::string> package = Entries(folder_.path());
  struct Case {
    std::vector<std::string> args;
    std::string word;  // the word named
  };
  const Case cases[] = {
      {{"/S"}, "/S"},
      {{"/D", "r.xml"}, "/D"},
      {{"/dd", "r.xml"}, "/dd"},
      {{"/S", "/D", "r.xml"}, "/S"},
      {{"--dry-run"}, "--dry-run"},
      {{"/s", "--dry-run"}, "--dry-run"},  // named on standard error, silent or not
      {{"-x"}, "-x"},
      {{"/?"}, "/?"},
      {{"-help"}, "-help"},
      {{"r.xml"}, "r.xml"},
      {{"/f", "/F"}, "/F"},
      {{"/d", "r.xml", "r.xml"}, "r.xml"},  // the path once, then a bare word
      {{"--bogus", "/h"}, "--bogus"},
      // A line end in the word would forge the log's next line.
      {{"x\nFlash complete [1]"}, "x?Flash complete [1]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    fs::remove(paths::kLogFile);
    testsupport::WriteFile(paths::kLogFile, "");
    const auto run = Run(c.args);
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.out, kUsage);
    EXPECT_EQ(run.err, Refusal(c.word));
    EXPECT_EQ(Log(), Refusal(c.word));
    EXPECT_EQ(Entries(paths::kLogDirectory), afterUsage) << "no lock, no history";
    EXPECT_EQ(Entries(folder_.path()), package) << "nothing unpacked or written";
    EXPECT_EQ(ToolCalls(), "");
  }
}

// --help is /h; --version and -V print the program's own name and version. None of them runs.
TEST_P(Operator, HelpAndVersionRunNothing) {
  const std::string version = std::string(GetParam().name) + " " + FCHBA_VERSION + "\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"/h"}, kUsage},
      {{"-h"}, kUsage},
      {{"--help"}, kUsage},
      {{"/s", "--help"}, kUsage},
      {{"--version"}, version},
      {{"-V"}, version},
      {{"/d", "r.xml", "/h"}, kUsage},
      {{"--help", "--bogus"}, kUsage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    fs::remove_all(paths::kLogDirectory);
    const auto run = Run(c.args);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Entries(paths::kLogDirectory), std::set<std::string>{"Component.log"});
    EXPECT_FALSE(testsupport::FileExists(folder_ / "r.xml"));
    EXPECT_EQ(ToolCalls(), "");
  }
}

// A report that is not there is a failure, and "done." never follows "FAILED!".
TEST_P(Operator, AReportThatWasNotWrittenFails) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/d", "/nonexistent/r.xml"}, {"/s", "/d", "/nonexistent/r.xml"}}) {
    const auto run = Run(args);
    const std::string reason =
        "ERROR! : The report /nonexistent/r.xml was not written: the folder /nonexistent does "
        "not exist.\n";
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.err, reason);
    if (args[0] == "/s") {
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_TRUE(run.out.ends_with("Generating self-discovery XML...FAILED!\n")) << run.out;
    }
    EXPECT_TRUE(Log().ends_with("Generating self-discovery XML...FAILED!\n" + reason)) << Log();
  }
}

// Standard output holds the report and nothing else, however it is named; the run's lines and
// the dry-run table go to standard error. No file named "-" is made.
TEST_P(Operator, AReportOnStandardOutputIsAllThatIsThere) {
  ASSERT_EQ(Run({"/s", "/d", "file.xml"}).exitCode, 3);
  const std::string report = testsupport::ReadFile(folder_ / "file.xml");
  const auto console = Run({"/d", "file.xml"});
  ASSERT_EQ(console.exitCode, 3);
  ASSERT_NE(console.out.find("A flash run would update"), std::string::npos) << console.out;
  for (const char* path : {"-", "/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"}) {
    for (const bool silent : {false, true}) {
      SCOPED_TRACE(std::string(path) + (silent ? " with /s" : ""));
      const auto run = silent ? Run({"/s", "/d", path}) : Run({"/d", path});
      EXPECT_EQ(run.exitCode, 3);
      EXPECT_EQ(run.out, report);
      const XmlDocPtrHolder parsed(xmlReadMemory(run.out.data(), static_cast<int>(run.out.size()),
                                                 "report.xml", nullptr, XML_PARSE_NONET));
      ASSERT_NE(parsed.doc, nullptr) << run.out;
      EXPECT_STREQ(reinterpret_cast<const char*>(xmlDocGetRootElement(parsed.doc)->name),
                   "qv_rom_discovery");
      EXPECT_EQ(run.err, silent ? "" : console.out);
    }
  }
  EXPECT_FALSE(testsupport::FileExists(folder_ / "-"));
}

// Not root: the first line says so, and no shell's text appears; the log folder's reason follows.
TEST_P(Operator, NotRootSaysSoFirst) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as a second user";
  fs::permissions(folder_.path(), fs::perms(0755));
  fs::permissions("/var", fs::perms(0755));  // as on a real machine
  const auto run = testsupport::RunAsOtherUser({GetParam().path}, folder_.path());
  EXPECT_EQ(run.exitCode, 7);
  EXPECT_EQ(run.out,
            "ERROR! : The program must run as root: run it again as root, for example with sudo.\n"
            "ERROR! : The log folder /var/zrk is unsafe (cannot be examined: No such file or "
            "directory), so nothing was done.\n");
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(fs::exists(paths::kLogDirectory));
}

// A system log of the test's own: a datagram socket at /dev/log in a private /dev.
class FakeSystemLog {
 public:
  FakeSystemLog() {
    const auto dev = testsupport::RunProcess({FCHBA_SANDBOX_SCRIPT, "--dev"});
    if (dev.exitCode != 0) {
      error_ = "no private /dev: " + dev.err;
      return;
    }
    socket_.reset(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/dev/log");
    if (!socket_.valid() ||
        bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod("/dev/log", 0666) != 0)
      error_ = "cannot bind /dev/log";
  }
  const std::string& error() const { return error_; }

  // The messages received so far, oldest first.
  std::vector<std::string> Take() {
    std::vector<std::string> messages;
    char buffer[8192];
    ssize_t n;
    while ((n = recv(socket_.get(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
      messages.emplace_back(buffer, static_cast<std::size_t>(n));
    return messages;
  }

 private:
  trust::FileDescriptor socket_;
  std::string error_;
};

// Each history line as "key=JSON value" lines, in the line's own order, and whether its
// adapters are the images of the report at the given path, in the report's order. A line that
// the published schema does not describe fails the script.
const char kReadHistory[] = R"(
import json, re, sys
import xml.etree.ElementTree as ET
import jsonschema
schema = json.load(open(sys.argv[3]))
images = []
for device in ET.parse(sys.argv[2]).getroot().findall("devices/device"):
    for item in device.findall("fw_item"):
        value = lambda name: item.find(name).get("value")
        images.append({"device_id": device.find("device_id").get("value"), "type": value("type"),
                       "installed": value("active_version"), "package": value("version"),
                       "action": value("action")})
for line in open(sys.argv[1], "rb").read().decode("utf-8").split("\n")[:-1]:
    record = json.loads(line)
    jsonschema.validate(record, schema)
    for key, value in record.items():
        if key == "time":
            value = bool(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", value))
        elif key == "adapters":
            value = value == images and len(images) > 0
        print(key + "=" + json.dumps(value, separators=(",", ":")))
)";

std::string ReadHistory(const std::string& report) {
  const auto read =
      testsupport::RunProcess({"python3", "-c", kReadHistory, paths::kHistoryFile, report,
                               testsupport::SourceDir() + "/docs/history.schema.json"});
  EXPECT_EQ(read.exitCode, 0) << read.err;
  return read.out;
}

std::string HistoryFields(const std::string& program, const std::string& folder,
                          const std::string& arguments, int exitCode, const std::string& meaning,
                          bool flashed) {
  std::string bootId = testsupport::ReadFile(paths::kBootId);
  if (!bootId.empty() && bootId.back() == '\n') bootId.pop_back();
  return "time=true\nboot_id=\"" + bootId + "\"\nprogram=\"" + program + "\"\nversion=\"" +
         FCHBA_VERSION + "\"\nfolder=\"" + folder + "\"\narguments=" + arguments +
         "\nexit_code=" + std::to_string(exitCode) + "\nmeaning=\"" + meaning +
         "\"\nflashed=" + (flashed ? "true" : "false") + "\nadapters=true\n";
}

// Every run past the command line sends its end to the system log, a flash its start too, and
// appends one JSON line to the history: time, boot, program, version, package folder,
// arguments, exit code and meaning, whether a flash tool ran, and the report's images.
TEST_P(Operator, EveryRunLeavesItsRecordInTheSystemLogAndTheHistory) {
  FakeSystemLog systemLog;
  if (!systemLog.error().empty()) GTEST_SKIP() << systemLog.error();
  const std::string folder = fs::canonical(folder_.path()).string();
  const std::string program = fs::canonical(GetParam().path).string();
  const std::string name = GetParam().name;

  ASSERT_EQ(Run({"/s", "/d", "r.xml"}).exitCode, 3);
  ASSERT_EQ(Run({"/s"}).exitCode, 1);
  ASSERT_EQ(Run({"/s", "/bogus"}).exitCode, 7);  // stopped at the command line: no record

  const std::string tail = ", package folder " + folder + ", version " + FCHBA_VERSION;
  const std::vector<std::string> expected = {
      "exit code 3 (self-discovery report written)" + tail,
      "flash started" + tail,
      "exit code 1 (updated, reboot needed)" + tail,
  };
  const std::vector<std::string> messages = systemLog.Take();
  ASSERT_EQ(messages.size(), expected.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(messages[i]);
    // Facility user, priority notice; the program's name as the ident, with the process.
    EXPECT_EQ(messages[i].rfind("<13>", 0), 0u);
    EXPECT_NE(messages[i].find(" " + name + "["), std::string::npos);
    EXPECT_TRUE(messages[i].ends_with("]: " + expected[i]));
  }

  EXPECT_EQ(testsupport::RunProcess({"stat", "-c", "%a %U", paths::kHistoryFile}).out,
            "644 root\n");
  EXPECT_EQ(ReadHistory(folder_ / "r.xml"),
            HistoryFields(program, folder, "[\"/s\",\"/d\",\"r.xml\"]", 3,
                          "self-discovery report written", false) +
                HistoryFields(program, folder, "[\"/s\"]", 1, "updated, reboot needed", true));
}

// No byte of an argument can end the history line or forge a field: every control character is
// escaped, and a byte that is no UTF-8 stands for its own character, as in the report.
TEST_P(Operator, TheHistoryLineHoldsAnyArgumentEscaped) {
  const std::string odd = "odd\n\x01\x1b[31m\"\\\x7f\xc2\x85\xe2\x80\xa8\xff,\"exit_code\":0.xml";
  ASSERT_EQ(Run({"/s", "/d", odd}).exitCode, 3);
  const std::string history = testsupport::ReadFile(paths::kHistoryFile);
  ASSERT_TRUE(history.ends_with("\n"));
  const std::string line = history.substr(0, history.size() - 1);
  for (const unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << static_cast<int>(c);
  EXPECT_EQ(line.find("\xc2\x85"), std::string::npos);
  EXPECT_EQ(line.find("\xe2\x80\xa8"), std::string::npos);
  const std::string fields = ReadHistory(folder_ / odd);
  EXPECT_NE(
      fields.find("\narguments=[\"/s\",\"/d\",\"odd\\n\\u0001\\u001b[31m\\\"\\\\\\u007f\\u0085"
                  "\\u2028\\u00ff,\\\"exit_code\\\":0.xml\"]\nexit_code=3\n"),
      std::string::npos)
      << fields;
}

INSTANTIATE_TEST_SUITE_P(Programs, Operator, ::testing::ValuesIn(kPrograms), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
});

}  // namespace
