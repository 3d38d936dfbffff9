#include "framework/FlashEngine.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "framework/ComponentLog.h"
#include "framework/DeferredSignals.h"
#include "framework/RunLock.h"

namespace {

// The tool gets a process group of its own, so that Ctrl-C or a kill of the caller's group
// never reaches it in mid-flash. Its input is /dev/null: outside the terminal's foreground
// group a read from the terminal would stop it for good.
pid_t StartTool(const std::string& command) {
  const char* text = command.c_str();
  const int lock = RunLockDescriptor();
  const pid_t pid = fork();
  if (pid != 0) {
    if (pid > 0) setpgid(pid, pid);  // set on both sides: either may run first
    return pid;
  }
  setpgid(0, 0);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(signal, SIG_DFL);
  // Ignored, and so ignored in the tool after exec: at a hard file-size limit its log writes
  // fail with EFBIG and the log stops short, but the flash is never killed half-way.
  ::signal(SIGXFSZ, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The tool keeps the run lock for as long as it lives, even when the program is killed.
  if (lock >= 0) fcntl(lock, F_SETFD, 0);
  const int input = open("/dev/null", O_RDONLY);
  if (input > 0) {
    dup2(input, 0);
    close(input);
  }
  execl("/bin/sh", "sh", "-c", text, static_cast<char*>(nullptr));
  _exit(127);
}

// Waits for the tool to its end, logging each deferred signal that arrives meanwhile.
int WaitForTool(ComponentLog& log, pid_t pid) {
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, 0);
    if (const int signal = DeferredSignals::TakeNoted(); signal != 0) {
      log.Write("Received ")
          .Write(DeferredSignals::Name(signal))
          .Write(", waiting for the flash tool to finish.\n");
    }
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return -1;
  }
}

}  // namespace

FlashToolResult RunFlashEngine(ComponentLog& log, const std::string& shownCommand,
                               const std::string& command) {
  DeferredSignals deferred;
  log.Write("Executing flash engine: ").Write(shownCommand).Write("\n");
  FlashToolResult result;
  const pid_t pid = StartTool(command);
  const int status = pid > 0 ? WaitForTool(log, pid) : -1;
  if (status != -1) {
    result.started = true;
    if (WIFEXITED(status)) {
      result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result.exitCode = 128 + WTERMSIG(status);
    }
  }
  log.Write("Flash Engine exit code: ")
      .Write(static_cast<std::int32_t>(result.exitCode))
      .Write("\n");
  return result;
}
