// The searches for one character that the start scan and the repetitions use: the narrow ones
// through memchr and memrchr, the wide ones in blocks; both agree with a plain scan at every
// window edge.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "regex/CharTraits.h"
#include "tests/regex/RegexTestSupport.h"

namespace regextest {
namespace {

template <class C>
class CharSearch : public ::testing::Test {};
TYPED_TEST_SUITE(CharSearch, Instances);

TYPED_TEST(CharSearch, AgreesWithAPlainScan) {
  using Traits = RegexTraits<TypeParam>;
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    std::basic_string<TypeParam> s(rng() % 40, TypeParam('x'));
    for (auto& c : s)
      if (rng() % 6 == 0) c = TypeParam('c');
    const int len = static_cast<int>(s.size());
    for (int lo = 0; lo <= len; ++lo)
      for (int hi = lo - 1; hi < len; ++hi) {
        int last = -1;
        for (int p = hi; p >= lo && last < 0; --p)
          if (s[p] == 'c') last = p;
        ASSERT_EQ(Traits::findLast(s.data(), lo, hi, TypeParam('c')), last)
            << Bytes(s) << " [" << lo << ", " << hi << "]";
      }
    for (int lo = 0; lo <= len; ++lo) {
      int first = -1;
      for (int p = lo; p < len && first < 0; ++p)
        if (s[p] == 'c') first = p;
      ASSERT_EQ(Traits::findFirst(s.data(), lo, len, TypeParam('c')), first)
          << Bytes(s) << " from " << lo;
    }
  }
}

}  // namespace
}  // namespace regextest
