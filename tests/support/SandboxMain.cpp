// main() of the sandboxed test binaries. Each run re-enters itself through tests/sandbox, so
// every test case that CTest starts gets fresh, private /etc, /usr, /var and /sys. Where no
// namespace can be made, every test is skipped with the reason instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

std::string g_skipReason;

class SandboxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (g_skipReason.empty()) return;
    // A skip in the global set-up runs no test but reports them as passed; this line is what
    // CTest's skip pattern looks for, so the run is shown as skipped, never as passed.
    std::cout << "[  SKIPPED ] every test of this binary: " << g_skipReason << std::endl;
    GTEST_SKIP() << g_skipReason;
  }
};

bool ListingOnly(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--gtest_list_tests") return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!testsupport::InSandbox() && !ListingOnly(argc, argv)) {
    auto probe = testsupport::RunProcess({FCHBA_SANDBOX_SCRIPT, "--probe"});
    if (probe.exitCode == 0) {
      std::vector<char*> args{const_cast<char*>(FCHBA_SANDBOX_SCRIPT), const_cast<char*>("--")};
      std::string self = "/proc/self/exe";
      char exe[4096];
      ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
      if (n > 0) {
        exe[n] = '\0';
        self = exe;
      }
      args.push_back(self.data());
      for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
      args.push_back(nullptr);
      execv(FCHBA_SANDBOX_SCRIPT, args.data());
      g_skipReason = "cannot start tests/sandbox/sandbox";
    } else {
      g_skipReason =
          "no private mount namespace here, so the tests that need the system's fixed "
          "paths are skipped: " +
          probe.err;
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new SandboxEnvironment);
  return RUN_ALL_TESTS();
}
