// Helpers of the regular-expression tests: one narrow table drives both instances.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "regex/Matcher.h"
#include "regex/Pattern.h"

namespace regextest {

using Instances = ::testing::Types<char, wchar_t>;

// Each byte becomes the character of the same code (0x00-0xFF), in either instance.
template <class C>
std::basic_string<C> Str(const std::string& s) {
  std::basic_string<C> out;
  for (unsigned char c : s) out.push_back(static_cast<C>(c));
  return out;
}

// The reverse, for messages and comparisons; codes above 0xFF never occur in narrow tables.
template <class C>
std::string Bytes(const std::basic_string<C>& s) {
  std::string out;
  for (C c : s) out.push_back(static_cast<char>(c));
  return out;
}

template <class C>
const char* InstanceName() {
  return sizeof(C) == 1 ? "narrow" : "wide";
}

// Everything written to the standard error stream (or output) while `fn` runs.
template <class F>
std::string CaptureStderr(F&& fn) {
  std::fflush(stderr);
  testing::internal::CaptureStderr();
  std::forward<F>(fn)();
  return testing::internal::GetCapturedStderr();
}

template <class F>
std::string CaptureStdout(F&& fn) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  std::forward<F>(fn)();
  return testing::internal::GetCapturedStdout();
}

inline const char kMetaMessage[] = "Syntax Error near here. Possible unescaped meta character.\n";
inline const char kPlainMessage[] = "Syntax Error near here. \n";

// One syntax-error report: the pattern, a caret under index `caret` (a lone space and the caret
// for indexes 0 and 1), and the message.
inline std::string Report(const std::string& pattern, int caret, bool meta) {
  std::string line = caret <= 1 ? std::string(" ") : std::string(caret, ' ');
  return pattern + "\n" + line + "^\n" + (meta ? kMetaMessage : kPlainMessage);
}

// The number of well-formed reports for `pattern` that make up `text` exactly, or -1 when the
// text is anything else.
inline int CountReports(const std::string& text, const std::string& pattern) {
  int count = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text.compare(pos, pattern.size() + 1, pattern + "\n") != 0) return -1;
    pos += pattern.size() + 1;
    size_t caret = text.find("^\n", pos);
    if (caret == std::string::npos || text.find_first_not_of(' ', pos) != caret) return -1;
    pos = caret + 2;
    if (text.compare(pos, sizeof kMetaMessage - 1, kMetaMessage) == 0)
      pos += sizeof kMetaMessage - 1;
    else if (text.compare(pos, sizeof kPlainMessage - 1, kPlainMessage) == 0)
      pos += sizeof kPlainMessage - 1;
    else
      return -1;
    ++count;
  }
  return count;
}

// Compiles a pattern that must be valid; a failure shows the report it wrote.
template <class C>
std::unique_ptr<BasicPattern<C>> MustCompile(const std::string& pattern, unsigned long flags = 0) {
  std::unique_ptr<BasicPattern<C>> p;
  std::string err = CaptureStderr([&] { p = BasicPattern<C>::compile(Str<C>(pattern), flags); });
  EXPECT_TRUE(p) << InstanceName<C>() << " compile of " << pattern << " failed:\n" << err;
  EXPECT_EQ(err, "") << pattern;
  return p;
}

}  // namespace regextest
