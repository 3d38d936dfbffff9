/*
 * Puts each regex library behind the Runner and Engine interfaces, so that a workload asks the
 * same work of all of them. Prepare picks the narrow or wide form, compiles the patterns ahead of
 * the runs, and returns null with a reason when that fails. Run then does one of three things:
 * compile the first pattern anew, count the matches in a subject, or match each pattern against
 * the whole subject and collect its groups from 1 up. Groups and counts come back as narrow text,
 * so the outcomes of different engines can be compared. A runner keeps a reference to its
 * workload, which must therefore outlive it.
 */
#include "bench/RegexEngines.h"

#include <benchmark/benchmark.h>

#include <regex>
#include <stdexcept>

#include "regex/Matcher.h"
#include "regex/Pattern.h"

#ifdef FCHBA_BENCH_BOOST
#include <boost/regex.hpp>
#endif
#ifdef FCHBA_BENCH_PCRE2
// Width 0 turns off PCRE2's unsuffixed names, so that the _8 and _32 functions can be used side by
// side. It has to be defined before the header is included.
#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>
#endif
#ifdef FCHBA_BENCH_RE2
#include <re2/re2.h>
#endif

namespace regexbench {
namespace {

// Widens unit by unit without decoding: one byte becomes one C, so lengths and offsets stay the
// same in both forms. That is enough for ASCII text; multi-byte characters would not be combined.
template <class C>
std::basic_string<C> Convert(const std::string& s) {
  return std::basic_string<C>(s.begin(), s.end());
}

// The inverse of Convert, for group texts: each unit is cut back to a char, which loses nothing
// for text that began as ASCII.
template <class C>
std::string Narrow(const std::basic_string<C>& s) {
  return std::string(s.begin(), s.end());
}

// Runs one of the two instances the way the vendor components do: a matcher per line over
// the caller's line (no copy), matchWhole, then the groups without group 0.
template <class C>
class OwnRunner : public Runner {
 public:
  using P = BasicPattern<C>;
  explicit OwnRunner(const Workload& w) : w_(w) {
    // The flags are set before the loop because each pattern is compiled with them, and Run uses
    // them again for the compile workload.
    flags_ = (w.dotAll ? P::DotAll : 0ul) | (w.multiLine ? P::MultiLine : 0ul);
    for (const std::string& p : w.patterns) {
      texts_.push_back(Convert<C>(p));
      patterns_.push_back(P::compile(texts_.back(), flags_));
    }
    for (const std::string& s : w.subjects) subjects_.push_back(Convert<C>(s));
  }
  // Run dereferences every pattern, so a runner for which this is false must not be run; Make
  // drops it.
  bool ok() const {
    for (const auto& p : patterns_)
      if (!p) return false;
    return true;
  }
  bool Run(size_t index, Outcome& out) override {
    if (w_.compileOnly) {
      // The new pattern is released on leaving this block, so an operation covers both compiling
      // and freeing. DoNotOptimize keeps the compiler from removing work whose result is otherwise
      // unused.
      std::unique_ptr<P> p = P::compile(texts_[0], flags_);
      benchmark::DoNotOptimize(p.get());
      return p != nullptr;
    }
    out.resize(patterns_.size());
    for (size_t k = 0; k < patterns_.size(); ++k) {
      // The matcher reads subjects_[index] in place, so the converted subjects have to stay
      // unchanged while it lives.
      std::unique_ptr<BasicMatcher<C>> m = patterns_[k]->newMatcherOn(subjects_[index]);
      if (w_.count) {
        long n = 0;
        while (m->findNext()) ++n;
        // The search loop also ends when the budget runs out. Without this check a count that
        // stopped early would be reported as the full one.
        if (m->budgetExhausted()) return false;
        out[k] = std::vector<std::string>{std::to_string(n)};
        continue;
      }
      if (!m->matchWhole()) {
        // An empty optional means no match, while a match of a pattern without groups is a present
        // but empty list.
        out[k].reset();
        continue;
      }
      std::vector<std::string> groups;
      for (const auto& g : m->groupTexts(false)) groups.push_back(Narrow(g));
      out[k] = std::move(groups);
    }
    return true;
  }

 private:
  const Workload& w_;
  unsigned long flags_;
  std::vector<std::basic_string<C>> texts_;
  std::vector<std::unique_ptr<P>> patterns_;
  std::vector<std::basic_string<C>> subjects_;
};

class OwnEngine : public Engine {
 public:
  std::string Name() const override { return "fchba"; }
  std::unique_ptr<Runner> Prepare(const Workload& w, std::string& why) const override {
    if (w.wide) return Make<wchar_t>(w, why);
    return Make<char>(w, why);
  }

 private:
  // Builds the whole runner first and asks it afterwards: a single pattern that does not compile
  // makes the workload unavailable for this engine.
  template <class C>
  static std::unique_ptr<Runner> Make(const Workload& w, std::string& why) {
    auto r = std::make_unique<OwnRunner<C>>(w);
    if (r->ok()) return r;
    why = "pattern does not compile";
    return nullptr;
  }
};

// ECMAScript has no dot-all mode: an unescaped dot outside brackets becomes [\s\S].
std::string EcmaDotAll(const std::string& p) {
  // For example, "HBA=(.+),[\w\.]+" becomes "HBA=([\s\S]+),[\w\.]+": the first dot is rewritten,
  // the escaped one inside the brackets is kept.
  std::string out;
  bool inClass = false;
  for (size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    // An escape is copied as a pair, so "\." stays a literal dot and "\[" or "\]" does not change
    // inClass. A lone backslash at the end falls through to the last branch and is copied as it
    // is.
    if (c == '\\' && i + 1 < p.size()) {
      out += c;
      out += p[++i];
    } else if (c == '[') {
      inClass = true;
      out += c;
    } else if (c == ']') {
      inClass = false;
      out += c;
    } else if (c == '.' && !inClass) {
      out += "[\\s\\S]";
    } else {
      out += c;
    }
  }
  return out;
}

// std::regex and Boost.Regex share one interface (basic_regex, match_results, regex_match);
// a library type says what differs: the names, the compile flags and the pattern dialect.
template <class Lib, class C>
class IteratorRunner : public Runner {
 public:
  explicit IteratorRunner(const Workload& w) : w_(w), flags_(Lib::Flags(w)) {
    for (const std::string& p : w.patterns) {
      texts_.push_back(Convert<C>(Lib::Dialect(p, w)));
      // The regex constructor throws on a pattern it does not accept. The exception leaves this
      // constructor and is turned into the reason by IteratorEngine::Prepare.
      res_.emplace_back(texts_.back(), flags_);
    }
    for (const std::string& s : w.subjects) subjects_.push_back(Convert<C>(s));
  }
  bool Run(size_t index, Outcome& out) override {
    // Both libraries report a match that became too costly by throwing. The handler turns that
    // into false; entries of `out` filled before the throw are then not a complete answer.
    try {
      if (w_.compileOnly) {
        typename Lib::template Regex<C> re(texts_[0], flags_);
        benchmark::DoNotOptimize(re.mark_count());
        return true;
      }
      out.resize(res_.size());
      for (size_t k = 0; k < res_.size(); ++k) {
        if (w_.count) {
          out[k] = std::vector<std::string>{std::to_string(Lib::Count(subjects_[index], res_[k]))};
          continue;
        }
        // The results hold iterators into the subject, not copies, so the texts are taken from
        // them while subjects_[index] is in place.
        typename Lib::template Results<C> m;
        if (!Lib::Match(subjects_[index], m, res_[k])) {
          out[k].reset();
          continue;
        }
        std::vector<std::string> groups;
        // Group 0 is the whole match and is left out. A group that took no part gives an empty
        // string, so the list has one entry for each group of the pattern.
        for (size_t g = 1; g < m.size(); ++g) groups.push_back(Narrow(m[g].str()));
        out[k] = std::move(groups);
      }
      return true;
    } catch (const std::exception&) {  // Boost: "complexity too high", stack exhausted
      return false;
    }
  }

 private:
  const Workload& w_;
  typename Lib::FlagType flags_;
  std::vector<std::basic_string<C>> texts_;
  std::vector<typename Lib::template Regex<C>> res_;
  std::vector<std::basic_string<C>> subjects_;
};

template <class Lib>
class IteratorEngine : public Engine {
 public:
  std::string Name() const override { return Lib::kName; }
  // Here failure arrives as an exception rather than through an ok() check, and e.what() passes
  // the library's own message on.
  std::unique_ptr<Runner> Prepare(const Workload& w, std::string& why) const override {
    try {
      if (w.wide) return std::make_unique<IteratorRunner<Lib, wchar_t>>(w);
      return std::make_unique<IteratorRunner<Lib, char>>(w);
    } catch (const std::exception& e) {
      why = e.what();
      return nullptr;
    }
  }
};

struct StdLib {
  static constexpr const char* kName = "std::regex";
  using FlagType = std::regex_constants::syntax_option_type;
  template <class C>
  using Regex = std::basic_regex<C>;
  template <class C>
  using Results = std::match_results<typename std::basic_string<C>::const_iterator>;
  // Dot-all is not a flag here but a rewrite in Dialect. Multi-line mode is not passed on either:
  // it changes only ^ and $, and the workload patterns use neither as an anchor.
  static FlagType Flags(const Workload&) { return std::regex_constants::ECMAScript; }
  static std::string Dialect(const std::string& p, const Workload& w) {
    return w.dotAll ? EcmaDotAll(p) : p;
  }
  template <class S, class M, class R>
  static bool Match(const S& s, M& m, const R& re) {
    return std::regex_match(s, m, re);
  }
  template <class S, class R>
  static long Count(const S& s, const R& re) {
    // The iterator steps past empty matches by itself. The {} takes the type of the first argument
    // and becomes the default-constructed end iterator.
    return std::distance(std::regex_iterator(s.begin(), s.end(), re), {});
  }
};
using StdEngine = IteratorEngine<StdLib>;

#ifdef FCHBA_BENCH_BOOST
struct BoostLib {
  static constexpr const char* kName = "Boost.Regex";
  using FlagType = boost::regex_constants::syntax_option_type;
  template <class C>
  using Regex = boost::basic_regex<C>;
  template <class C>
  using Results = boost::match_results<typename std::basic_string<C>::const_iterator>;
  // One of the two dot modifiers is given in either case, because without them Boost leaves the
  // meaning of the dot to a flag of the match call.
  static FlagType Flags(const Workload& w) {
    return boost::regex_constants::perl |
           (w.dotAll ? boost::regex_constants::mod_s : boost::regex_constants::no_mod_s);
  }
  static std::string Dialect(const std::string& p, const Workload&) { return p; }
  template <class S, class M, class R>
  static bool Match(const S& s, M& m, const R& re) {
    return boost::regex_match(s, m, re);
  }
  template <class S, class R>
  static long Count(const S& s, const R& re) {
    using It = boost::regex_iterator<typename S::const_iterator>;
    return std::distance(It(s.begin(), s.end(), re), It());
  }
};
using BoostEngine = IteratorEngine<BoostLib>;
#endif

#ifdef FCHBA_BENCH_PCRE2
// The 8-bit and the 32-bit library behind one set of names.
struct Pcre8 {
  using C = char;
  using Code = pcre2_code_8;
  using Data = pcre2_match_data_8;
  using Context = pcre2_match_context_8;
  using Stack = pcre2_jit_stack_8;
  // The length is passed explicitly, so the text needs no terminator. On failure the result is
  // null, with the error code and its offset in err and off.
  static Code* Compile(const std::string& p, uint32_t opts, int* err, PCRE2_SIZE* off) {
    return pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(p.data()), p.size(), opts, err, off,
                           nullptr);
  }
  static int Match(const Code* c, const std::basic_string<C>& s, size_t from, uint32_t opts,
                   Data* d, Context* x) {
    return pcre2_match_8(c, reinterpret_cast<PCRE2_SPTR8>(s.data()), s.size(), from, opts, d, x);
  }
  static int Jit(Code* c) { return pcre2_jit_compile_8(c, PCRE2_JIT_COMPLETE); }
  static void Free(Code* c) { pcre2_code_free_8(c); }
  // Sized from the pattern, the match data has room for every group, so a successful match returns
  // a positive count and never 0, PCRE2's sign for too little room.
  static Data* NewData(const Code* c) { return pcre2_match_data_create_from_pattern_8(c, nullptr); }
  static void FreeData(Data* d) { pcre2_match_data_free_8(d); }
  static PCRE2_SIZE* Ovector(Data* d) { return pcre2_get_ovector_pointer_8(d); }
  static Context* NewContext() { return pcre2_match_context_create_8(nullptr); }
  static void FreeContext(Context* x) { pcre2_match_context_free_8(x); }
  // The stack for compiled code starts at 32 KiB and may grow to 16 MiB, which leaves room for
  // backtracking over the long subjects.
  static Stack* NewStack() {
    return pcre2_jit_stack_create_8(32 * 1024, 16 * 1024 * 1024, nullptr);
  }
  // With a null callback, PCRE2 takes the last argument as the stack itself. The context only
  // refers to it, so the stack must live as long as matches use the context.
  static void Assign(Context* x, Stack* s) { pcre2_jit_stack_assign_8(x, nullptr, s); }
  static void FreeStack(Stack* s) { pcre2_jit_stack_free_8(s); }
};

// The casts below treat wchar_t as a 32-bit code unit, which holds on Linux; a platform with a
// 16-bit wchar_t could not use this form.
struct Pcre32 {
  using C = wchar_t;
  using Code = pcre2_code_32;
  using Data = pcre2_match_data_32;
  using Context = pcre2_match_context_32;
  using Stack = pcre2_jit_stack_32;
  static Code* Compile(const std::wstring& p, uint32_t opts, int* err, PCRE2_SIZE* off) {
    return pcre2_compile_32(reinterpret_cast<PCRE2_SPTR32>(p.data()), p.size(), opts, err, off,
                            nullptr);
  }
  static int Match(const Code* c, const std::wstring& s, size_t from, uint32_t opts, Data* d,
                   Context* x) {
    return pcre2_match_32(c, reinterpret_cast<PCRE2_SPTR32>(s.data()), s.size(), from, opts, d, x);
  }
  static int Jit(Code* c) { return pcre2_jit_compile_32(c, PCRE2_JIT_COMPLETE); }
  static void Free(Code* c) { pcre2_code_free_32(c); }
  static Data* NewData(const Code* c) {
    return pcre2_match_data_create_from_pattern_32(c, nullptr);
  }
  static void FreeData(Data* d) { pcre2_match_data_free_32(d); }
  static PCRE2_SIZE* Ovector(Data* d) { return pcre2_get_ovector_pointer_32(d); }
  static Context* NewContext() { return pcre2_match_context_create_32(nullptr); }
  static void FreeContext(Context* x) { pcre2_match_context_free_32(x); }
  static Stack* NewStack() {
    return pcre2_jit_stack_create_32(32 * 1024, 16 * 1024 * 1024, nullptr);
  }
  static void Assign(Context* x, Stack* s) { pcre2_jit_stack_assign_32(x, nullptr, s); }
  static void FreeStack(Stack* s) { pcre2_jit_stack_free_32(s); }
};

template <class L>
class PcreRunner : public Runner {
 public:
  using S = std::basic_string<typename L::C>;
  PcreRunner(const Workload& w, bool jit) : w_(w), jit_(jit) {
    // A whole match is asked for by anchoring both ends: \d+ finds "12" in "12a" without the
    // anchors and nothing with them. Counting has to search, so it leaves them out. They are
    // compile options because, given to the match call, they would make PCRE2 bypass the JIT code.
    opts_ = (w.count ? 0 : PCRE2_ANCHORED | PCRE2_ENDANCHORED) | (w.dotAll ? PCRE2_DOTALL : 0) |
            (w.multiLine ? PCRE2_MULTILINE : 0);
    context_ = L::NewContext();
    if (jit) {
      stack_ = L::NewStack();
      L::Assign(context_, stack_);
    }
    for (const std::string& p : w.patterns) {
      texts_.push_back(Convert<typename L::C>(p));
      int err;
      PCRE2_SIZE off;
      typename L::Code* code = L::Compile(texts_.back(), opts_, &err, &off);
      // pcre2_match quietly falls back to the interpreter when a pattern has no JIT code. Dropping
      // the pattern makes ok() false, so interpreted runs are not measured under the JIT name.
      if (code && jit && L::Jit(code) != 0) {
        L::Free(code);
        code = nullptr;
      }
      codes_.push_back(code);
      // A null is stored for a failed pattern too, which keeps data_[k] belonging to codes_[k].
      data_.push_back(code ? L::NewData(code) : nullptr);
    }
    for (const std::string& s : w.subjects) subjects_.push_back(Convert<typename L::C>(s));
  }
  // The handles are plain C pointers owned by this object. Entries can be null when a pattern
  // failed, and the JIT stack goes last, after the context that refers to it.
  ~PcreRunner() override {
    for (auto* d : data_)
      if (d) L::FreeData(d);
    for (auto* c : codes_)
      if (c) L::Free(c);
    L::FreeContext(context_);
    if (stack_) L::FreeStack(stack_);
  }
  bool ok() const {
    for (auto* c : codes_)
      if (!c) return false;
    return true;
  }
  bool Run(size_t index, Outcome& out) override {
    if (w_.compileOnly) {
      int err;
      PCRE2_SIZE off;
      typename L::Code* code = L::Compile(texts_[0], opts_, &err, &off);
      // For the JIT engine, generating machine code is part of the measured compile. Its result
      // needs no check here, as the constructor has already refused patterns that fail it.
      if (code && jit_) L::Jit(code);
      benchmark::DoNotOptimize(code);
      if (code) L::Free(code);
      return code != nullptr;
    }
    out.resize(codes_.size());
    const S& subject = subjects_[index];
    const uint32_t mode = jit_ ? 0 : PCRE2_NO_JIT;
    for (size_t k = 0; k < codes_.size(); ++k) {
      if (w_.count) {
        long n = 0;
        size_t from = 0;
        int rc;
        while ((rc = L::Match(codes_[k], subject, from, mode, data_[k], context_)) > 0) {
          ++n;
          PCRE2_SIZE* ov = L::Ovector(data_[k]);
          // The search goes on at the end of the match, or one unit further after an empty one,
          // which would otherwise be found again forever: a match over 3 to 7 continues at 7, an
          // empty one at 5 continues at 6.
          from = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
          // A start equal to the length is still valid, since an empty match can stand there; one
          // beyond it would be an error. After this break rc is positive, so the check below lets
          // the count through.
          if (from > subject.size()) break;
        }
        // No more matches is the normal end of the loop. Another negative code means PCRE2 gave
        // up, and the count so far is not an answer.
        if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) return false;
        out[k] = std::vector<std::string>{std::to_string(n)};
        continue;
      }
      int rc = L::Match(codes_[k], subject, 0, mode, data_[k], context_);
      if (rc == PCRE2_ERROR_NOMATCH) {
        out[k].reset();
        continue;
      }
      if (rc < 0) return false;  // match, depth or JIT stack limit
      PCRE2_SIZE* ov = L::Ovector(data_[k]);
      std::vector<std::string> groups;
      // rc is one more than the highest group that took part, so trailing groups that did not are
      // absent: (a)|(b) on "a" gives rc 2 and one entry.
      for (int g = 1; g < rc; ++g) {
        // A skipped group below that has PCRE2_UNSET as its offsets, which substr could not take;
        // it becomes an empty string, as in the other runners.
        if (ov[2 * g] == PCRE2_UNSET)
          groups.emplace_back();
        else
          groups.push_back(Narrow(subject.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g])));
      }
      out[k] = std::move(groups);
    }
    return true;
  }

 private:
  const Workload& w_;
  bool jit_;
  uint32_t opts_ = 0;
  typename L::Context* context_ = nullptr;
  typename L::Stack* stack_ = nullptr;
  std::vector<S> texts_;
  // codes_ and data_ run in parallel, one entry for each pattern; both are released in the
  // destructor.
  std::vector<typename L::Code*> codes_;
  std::vector<typename L::Data*> data_;
  std::vector<S> subjects_;
};

class PcreEngine : public Engine {
 public:
  explicit PcreEngine(bool jit) : jit_(jit) {}
  std::string Name() const override { return jit_ ? "PCRE2-JIT" : "PCRE2"; }
  std::unique_ptr<Runner> Prepare(const Workload& w, std::string& why) const override {
    if (w.wide) return Make<Pcre32>(w, why);
    return Make<Pcre8>(w, why);
  }

 private:
  template <class L>
  std::unique_ptr<Runner> Make(const Workload& w, std::string& why) const {
    auto r = std::make_unique<PcreRunner<L>>(w, jit_);
    if (r->ok()) return r;
    why = "pattern does not compile";
    return nullptr;
  }
  // Decides the name as well as how patterns are compiled and run; AllEngines creates one engine
  // for each setting.
  bool jit_;
};
#endif

#ifdef FCHBA_BENCH_RE2
// RE2 has no wide form; the wide workload runs over the same ASCII text, narrow.
class Re2Runner : public Runner {
 public:
  explicit Re2Runner(const Workload& w) : w_(w) {
    opts_.set_dot_nl(w.dotAll);
    // A refused pattern is reported through ok(), so RE2 need not print it as well.
    opts_.set_log_errors(false);
    // 64 << 20 is 64 MiB, the memory RE2 may use for a pattern's program and its cached automaton
    // states.
    opts_.set_max_mem(64 << 20);
    for (const std::string& p : w.patterns) res_.push_back(std::make_unique<RE2>(p, opts_));
  }
  bool ok() const {
    for (const auto& r : res_)
      if (!r->ok()) return false;
    return true;
  }
  bool Run(size_t index, Outcome& out) override {
    if (w_.compileOnly) {
      RE2 re(w_.patterns[0], opts_);
      benchmark::DoNotOptimize(re.ok());
      return re.ok();
    }
    out.resize(res_.size());
    for (size_t k = 0; k < res_.size(); ++k) {
      if (w_.count) {
        // FindAndConsume moves the start of this view past each match; the subject itself is
        // untouched. An empty match would not move it, so a counted pattern must not be able to
        // match the empty text.
        re2::StringPiece in(w_.subjects[index]);
        long n = 0;
        while (RE2::FindAndConsume(&in, *res_[k])) ++n;
        out[k] = std::vector<std::string>{std::to_string(n)};
        continue;
      }
      int n = res_[k]->NumberOfCapturingGroups();
      std::vector<std::string> groups(n);
      // RE2 writes through pointers to Arg, each of which points at a string. The three vectors
      // get their full size at once, because growing one would move the elements the next one
      // points to.
      std::vector<RE2::Arg> args(n);
      std::vector<const RE2::Arg*> ptrs(n);
      for (int g = 0; g < n; ++g) {
        args[g] = &groups[g];
        ptrs[g] = &args[g];
      }
      if (RE2::FullMatchN(w_.subjects[index], *res_[k], ptrs.data(), n))
        out[k] = std::move(groups);
      else
        out[k].reset();
    }
    return true;
  }

 private:
  const Workload& w_;
  RE2::Options opts_;
  // Held by pointer because an RE2 object can be neither copied nor moved, which a growing vector
  // would require.
  std::vector<std::unique_ptr<RE2>> res_;
};

class Re2Engine : public Engine {
 public:
  std::string Name() const override { return "RE2"; }
  // w.wide is not looked at, so a wide workload is accepted and its RE2 figures are for narrow
  // text.
  std::unique_ptr<Runner> Prepare(const Workload& w, std::string& why) const override {
    auto r = std::make_unique<Re2Runner>(w);
    if (r->ok()) return r;
    why = "pattern does not compile";
    return nullptr;
  }
};
#endif

}  // namespace

// The optional engines depend on build macros, so the length of the list varies between builds
// while the order stays fixed.
std::vector<std::unique_ptr<Engine>> AllEngines() {
  std::vector<std::unique_ptr<Engine>> all;
  all.push_back(std::make_unique<OwnEngine>());
  all.push_back(std::make_unique<StdEngine>());
#ifdef FCHBA_BENCH_BOOST
  all.push_back(std::make_unique<BoostEngine>());
#endif
#ifdef FCHBA_BENCH_PCRE2
  all.push_back(std::make_unique<PcreEngine>(false));
  all.push_back(std::make_unique<PcreEngine>(true));
#endif
#ifdef FCHBA_BENCH_RE2
  all.push_back(std::make_unique<Re2Engine>());
#endif
  return all;
}

}  // namespace regexbench
