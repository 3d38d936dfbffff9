// A set of character codes: a 256-bit map for the codes 0-255 and, for the wide instance,
// a sorted list of disjoint intervals above 255.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <utility>
#include <vector>

#include "regex/CharTraits.h"

template <class CharT>
class CharSet {
 public:
  using Traits = RegexTraits<CharT>;

  bool contains(CharT c) const { return containsCode(Traits::code(c)); }
  bool containsCode(std::uint32_t u) const {
    if (u < 256) return low_[u];
    if (high_.empty()) return false;
    auto it = std::upper_bound(high_.begin(), high_.end(), u,
                               [](std::uint32_t v, const Range& r) { return v < r.first; });
    return it != high_.begin() && std::prev(it)->second >= u;
  }
  void add(std::uint32_t u) { addRange(u, u); }
  void removeLow(std::uint32_t u) {
    if (u < 256) low_.reset(u);
  }
  // Adds every code from lo to hi, both included (lo <= hi).
  void addRange(std::uint32_t lo, std::uint32_t hi) {
    for (; lo <= hi && lo < 256; ++lo) low_.set(lo);
    if (lo > hi) return;
    high_.push_back({lo, hi});
    normalize();
  }
  void unite(const CharSet& o) {
    low_ |= o.low_;
    if (o.high_.empty()) return;
    high_.insert(high_.end(), o.high_.begin(), o.high_.end());
    normalize();
  }
  void intersect(const CharSet& o) {
    low_ &= o.low_;
    std::vector<Range> out;
    for (const Range& a : high_)
      for (const Range& b : o.high_) {
        std::uint32_t lo = std::max(a.first, b.first), hi = std::min(a.second, b.second);
        if (lo <= hi) out.push_back({lo, hi});
      }
    high_ = std::move(out);
    normalize();
  }
  // Complement over the codes 0-255 only; nothing above 255 remains.
  void complement256() {
    low_.flip();
    high_.clear();
  }
  void clear() {
    low_.reset();
    high_.clear();
  }
  bool empty() const { return low_.none() && high_.empty(); }
  bool isAllLow() const { return low_.all() && high_.empty(); }
  long count() const {
    long n = static_cast<long>(low_.count());
    for (const Range& r : high_) n += static_cast<long>(r.second - r.first) + 1;
    return n;
  }
  const std::bitset<256>& low() const { return low_; }
  bool hasHigh() const { return !high_.empty(); }

  // The set of the folded members, as the case-insensitive nodes compare folded input.
  CharSet folded() const {
    CharSet out;
    for (std::uint32_t u = 0; u < 256; ++u)
      if (low_[u]) out.add(Traits::foldCode(u));
    if (high_.empty()) return out;
    // Codes above 255 fold to themselves but for a few exceptions, so each range is kept
    // whole apart from its exceptions, which go where they fold to.
    const std::vector<std::uint32_t>& exceptions = Traits::highFolds();
    std::vector<Range> folds;
    for (const Range& r : high_) {
      std::uint64_t same = r.first;  // start of the part not yet copied
      for (auto it = std::lower_bound(exceptions.begin(), exceptions.end(), r.first);
           it != exceptions.end() && *it <= r.second; ++it) {
        std::uint32_t u = *it, f = Traits::foldCode(u);
        if (same < u) out.high_.push_back({static_cast<std::uint32_t>(same), u - 1});
        same = std::uint64_t{u} + 1;
        if (f < 256)
          out.low_.set(f);
        else
          folds.push_back({f, f});
      }
      if (same <= r.second) out.high_.push_back({static_cast<std::uint32_t>(same), r.second});
    }
    // The folded codes lie anywhere among the kept ranges: normalize sorts and merges.
    out.high_.insert(out.high_.end(), folds.begin(), folds.end());
    out.normalize();
    return out;
  }

 private:
  using Range = std::pair<std::uint32_t, std::uint32_t>;
  void normalize() {
    std::sort(high_.begin(), high_.end());
    std::vector<Range> merged;
    for (const Range& r : high_) {
      if (!merged.empty() &&
          (merged.back().second >= r.first || merged.back().second + 1 == r.first))
        merged.back().second = std::max(merged.back().second, r.second);
      else
        merged.push_back(r);
    }
    high_ = std::move(merged);
  }

  std::bitset<256> low_;
  std::vector<Range> high_;
};
