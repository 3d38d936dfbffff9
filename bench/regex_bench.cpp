// Times this project's regular-expression engine beside the peers the build found, on the
// system's own workloads, and ends with a table of ns per operation and of our time over each
// peer's. Before an engine is timed on a workload it runs the workload once in a child process
// with a time limit, so that an engine that crashes (deep recursion), runs for seconds or answers
// wrongly is reported as such instead of taking the whole run down.
//   regex_bench [Google Benchmark options, e.g. --benchmark_filter=kit_]
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "bench/RegexEngines.h"
#include "bench/RegexWorkloads.h"

namespace regexbench {
namespace {

constexpr int kProbeSeconds = 3;

// Runs body in a child process limited to kProbeSeconds, so that an engine that crashes (deep
// recursion) or runs for seconds cannot take the whole run down. Empty when the child exited 0;
// otherwise what happened instead.
std::string InChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) return "";  // cannot probe: go on anyway
  if (child == 0) _exit(body());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kProbeSeconds);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return "> " + std::to_string(kProbeSeconds) + " s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFSIGNALED(status)) return std::string("crashed (") + strsignal(WTERMSIG(status)) + ")";
  switch (WEXITSTATUS(status)) {
    case 0:
      return "";
    case 3:
      return "gave up (limit)";
    case 4:
      return "wrong result";
    default:
      return "failed";
  }
}

// Empty when the engine answers every subject of the workload correctly within the limit;
// otherwise what happened instead.
std::string Probe(Runner& runner, const Workload& w) {
  return InChild([&] {
    Outcome out;
    for (size_t i = 0; i < w.subjects.size(); ++i) {
      if (!runner.Run(i, out)) return 3;
      if (!w.compileOnly && out != w.expected[i]) return 4;
    }
    return 0;
  });
}

// A size line of /proc/self/status in KiB, or -1.
long StatusKiB(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, std::strlen(field)) == 0)
      kib = std::atol(line + std::strlen(field));
  std::fclose(f);
  return kib;
}

// The resident memory that one operation on the first subject adds at its peak, in KiB, or -1
// when it cannot be measured. Large blocks are taken from the system directly, so that memory
// the allocator kept from earlier runs does not hide them.
long PeakMemoryKiB(Runner& runner) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::string why = InChild([&] {
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    mallopt(M_TRIM_THRESHOLD, 0);
    malloc_trim(0);
    // The peak is reset to the present size first (Linux: clear_refs 5).
    FILE* reset = std::fopen("/proc/self/clear_refs", "w");
    if (!reset || std::fputs("5", reset) < 0 || std::fclose(reset) != 0) return 5;
    long before = StatusKiB("VmRSS:");
    Outcome out;
    if (!runner.Run(0, out)) return 3;
    long kib = StatusKiB("VmHWM:") - before;
    return write(fds[1], &kib, sizeof kib) == sizeof kib ? 0 : 5;
  });
  close(fds[1]);
  long kib = -1;
  if (!why.empty() || read(fds[0], &kib, sizeof kib) != sizeof kib) kib = -1;
  close(fds[0]);
  return kib;
}

// Peak memory of one operation per workload and engine, for subjects of a megabyte and more.
std::map<std::string, long>& peakMemory() {
  static std::map<std::string, long> kib;
  return kib;
}

void Time(benchmark::State& state, const Engine* engine, const Workload* w) {
  static std::map<std::string, std::string> verdicts;  // one probe per pair, not per run
  std::string why;
  std::unique_ptr<Runner> runner = engine->Prepare(*w, why);
  if (!runner) {
    state.SkipWithError(("not run: " + why).c_str());
    return;
  }
  std::string key = w->name + "/" + engine->Name();
  auto v = verdicts.find(key);
  if (v == verdicts.end()) {
    v = verdicts.emplace(key, Probe(*runner, *w)).first;
    if (v->second.empty() && !w->compileOnly && w->subjects[0].size() >= (1u << 20))
      peakMemory()[key] = PeakMemoryKiB(*runner);
  }
  if (!v->second.empty()) {
    state.SkipWithError(v->second.c_str());
    return;
  }
  Outcome out;
  size_t i = 0;
  const size_t n = w->subjects.size();
  for (auto _ : state) {
    runner->Run(i, out);
    benchmark::DoNotOptimize(out);
    if (++i == n) i = 0;
  }
}

struct Cell {
  double ns = -1;     // fastest repetition
  std::string error;  // why it was not timed
};

// Prints what Google Benchmark prints and keeps the results for the closing table.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      Cell& c = cells[r.benchmark_name()];
      if (r.error_occurred) {
        c.error = r.error_message;
      } else {
        double ns = r.GetAdjustedCPUTime();
        if (c.ns < 0 || ns < c.ns) c.ns = ns;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, Cell> cells;
};

std::string Format(double ns) {
  char buf[32];
  if (ns >= 1e6)
    std::snprintf(buf, sizeof buf, "%.2f ms", ns / 1e6);
  else if (ns >= 1e4)
    std::snprintf(buf, sizeof buf, "%.1f µs", ns / 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.0f ns", ns);
  return buf;
}

void PrintTable(const std::vector<Workload>& workloads,
                const std::vector<std::unique_ptr<Engine>>& engines,
                const std::map<std::string, Cell>& cells) {
  std::printf("\nBuild: %s\n\n", FCHBA_BENCH_BUILD);
  std::printf("| workload |");
  for (const auto& e : engines) std::printf(" %s |", e->Name().c_str());
  for (size_t k = 1; k < engines.size(); ++k)
    std::printf(" ours / %s |", engines[k]->Name().c_str());
  std::printf(" target |\n|---|");
  for (size_t k = 0; k < 2 * engines.size() - 1; ++k) std::printf("---:|");
  std::printf("---|\n");
  for (const Workload& w : workloads) {
    auto cell = [&](const Engine& e) -> const Cell* {
      auto it = cells.find(w.name + "/" + e.Name());
      return it == cells.end() ? nullptr : &it->second;
    };
    const Cell* ours = cell(*engines[0]);
    if (!ours) continue;  // filtered out
    std::printf("| %s: %s |", w.name.c_str(), w.description.c_str());
    for (const auto& e : engines) {
      const Cell* c = cell(*e);
      std::printf(" %s |", !c ? "" : c->ns >= 0 ? Format(c->ns).c_str() : c->error.c_str());
    }
    for (size_t k = 1; k < engines.size(); ++k) {
      const Cell* c = cell(*engines[k]);
      if (c && c->ns > 0 && ours->ns >= 0)
        std::printf(" %.2f |", ours->ns / c->ns);
      else
        std::printf(" n/a |");
    }
    // Matching workloads: no slower than Boost.Regex. Long non-matching kit lines: under 1 ms.
    std::string target = "";
    const Cell* boost = nullptr;
    for (const auto& e : engines)
      if (e->Name() == "Boost.Regex") boost = cell(*e);
    if (ours->ns < 0)
      target = "MISSED (" + ours->error + ")";
    else if (w.matching && boost && boost->ns > 0)
      target = ours->ns <= boost->ns ? "met (<= Boost)" : "MISSED (> Boost)";
    else if (!w.matching && !w.compileOnly && w.subjects[0].size() >= 2000)
      target = ours->ns < 1e6 ? "met (< 1 ms)" : "MISSED (>= 1 ms)";
    std::printf(" %s |\n", target.c_str());
  }
}

// For workloads that differ only in the length of the line (names that end in _<size>): how
// the time grows from one length to the next, as the exponent k of time ~ length^k.
void PrintGrowth(const std::vector<Workload>& workloads,
                 const std::vector<std::unique_ptr<Engine>>& engines,
                 const std::map<std::string, Cell>& cells) {
  std::map<std::string, std::vector<const Workload*>> families;
  for (const Workload& w : workloads) {
    size_t cut = w.name.rfind('_');
    if (cut == std::string::npos || w.compileOnly || w.count || w.subjects.size() != 1) continue;
    if (w.name.find_first_of("0123456789", cut) != cut + 1) continue;
    families[w.name.substr(0, cut)].push_back(&w);
  }
  std::printf("\nGrowth exponent k (time ~ length^k) from one line length to the next:\n\n");
  std::printf("| lines | from | to |");
  for (const auto& e : engines) std::printf(" %s |", e->Name().c_str());
  std::printf("\n|---|---:|---:|");
  for (size_t k = 0; k < engines.size(); ++k) std::printf("---:|");
  std::printf("\n");
  for (const auto& [family, members] : families) {
    for (size_t i = 1; i < members.size(); ++i) {
      const Workload& a = *members[i - 1];
      const Workload& b = *members[i];
      double ratio = double(b.subjects[0].size()) / double(a.subjects[0].size());
      std::printf("| %s | %zu B | %zu B |", family.c_str(), a.subjects[0].size(),
                  b.subjects[0].size());
      for (const auto& e : engines) {
        auto ca = cells.find(a.name + "/" + e->Name());
        auto cb = cells.find(b.name + "/" + e->Name());
        if (ca == cells.end() || cb == cells.end() || ca->second.ns <= 0 || cb->second.ns <= 0)
          std::printf(" n/a |");
        else
          std::printf(" %.2f |", std::log(cb->second.ns / ca->second.ns) / std::log(ratio));
      }
      std::printf("\n");
    }
  }
}

void PrintMemory(const std::vector<Workload>& workloads,
                 const std::vector<std::unique_ptr<Engine>>& engines) {
  if (peakMemory().empty()) return;
  std::printf(
      "\nPeak resident memory that one operation adds (KiB), subjects of 1 MiB and more:\n\n");
  std::printf("| workload |");
  for (const auto& e : engines) std::printf(" %s |", e->Name().c_str());
  std::printf("\n|---|");
  for (size_t k = 0; k < engines.size(); ++k) std::printf("---:|");
  std::printf("\n");
  for (const Workload& w : workloads) {
    bool any = false;
    for (const auto& e : engines) any |= peakMemory().count(w.name + "/" + e->Name()) > 0;
    if (!any) continue;
    std::printf("| %s |", w.name.c_str());
    for (const auto& e : engines) {
      auto it = peakMemory().find(w.name + "/" + e->Name());
      if (it == peakMemory().end() || it->second < 0)
        std::printf(" n/a |");
      else
        std::printf(" %ld |", it->second);
    }
    std::printf("\n");
  }
}

}  // namespace
}  // namespace regexbench

int main(int argc, char** argv) {
  using namespace regexbench;
  static const std::vector<Workload> workloads = AllWorkloads();
  static const std::vector<std::unique_ptr<Engine>> engines = AllEngines();
  for (const Workload& w : workloads)
    for (const auto& e : engines)
      benchmark::RegisterBenchmark((w.name + "/" + e->Name()).c_str(), Time, e.get(), &w)
          ->Unit(benchmark::kNanosecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(workloads, engines, reporter.cells);
  PrintGrowth(workloads, engines, reporter.cells);
  PrintMemory(workloads, engines);
  benchmark::Shutdown();
  return 0;
}
