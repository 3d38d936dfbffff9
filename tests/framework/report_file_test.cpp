// Where the report goes, for every kind of thing its path may name.
#include "framework/ReportFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/TestSupport.h"

using framework::SaveReportFile;

namespace {

constexpr char kReport[] = "<report/>\n";

bool WriteReport(std::FILE* file) {
  return std::fputs(kReport, file) >= 0;
}

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

struct stat LinkStatus(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

class ReportFileTest : public ::testing::Test {
 protected:
  void SetUp() override { umask_ = umask(0); }
  void TearDown() override { umask(umask_); }

  std::string Victim() {
    testsupport::WriteFile(outside_ / "victim", "precious\n", 0600);
    return outside_ / "victim";
  }

  testsupport::TempDir dir_;
  testsupport::TempDir outside_;
  mode_t umask_ = 022;
};

// A new file, an old file and a link to a file all end as a new regular file under the name,
// not writable by group or others even with umask 000; a planted link's target is untouched.
TEST_F(ReportFileTest, FileNamesGetANewFileRenamedOverThem) {
  const std::string path = dir_ / "report.xml";
  for (const char* kind : {"missing", "regular", "link to a file"}) {
    SCOPED_TRACE(kind);
    std::filesystem::remove(path);
    const std::string kindName = kind;
    ino_t before = 0;
    if (kindName == "regular") {
      testsupport::WriteFile(path, std::string(5000, 'x'), 0666);
      before = LinkStatus(path).st_ino;
    } else if (kindName == "link to a file") {
      std::filesystem::create_symlink(Victim(), path);
    }

    ASSERT_TRUE(SaveReportFile(path, WriteReport).saved());

    const struct stat st = LinkStatus(path);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_NE(st.st_ino, before);
    EXPECT_EQ(testsupport::ReadFile(path), kReport);
    EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"report.xml"});
  }
  EXPECT_EQ(testsupport::ReadFile(outside_ / "victim"), "precious\n");
}

TEST_F(ReportFileTest, AStricterUmaskIsKept) {
  umask(077);
  ASSERT_TRUE(SaveReportFile(dir_ / "report.xml", WriteReport).saved());
  EXPECT_EQ(LinkStatus(dir_ / "report.xml").st_mode & 07777, 0600u);
}

// A FIFO and a character device are written into, also through a link, and stay what they are.
TEST_F(ReportFileTest, StreamsAreWrittenStraightInto) {
  const std::string fifo = outside_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, dir_ / "to-fifo");
  std::filesystem::create_symlink("/dev/null", dir_ / "to-null");
  for (const std::string& path : {fifo, dir_ / "to-fifo"}) {
    SCOPED_TRACE(path);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(SaveReportFile(path, WriteReport).saved());
    char buffer[64] = {};
    EXPECT_EQ(read(reader, buffer, sizeof buffer - 1), static_cast<ssize_t>(std::strlen(kReport)));
    EXPECT_STREQ(buffer, kReport);
    close(reader);
  }
  EXPECT_TRUE(SaveReportFile(dir_ / "to-null", WriteReport).saved());
  EXPECT_TRUE(S_ISFIFO(LinkStatus(fifo).st_mode));
  EXPECT_TRUE(S_ISLNK(LinkStatus(dir_ / "to-fifo").st_mode));
  EXPECT_TRUE(S_ISLNK(LinkStatus(dir_ / "to-null").st_mode));
  EXPECT_EQ(Entries(dir_.path()), (std::set<std::string>{"to-fifo", "to-null"}));
}

// Refused, and left as they were: nothing is created, replaced or waited for. The verdict says
// why, and names the part of the path at fault as the user wrote it.
TEST_F(ReportFileTest, AnythingElseIsNotSavedAndTheVerdictSaysWhy) {
  const std::string fifo = dir_ / "fifo-nobody-reads";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  testsupport::MakeDirs(dir_ / "folder");
  std::filesystem::create_symlink(outside_ / "created.xml", dir_ / "dangling");
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socket, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir_ / "socket";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  testsupport::WriteFile(dir_ / "file", "");
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {fifo, "it is a FIFO that no one reads"},
      {dir_ / "folder", "it is a folder"},
      {dir_ / "folder/", "it is a folder"},
      {dir_ / "dangling", "it is a link to nothing (No such file or directory)"},
      {socketPath, "it is not a file, a device or a FIFO"},
      {dir_ / "no/such/folder/report.xml",
       "the folder " + dir_ / "no/such/folder" + " does not exist"},
      {dir_ / "file/report.xml", dir_ / "file" + " is not a folder"},
      {std::string(), "the path is empty"},
  };
  const std::set<std::string> before = Entries(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const framework::ReportVerdict verdict = SaveReportFile(c.path, WriteReport);
    EXPECT_FALSE(verdict.saved());
    EXPECT_EQ(framework::ReportProblemText(verdict), c.reason);
  }
  close(socket);
  EXPECT_EQ(Entries(dir_.path()), before);
  EXPECT_TRUE(Entries(dir_ / "folder").empty());
  EXPECT_FALSE(testsupport::FileExists(outside_ / "created.xml"));
  EXPECT_TRUE(S_ISLNK(LinkStatus(dir_ / "dangling").st_mode));
}

// A report that could not be written whole leaves the old one in place and no stray file.
TEST_F(ReportFileTest, FailedWriteKeepsTheOldReport) {
  const std::string path = dir_ / "report.xml";
  testsupport::WriteFile(path, "old report\n");
  const framework::ReportVerdict verdict = SaveReportFile(path, [](std::FILE*) { return false; });
  EXPECT_EQ(verdict.problem, framework::ReportProblem::WriteFailed);
  EXPECT_EQ(framework::ReportProblemText(verdict), "saving it failed (is the file system full?)");
  EXPECT_EQ(testsupport::ReadFile(path), "old report\n");
  EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"report.xml"});
}

}  // namespace
