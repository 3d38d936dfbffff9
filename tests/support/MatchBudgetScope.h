// A smaller step budget for the engine while a test runs, so that an ordinary tool line runs
// it out; the process-wide budgets are restored afterwards.
#pragma once

#include "regex/MatchState.h"

namespace testsupport {

class MatchBudgetScope {
 public:
  explicit MatchBudgetScope(long steps) : saved_(matchBudget()) { matchBudget().steps = steps; }
  ~MatchBudgetScope() { matchBudget() = saved_; }
  MatchBudgetScope(const MatchBudgetScope&) = delete;
  MatchBudgetScope& operator=(const MatchBudgetScope&) = delete;

 private:
  MatchBudget saved_;
};

}  // namespace testsupport
