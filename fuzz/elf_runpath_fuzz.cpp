// Feeds arbitrary bytes to the RPATH/RUNPATH reader as the file of a library it is about to
// judge. Besides the sanitizers' findings it traps on broken invariants: entries from a file
// that was not read, an entry holding the ":" that separates them or a NUL, or more text than
// the file holds.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "trust/ElfRunPath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("library", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const trust::ElfRunPaths read = trust::ReadElfRunPaths(fd);
  close(fd);
  if (read.kind != trust::ElfRunPaths::kRead && read.kind != trust::ElfRunPaths::kOtherMachine)
    FUZZ_CHECK(read.entries.empty());
  std::size_t text = 0;
  for (const auto& entry : read.entries) {
    FUZZ_CHECK(entry.folder.find(':') == std::string::npos);
    FUZZ_CHECK(entry.folder.find('\0') == std::string::npos);
    text += entry.folder.size();
  }
  FUZZ_CHECK(text <= size);
  return 0;
}
