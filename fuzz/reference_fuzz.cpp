// Feeds arbitrary bytes to the reference-file reader as the package's "reference.xml". The
// reader only opens that name in the working directory, so the target makes a private folder
// once, enters it for each load, and writes nothing anywhere else. Besides the sanitizers' findings
// it traps on broken invariants: a refused file that still filled the records, an external-entity
// loader left replaced, a stored character that is not one widened byte, a "bios" flag other than
// its two values, more devices than the file can spell out.
#include <fcntl.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/ReferenceReader.h"
#include "fuzz/FuzzCheck.h"

using framework::LoadReference;
using framework::ReferenceData;
using framework::ReferenceDevice;

namespace {

std::string workDir;
int callerDir = -1;

void RemoveWorkDir() {
  if (workDir.empty()) return;
  unlink((workDir + "/reference.xml").c_str());
  rmdir(workDir.c_str());
}

// The host's temporary area, never the caller's folder: the fuzzer may run from the source tree.
void MakeWorkDir() {
  if (!workDir.empty()) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/reference_fuzz.XXXXXX";
  callerDir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (callerDir < 0 || mkdtemp(pattern.data()) == nullptr) {
    std::perror("reference_fuzz: private working folder");
    std::abort();
  }
  workDir = pattern;
  std::atexit(RemoveWorkDir);
}

// The fuzzer itself resolves its corpus and artifact paths against the caller's folder, so the
// private one is the working directory only while an input is being loaded.
class InWorkDir {
 public:
  InWorkDir() { FUZZ_CHECK(chdir(workDir.c_str()) == 0); }
  ~InWorkDir() { FUZZ_CHECK(fchdir(callerDir) == 0); }
  InWorkDir(const InWorkDir&) = delete;
  InWorkDir& operator=(const InWorkDir&) = delete;
};

void WriteReferenceFile(const std::uint8_t* data, std::size_t size) {
  const int fd = open("reference.xml", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(fd >= 0);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    FUZZ_CHECK(n > 0);
    done += static_cast<std::size_t>(n);
  }
  FUZZ_CHECK(close(fd) == 0);
}

bool IsWidenedBytes(const std::wstring& text) {
  for (wchar_t c : text)
    if (c == 0 || c < -128 || c > 127) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeWorkDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const InWorkDir inWorkDir;
  WriteReferenceFile(data, size);

  const xmlExternalEntityLoader loaderBefore = xmlGetExternalEntityLoader();
  ReferenceData reference;
  const bool loaded = LoadReference(reference);
  FUZZ_CHECK(xmlGetExternalEntityLoader() == loaderBefore);
  if (!loaded) {
    FUZZ_CHECK(reference.discovery_app_path.empty() && reference.installer_app_path.empty());
    FUZZ_CHECK(reference.devices.empty());
  }

  FUZZ_CHECK(IsWidenedBytes(reference.discovery_app_path));
  FUZZ_CHECK(IsWidenedBytes(reference.installer_app_path));
  for (const ReferenceDevice& device : reference.devices) {
    for (const std::wstring* text :
         {&device.type, &device.device_id, &device.model, &device.firmware, &device.bios,
          &device.boot, &device.duration})
      FUZZ_CHECK(IsWidenedBytes(*text));
    FUZZ_CHECK(device.bios_present == 0 || device.bios_present == 2);
  }
  // Entity references stay references in the tree, so every device is spelt out in the file,
  // "<device/>" at the shortest, whatever the encoding.
  FUZZ_CHECK(reference.devices.size() * 9 <= size);
  return 0;
}
