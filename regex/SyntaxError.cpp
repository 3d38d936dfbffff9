// The syntax-error report, the same bytes for both instances.
#include <climits>
#include <cstdio>
#include <cwchar>
#include <string>

#include "regex/ParseState.h"

namespace {
void writeReport(const std::string& text, int pos, bool meta) {
  std::fprintf(stderr, "%s\n%*c^\n", text.c_str(), pos - 1, ' ');
  std::fputs(meta ? "Syntax Error near here. Possible unescaped meta character.\n"
                  : "Syntax Error near here. \n",
             stderr);
}

bool isMeta(std::uint32_t c) {
  return c == ')' || c == '*' || c == '+' || c == '?' || c == ']' || c == '}';
}

// Wide text goes out as multibyte text in the current locale, so that the report reaches the
// stream whatever orientation earlier output gave it; characters that have no multibyte form
// are shown as '?'.
std::string toMultibyte(const std::wstring& text) {
  std::string out;
  std::mbstate_t st{};
  char buf[MB_LEN_MAX];
  for (wchar_t c : text) {
    std::size_t n = std::wcrtomb(buf, c, &st);
    if (n == static_cast<std::size_t>(-1)) {
      out += '?';
      st = std::mbstate_t{};
    } else {
      out.append(buf, n);
    }
  }
  return out;
}
}  // namespace

template <>
void ParseState<char>::report() {
  error = true;
  bool meta = pos >= 1 && pos <= size() && isMeta(RegexTraits<char>::code(text[pos - 1]));
  writeReport(text, pos, meta);
}

template <>
void ParseState<wchar_t>::report() {
  error = true;
  bool meta = pos >= 1 && pos <= size() && isMeta(RegexTraits<wchar_t>::code(text[pos - 1]));
  writeReport(toMultibyte(text), pos, meta);
}
