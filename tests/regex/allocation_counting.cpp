// Matching allocates nothing per node visit: the number of heap allocations of one operation
// does not grow with the length of the subject. Counted by replacing the global operator new for
// this binary, which is why it is not part of the other regex tests (they keep the sanitizers'
// checks of new and delete); it only counts while a test asks it to.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "tests/regex/RegexTestSupport.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  if (counting) ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace regextest {
namespace {

template <class F>
long Allocations(F&& op) {
  allocations = 0;
  counting = true;
  op();
  counting = false;
  return allocations;
}

template <class C>
class Allocation : public ::testing::Test {};
TYPED_TEST_SUITE(Allocation, Instances);

const char kKit[] =
    "HBA=(.+),.*PCI ID=(\\w{1,4}),.*VID=(\\w{1,4}),.*SSID=(\\w{1,4}),.*SVID=(\\w{1,4}),"
    ".*Firmware=(.+),.*Boot Code=([\\w\\.]+).*";

std::string Line(size_t padding) {
  std::string pad;
  while (pad.size() < padding) pad += ", Attr=10:00:00:00:c9:a1:b2:c3";
  return "HBA=LPe12002" + pad +
         ", PCI ID=F100, VID=10DF, SSID=3281, SVID=103C, "
         "Firmware=2.01A12, Boot Code=5.12a2" +
         pad;
}

TYPED_TEST(Allocation, DoesNotGrowWithTheSubject) {
  // The counter itself works: a list of group texts needs memory.
  auto probe = MustCompile<TypeParam>("(a)");
  ASSERT_TRUE(probe);
  auto probeMatcher = probe->newMatcher(Str<TypeParam>("a"));
  ASSERT_GT(Allocations([&] { (void)probeMatcher->groupTexts(true); }), 0);

  struct Case {
    const char* pattern;
    std::string shortSubject, longSubject;
  };
  const Case cases[] = {
      {kKit, Line(50), Line(10000)},
      {kKit, "HBA=x, VID=1, PCI ID=2", "HBA=x, VID=1, PCI ID=2" + Line(10000)},
      {"(\\w+\\s?)*x", std::string(20, 'w'), std::string(5000, 'w')},
      {"(a|b)(c|d)e*", "ace", "ac" + std::string(10000, 'e')},
      {"[^,]*,(?=x)(?<!y)\\1.*", "ab,x", std::string(10000, 'a') + ",x" + std::string(100, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto p = MustCompile<TypeParam>(c.pattern, Pattern::DotAll);
    ASSERT_TRUE(p);
    auto shortMatcher = p->newMatcher(Str<TypeParam>(c.shortSubject));
    auto longMatcher = p->newMatcher(Str<TypeParam>(c.longSubject));
    long few = Allocations([&] { shortMatcher->matchWhole(); });
    long many = Allocations([&] { longMatcher->matchWhole(); });
    EXPECT_LE(many, few + 2) << "matchWhole: " << few << " allocations short, " << many << " long";
    few = Allocations([&] { shortMatcher->findFirst(); });
    many = Allocations([&] { longMatcher->findFirst(); });
    EXPECT_LE(many, few + 2) << "findFirst: " << few << " allocations short, " << many << " long";
  }
}

// A matcher per line, as the vendor components use it: once one has been released, the next
// allocates only the copy of a subject too long to be held inside the string itself.
TYPED_TEST(Allocation, MatcherPerLineAllocatesOnlyTheSubjectCopy) {
  using S = std::basic_string<TypeParam>;
  for (const auto& [pattern, subject] : {std::pair<const char*, std::string>{"\\d+", "2147483647"},
                                         {"\\d+", "7"},
                                         {kKit, Line(50)}}) {
    SCOPED_TRACE(pattern);
    auto p = MustCompile<TypeParam>(pattern, Pattern::DotAll);
    ASSERT_TRUE(p);
    const S text = Str<TypeParam>(subject);
    (void)p->newMatcher(text)->matchWhole();
    const long copies = text.size() > S().capacity() ? 1 : 0;
    EXPECT_EQ(Allocations([&] { EXPECT_TRUE(p->newMatcher(text)->matchWhole()); }), copies);
  }
}

}  // namespace
}  // namespace regextest
