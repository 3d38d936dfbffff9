/*
 * Gives tests their files, child processes and temporary system state. Three types tie a resource
 * to a scope: the constructor makes a folder, changes the working directory or mounts a file
 * system, and the destructor undoes it. The first two throw when they cannot do so, while the
 * mount keeps the error text for the test to look at. Commands go through one function that
 * collects both output streams and the way the child ended; running as another user only puts a
 * prefix before the command.
 */
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fchba-test.XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

namespace {

// The processes other than this one whose working directory is path or a folder in it.
std::vector<pid_t> ProcessesWorkingIn(const std::string& path) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    // The test itself may be working in the folder and must not end up on the list of processes to
    // kill.
    if (pid == getpid()) continue;
    // The link cannot be read when the process has just ended or belongs to someone else; ec is
    // then set and the entry is passed over.
    const std::string cwd = std::filesystem::read_symlink(entry.path() / "cwd", ec).string();
    // The added slash keeps a folder such as /tmp/ab from counting as inside /tmp/a.
    if (!ec && (cwd == path || cwd.starts_with(path + "/"))) found.push_back(pid);
  }
  return found;
}

}  // namespace

// A flash tool's lingering child, or a kit a failed test left running, works in the folder;
// it is ended before the folder goes, so no test leaves a process behind, pass or fail.
TempDir::~TempDir() {
  // A killed process takes a moment to go and may have started another one meanwhile, so the
  // folder is scanned again every 10 ms, for about one second at most.
  for (int round = 0; round < 100; ++round) {
    const std::vector<pid_t> left = ProcessesWorkingIn(path_);
    if (left.empty()) break;
    for (pid_t pid : left) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// The old directory is saved before the change. It belongs to the whole process, so nested scopes
// must end in reverse order.
WorkingDirectory::WorkingDirectory(const std::string& path)
    : previous_(std::filesystem::current_path().string()) {
  if (chdir(path.c_str()) != 0) throw std::runtime_error("cannot enter " + path);
}

WorkingDirectory::~WorkingDirectory() {
  [[maybe_unused]] int ignored = chdir(previous_.c_str());
}

// A file that cannot be opened gives an empty string, the same as an empty file; FileExists tells
// them apart.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void MakeDirs(const std::string& path) {
  std::filesystem::create_directories(path);
}

void WriteFile(const std::string& path, const std::string& content, unsigned mode) {
  auto parent = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent, for which there is no folder to make.
  if (!parent.empty()) std::filesystem::create_directories(parent);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << content;
  }
  // Set after the file is closed, so a read-only mode does not hinder the first write, and the
  // umask does not reduce the mode.
  chmod(path.c_str(), mode);
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& cwd) {
  int outPipe[2], errPipe[2];
  // The pipe ends close by themselves at exec; the copies dup2 makes on 1 and 2 do not carry the
  // flag and stay open.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // Exit code 126 means the folder could not be entered, 127 below that the program could not be
    // started. _exit leaves the output buffers copied from the parent unwritten.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // While the parent holds a write end, read never reports the end of the output and the loop
  // below would not finish.
  close(outPipe[1]);
  close(errPipe[1]);
  ProcessResult result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = 2;
  char buf[65536];
  // Both pipes are served together, so a child that fills one of them is not left blocked. The
  // loop lasts until every holder of the write ends is gone, including background children that
  // inherited them.
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll passes over a negative descriptor, so the other pipe can go on alone.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Only one of the two applies: a child ended by a signal leaves exitCode at its initial value.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
  return result;
}

ProcessResult RunAsOtherUser(const std::vector<std::string>& argv, const std::string& cwd) {
  // The closing "--" ends setpriv's own options, so those in argv reach the command.
  std::vector<std::string> as{"setpriv", "--reuid=" + std::to_string(kOtherUser),
                              "--regid=" + std::to_string(kOtherUser), "--clear-groups", "--"};
  as.insert(as.end(), argv.begin(), argv.end());
  return RunProcess(as, cwd);
}

std::string ProgramPath() {
  return FCHBA_BINARY;
}
std::string SourceDir() {
  return FCHBA_SOURCE_DIR;
}
std::string BuildDir() {
  return FCHBA_BUILD_DIR;
}

bool InSandbox() {
  const char* v = std::getenv("FCHBA_SANDBOX");
  return v != nullptr && std::string(v) == "1";
}

NoexecMount::NoexecMount(const std::string& path) : path_(path) {
  if (mount("fchba-noexec", path.c_str(), "tmpfs", MS_NOEXEC, "mode=0755") != 0)
    error_ = std::strerror(errno);
}

NoexecMount::~NoexecMount() {
  // An empty error_ means the mount was made. MNT_DETACH takes it out of the tree even while
  // something still uses it.
  if (error_.empty()) umount2(path_.c_str(), MNT_DETACH);
}

}  // namespace testsupport
