// Group tables and budgets of one matcher.
#include "regex/MatchState.h"

#include <pthread.h>

#include <algorithm>

// Lays out and resets the tables that a match works in, and sets how many node visits and how much
// stack it may use. init places all tables in a single block; clearGroupState unsets the groups,
// while beginOperation refills the step budget, empties the failure memos and takes a new stack
// limit. That limit comes from the process-wide budget and, where known, the calling thread's
// stack bounds.
MatchBudget& matchBudget() {
  static MatchBudget budget;
  return budget;
}

namespace {
// Lowest usable address of the calling thread's stack, 0 when unknown.
std::uintptr_t stackFloor() {
  thread_local std::uintptr_t floor = [] {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return std::uintptr_t{0};
    void* addr = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attr, &addr, &size);
    pthread_attr_destroy(&attr);
    return reinterpret_cast<std::uintptr_t>(addr);
  }();
  return floor;
}
constexpr std::uintptr_t kStackReserve = 256 * 1024;  // left for the runtime below the match
}  // namespace

std::uintptr_t stackLimitBelow(std::uintptr_t here) {
  const std::size_t budget = matchBudget().stackBytes;
  std::uintptr_t limit = here > budget ? here - budget : 0;
  std::uintptr_t floor = stackFloor();
  // With 512 KiB between here and the floor the reserve is a quarter, 128 KiB; from 1 MiB up it is
  // the full 256 KiB.
  if (floor && floor < here) {
    // Small thread stacks keep a quarter for the caller rather than refusing all work.
    std::uintptr_t reserve = std::min<std::uintptr_t>(kStackReserve, (here - floor) / 4);
    if (limit < floor + reserve) limit = floor + reserve;
  }
  return limit;
}

template <class CharT>
void MatchState<CharT>::init(int capturing, int nonCapturing, int slots) {
  groupCount = capturing;
  ncGroupCount = nonCapturing;
  memoSlots = slots;
  std::size_t n = static_cast<std::size_t>(capturing + nonCapturing);
  std::size_t need = 5 * n + 4 * static_cast<std::size_t>(slots);
  int* all = inline_;
  if (need > sizeof inline_ / sizeof inline_[0]) {
    heap_.resize(need);
    all = heap_.data();
  }
  std::fill(all, all + need, -1);
  // Non-capturing groups use the indexes below zero, so each pointer is set past that many
  // entries: with 2 capturing and 1 non-capturing group, starts is all + 1 and starts[-1] is
  // all[0].
  int* base = all + nonCapturing;
  starts = base;
  ends = base + n;
  loopCounts = base + 2 * n;
  loopStarts = base + 3 * n;
  loopBases = base + 4 * n;
  failMemo = all + 5 * n;
  for (int g = 0; g < capturing; ++g) starts[g] = ends[g] = 0;
}

template <class CharT>
void MatchState<CharT>::clearGroupState() {
  prevEnd = 0;
  for (int g = 0; g < groupCount; ++g) starts[g] = ends[g] = loopCounts[g] = -1;
  for (int g = -1; g >= -ncGroupCount; --g) loopCounts[g] = -1;
}

template <class CharT>
void MatchState<CharT>::beginOperation() {
  stepsLeft = matchBudget().steps;
  for (int i = 0; i < memoSlots; ++i) {
    int* slot = failMemo + 4 * i;
    // First 0 with last -1 is an empty range, so failures recorded in an earlier operation cannot
    // prune this one.
    slot[0] = slot[2] = 0;
    slot[1] = slot[3] = -1;
  }
  aborted = false;
  stackLimit = stackLimitBelow(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
}

template struct MatchState<char>;
template struct MatchState<wchar_t>;
