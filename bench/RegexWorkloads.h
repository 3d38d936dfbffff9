// The system's own regular-expression workloads: the patterns, the subjects they run over and
// the answers every engine must give.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace regexbench {

// Groups 1 upwards of one pattern on one subject, or nothing when the whole subject does not
// match.
using Groups = std::optional<std::vector<std::string>>;
// One operation's result: Groups for each pattern, in the workload's order. A counting workload
// gives the number of matches as the one group.
using Outcome = std::vector<Groups>;

struct Workload {
  std::string name;
  std::string description;
  bool wide = false;         // run through the wide instance (and the peers' wide forms)
  bool compileOnly = false;  // one operation compiles the first pattern and releases it
  bool count = false;        // one operation counts the matches a search finds in the subject
  bool matching = true;      // a matching workload (the time target applies)
  bool dotAll = true;        // '.' matches every character
  bool multiLine = false;
  std::vector<std::string> patterns;  // all ASCII; each is matched against the whole subject
  std::vector<std::string> subjects;  // one operation takes the next subject, round robin
  std::vector<Outcome> expected;      // per subject
};

std::vector<Workload> AllWorkloads();

}  // namespace regexbench
