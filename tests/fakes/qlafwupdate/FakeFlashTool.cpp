// A simulated vendor flash tool, built as "qlafwupdate" and as "bcu_bootupdate". A test copies
// the binary to the name the component runs and writes its script next to the copy:
//
//   <copy>.query   bytes written to standard output when an argument is "/q"; the run then
//                  ends with the code of "query-exit" (0 by default) and nothing else happens
//   <copy>.fake    the script of every other run, one "key value" per line, in order:
//                    out TEXT          write TEXT and a line end to descriptor 1
//                    err TEXT          the same on descriptor 2
//                    fd3 TEXT          the same on descriptor 3 (skipped when it is closed)
//                    exit N            exit code (0 by default)
//                    signal N          end by signal N after the writes, instead of exiting
//                    sleep SECONDS     wait this long (fractions allowed) before the writes
//                    query-exit N      exit code of a query run
//                    query-signal N    a query run ends by signal N after its output
//                    wait PATH         wait, at most 60 s, until PATH exists, before the writes
//                    linger PATH       leave a process behind that keeps the tool's descriptors
//                                      until PATH exists (at most 60 s); its id in <copy>.linger
//   <copy>.calls   appended by every run: its arguments joined by blanks, one run per line
//
// Unknown keys and a missing script are ignored, so a bare copy exits 0 and prints nothing.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string SelfPath(const char* argv0) {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return argv0;
  buffer[n] = '\0';
  return buffer;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Bounded, so that a failing test leaves nothing running for long.
void AwaitFile(const std::string& path) {
  for (int i = 0; access(path.c_str(), F_OK) != 0 && i < 1200; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void EndBySignal(int number) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  signal(number, SIG_DFL);
  raise(number);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string self = SelfPath(argv[0]);
  bool query = false;
  std::string call;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) call += ' ';
    call += argv[i];
    if (std::string(argv[i]) == "/q") query = true;
  }
  std::ofstream(self + ".calls", std::ios::app) << call << '\n';

  int exitCode = 0, queryExit = 0, signalNumber = 0, querySignal = 0;
  double sleepSeconds = 0;
  std::string waitFor, lingerUntil;
  std::vector<std::pair<int, std::string>> writes;
  std::istringstream script(ReadAll(self + ".fake"));
  std::string line;
  while (std::getline(script, line)) {
    const std::size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "out")
      writes.emplace_back(1, value + "\n");
    else if (key == "err")
      writes.emplace_back(2, value + "\n");
    else if (key == "fd3")
      writes.emplace_back(3, value + "\n");
    else if (key == "exit")
      exitCode = std::atoi(value.c_str());
    else if (key == "signal")
      signalNumber = std::atoi(value.c_str());
    else if (key == "sleep")
      sleepSeconds = std::atof(value.c_str());
    else if (key == "query-exit")
      queryExit = std::atoi(value.c_str());
    else if (key == "query-signal")
      querySignal = std::atoi(value.c_str());
    else if (key == "wait")
      waitFor = value;
    else if (key == "linger")
      lingerUntil = value;
  }

  if (query) {
    WriteAll(1, ReadAll(self + ".query"));
    if (querySignal != 0) EndBySignal(querySignal);
    return queryExit;
  }
  if (sleepSeconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(sleepSeconds));
  if (!lingerUntil.empty()) {
    if (fork() == 0) {
      std::ofstream(self + ".linger.new") << getpid() << '\n';
      std::rename((self + ".linger.new").c_str(), (self + ".linger").c_str());
      AwaitFile(lingerUntil);
      _exit(0);
    }
    AwaitFile(self + ".linger");  // the tool ends only once the process it leaves is there
  }
  if (!waitFor.empty()) AwaitFile(waitFor);
  for (const auto& [fd, text] : writes) WriteAll(fd, text);
  if (signalNumber != 0) EndBySignal(signalNumber);
  return exitCode;
}
