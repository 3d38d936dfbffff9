// The engines the benchmark compares: this project's engine and the optional peers, each behind
// one small interface so that every workload runs the same way on all of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bench/RegexWorkloads.h"

namespace regexbench {

// One workload prepared for one engine: the patterns compiled, the subjects converted.
class Runner {
 public:
  virtual ~Runner() = default;
  // One operation on subject `index`; fills `out` (one entry per pattern). Returns false when
  // the engine gave up (a match or stack limit, an exception) instead of answering.
  virtual bool Run(size_t index, Outcome& out) = 0;
};

class Engine {
 public:
  virtual ~Engine() = default;
  virtual std::string Name() const = 0;
  // Null when the engine cannot run the workload; `why` then says why.
  virtual std::unique_ptr<Runner> Prepare(const Workload& w, std::string& why) const = 0;
};

// This project's engine first, then every peer the build found.
std::vector<std::unique_ptr<Engine>> AllEngines();

}  // namespace regexbench
