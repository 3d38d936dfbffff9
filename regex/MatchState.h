// Per-match state that the node graph reads and writes; owned by a matcher.
#pragma once

#include <cstdint>
#include <vector>

// Bounds on one match operation. Matching recurses through the node graph, so both the depth
// of that recursion and the number of node visits are limited; running out ends the
// operation as "no match".
struct MatchBudget {
  long steps = 10000000;                     // node visits (and repetitions scanned) per operation
  std::size_t stackBytes = 6 * 1024 * 1024;  // stack below the frame where the operation began
};
MatchBudget& matchBudget();  // process-wide, one thread
// The lowest frame address that recursion starting at the frame `here` may reach.
std::uintptr_t stackLimitBelow(std::uintptr_t here);

// The mode bit of MatchState::flags (and of Matcher::modeFlags) while matchWhole runs; it is
// not a compile flag.
inline constexpr unsigned long kWholeInputMode = 1;

template <class CharT>
struct MatchState {
  const CharT* input = nullptr;
  int len = 0;

  // Group tables, addressed by group index from -ncGroupCount to groupCount - 1.
  int* starts = nullptr;
  int* ends = nullptr;
  int* loopCounts = nullptr;
  int* loopStarts = nullptr;
  int* loopBases = nullptr;
  int groupCount = 0;
  int ncGroupCount = 0;

  int prevEnd = 0;
  unsigned long flags = 0;  // kWholeInputMode or 0

  // Per greedy repetition with a failure memo, four entries: the first and the last position
  // of the range from which its continuation is known to fail during the current operation,
  // and the start and end of its last run of single characters that the limit did not cut,
  // from every position of which the continuation failed too.
  int* failMemo = nullptr;
  int memoSlots = 0;

  long stepsLeft = 0;
  std::uintptr_t stackLimit = 0;
  bool aborted = false;

  void init(int capturing, int nonCapturing, int memoSlots = 0);
  void clearGroupState();
  // Starts a budgeted operation whose outermost frame is the caller's.
  void beginOperation();

  // Called on entry of every node visit; false once a budget has run out.
  bool enter() {
    if (--stepsLeft < 0 ||
        reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < stackLimit) {
      aborted = true;
      stepsLeft = 0;
      return false;
    }
    return true;
  }

  MatchState() = default;
  MatchState(const MatchState&) = delete;
  MatchState& operator=(const MatchState&) = delete;

 private:
  // The tables of patterns with few groups live inside the state: no allocation per matcher.
  int inline_[128];
  std::vector<int> heap_;
};

extern template struct MatchState<char>;
extern template struct MatchState<wchar_t>;
