// Time of one whole discovery (load, read, PCI location, sysfs identity, records) for 1, 16
// and 64 simulated adapters, on both PCI routes: through the serving library, and direct,
// which unloads and reloads every HBA API library once per adapter.
//
//   build-rel/bench/discovery/discovery_bench      (re-enters the test sandbox by itself)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "hba/HbaDiscovery.h"
#include "paths/SystemPaths.h"
#include "tests/fakes/hba/FakeHbaSetup.h"
#include "tests/support/TestSupport.h"

using hba::DiscoverHbaAdapters;
using hba::HbaRecordList;

namespace {

// The values double as the first benchmark argument: ArgsProduct passes them as integers and
// BM_Discovery casts them back.
enum Route { kServing = 0, kDirect = 1 };

std::vector<fakehba::Adapter> Adapters(int count) {
  std::vector<fakehba::Adapter> adapters;
  for (int i = 0; i < count; ++i) {
    fakehba::Adapter a;
    char wwn[32];
    // The index fills the last two bytes, high byte first, so every adapter gets its own WWN:
    // index 63 ends in 00:3f, and 256 would end in 01:00.
    std::snprintf(wwn, sizeof wwn, "20:00:00:e0:8b:00:%02x:%02x", i / 256, i % 256);
    a.name = "qlogic-" + std::to_string(i);
    a.nodeWwn = wwn;
    a.subsystemVendor = 0x1077;
    a.subsystem = 0x0139;
    // The bus number alone keeps the PCI addresses apart, and it wraps after 255, so a count above
    // 256 would need another field to vary. Adapter 5 gets bus 5, function 1.
    a.bus = static_cast<std::uint8_t>(i);
    a.function = static_cast<std::uint8_t>(i % 2);
    a.pciVendor = 0x1077;
    a.pciDevice = 0x2532;
    adapters.push_back(a);
  }
  return adapters;
}

// Both removals come first because the benchmarks share one sandbox: PCI functions left from a run
// with 64 adapters would otherwise still be there for a run with 16.
void Install(Route route, int count) {
  std::filesystem::remove(paths::kHbaConf);
  std::filesystem::remove_all(paths::kPciDevices);
  auto adapters = Adapters(count);
  if (route == kServing) {
    fakehba::InstallHbaLibrary(fakehba::Kind::Combined, "ql", "/usr/lib64/libqlsdm-x86_64.so",
                               adapters);
  } else {
    fakehba::InstallHbaLibrary(fakehba::Kind::HbaApi, "ql", "/usr/lib/vendor-hba.so", adapters);
    fakehba::InstallLibrary(fakehba::Kind::Extension, "/usr/lib/libqlsdm.so",
                            fakehba::DataFile(adapters));
  }
  for (const auto& a : adapters) fakehba::WritePciFunction(a);
}

void BM_Discovery(benchmark::State& state) {
  const auto route = static_cast<Route>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  // Setup stays outside the timed loop, but it is repeated whenever the library calls this
  // function again, for instance to settle the iteration count.
  Install(route, count);
  for (auto _ : state) {
    HbaRecordList records;
    DiscoverHbaAdapters(records);
    // The size is compared first, so back() is never reached on an empty list as long as count is
    // at least 1. The expected text is the vendor 0x1077 followed by the device 0x2532 from
    // Adapters.
    if (records.size() != static_cast<std::size_t>(count) ||
        std::string(records.back()->pci_id) != "10772532") {
      state.SkipWithError("discovery did not find every adapter");
      break;
    }
    benchmark::DoNotOptimize(records.data());
  }
  state.SetLabel(route == kServing ? "serving library" : "direct, reload per adapter");
  // The rate is count times iterations over the elapsed time, and kInvert turns it into time per
  // adapter: 16 adapters in 8 ms per iteration give 0.5 ms.
  state.counters["per_adapter"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

BENCHMARK(BM_Discovery)
    ->ArgNames({"route", "adapters"})
    ->ArgsProduct({{kServing, kDirect}, {1, 16, 64}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!testsupport::InSandbox()) {
    // The discovery reads the system's fixed paths; never write the real ones.
    std::vector<char*> args{const_cast<char*>(FCHBA_SANDBOX_SCRIPT), const_cast<char*>("--")};
    char self[4096];
    // readlink writes no terminator, so one byte is held back for the one added below.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 77;
    self[n] = '\0';
    args.push_back(self);
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    // On success execv does not return: the program starts again from main, this time inside the
    // sandbox. The lines after it run only when the script could not be started.
    execv(FCHBA_SANDBOX_SCRIPT, args.data());
    std::perror("cannot enter the sandbox");
    return 77;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
