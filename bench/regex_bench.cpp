// Times this project's regular-expression engine beside the peers the build found, on the
// system's own workloads, and ends with a table of ns per operation and of our time over each
// peer's. Before an engine is timed on a workload it runs the workload once in a child process
// with a time limit, so that an engine that crashes (deep recursion), runs for seconds or answers
// wrongly is reported as such instead of taking the whole run down.
//   regex_bench [Google Benchmark options, e.g. --benchmark_filter=kit_]
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "bench/RegexEngines.h"
#include "bench/RegexWorkloads.h"

namespace regexbench {
namespace {

constexpr int kProbeSeconds = 3;

// Empty when the engine answers every subject of the workload correctly within the limit;
// otherwise what happened instead.
std::string Probe(Runner& runner, const Workload& w) {
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) return "";  // cannot probe: time it anyway
  if (child == 0) {
    Outcome out;
    for (size_t i = 0; i < w.subjects.size(); ++i) {
      if (!runner.Run(i, out)) _exit(3);
      if (!w.compileOnly && out != w.expected[i]) _exit(4);
    }
    _exit(0);
  }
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
  if (v == verdicts.end()) v = verdicts.emplace(key, Probe(*runner, *w)).first;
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
  benchmark::Shutdown();
  return 0;
}
