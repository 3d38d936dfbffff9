// The syntax-error report, the same layout for both instances.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <string>

#include "regex/CharTraits.h"
#include "regex/ParseState.h"

namespace {
// The bytes go to the file descriptor behind stderr after a flush, so they arrive in order
// whatever orientation earlier wide or narrow output gave the stream.
void writeOut(const std::string& out) {
  std::fflush(stderr);
  for (std::size_t done = 0; done < out.size();) {
    ssize_t n = ::write(STDERR_FILENO, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

// The pattern, a caret line as "%*c^" with the width pos - 1 writes it, and the message.
void writeReport(const std::string& text, int pos, bool meta) {
  std::string out = text;
  out += '\n';
  out.append(static_cast<std::size_t>(pos - 1 > 1 ? pos - 1 : 1), ' ');
  out += "^\n";
  out += meta ? "Syntax Error near here. Possible unescaped meta character.\n"
              : "Syntax Error near here. \n";
  writeOut(out);
}

bool isMeta(std::uint32_t c) {
  return c == ')' || c == '*' || c == '+' || c == '?' || c == ']' || c == '}';
}

// Wide text goes out as multibyte text in the current locale; characters that have no
// multibyte form are shown as '?'.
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

template <class CharT>
void ParseState<CharT>::reportOmitted() const {
  if (reports > kShownReports)
    writeOut("Syntax Error reports not shown for this pattern: " +
             std::to_string(reports - kShownReports) + "\n");
}
template void ParseState<char>::reportOmitted() const;
template void ParseState<wchar_t>::reportOmitted() const;

template <>
void ParseState<char>::report() {
  error = true;
  if (++reports > kShownReports) return;
  bool meta = pos >= 1 && pos <= size() && isMeta(RegexTraits<char>::code(text[pos - 1]));
  writeReport(text.c_str(), pos, meta);  // "%s" shows the pattern up to a NUL
}

template <>
void ParseState<wchar_t>::report() {
  error = true;
  if (++reports > kShownReports) return;
  bool meta = pos >= 1 && pos <= size() && isMeta(RegexTraits<wchar_t>::code(text[pos - 1]));
  writeReport(toMultibyte(text), pos, meta);  // the wide text in full, NULs included
}
