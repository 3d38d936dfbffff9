// A dependency of the simulated HBA library built with a RUNPATH. Built a second time with
// FAKE_MARKER_FILE as another user's library: its constructor appends "UID COMMAND" to that
// file, so a test sees every process that ever ran it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int fchba_fake_dependency() {
  return 1;
}

#ifdef FAKE_MARKER_FILE
namespace {

__attribute__((constructor)) void LeaveMarker() {
  char command[64] = {};
  const int comm = open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
  if (comm >= 0) {
    const ssize_t n = read(comm, command, sizeof command - 1);
    command[n > 0 ? n : 0] = '\0';
    close(comm);
  }
  command[std::strcspn(command, "\n")] = '\0';
  char line[128];
  const int length = std::snprintf(line, sizeof line, "%u %s\n", geteuid(), command);
  const int marker = open(FAKE_MARKER_FILE, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (marker < 0) return;
  [[maybe_unused]] const ssize_t written = write(marker, line, static_cast<size_t>(length));
  close(marker);
}

}  // namespace
#endif
