#include "framework/TextConversion.h"

#include <climits>
#include <cstdlib>
#include <cwchar>

namespace framework {

std::wstring ToWide(const std::string& text) {
  // The text is taken up to its first NUL, as the platform conversion sees it.
  // The wide string's own terminator ends the buffer: with a vector of size + 1, GCC's
  // fortified mbstowcs warns of a null destination.
  std::wstring buffer(text.size(), L'\0');
  // On an invalid sequence the characters before it are already in the buffer.
  std::mbstowcs(buffer.data(), text.c_str(), buffer.size());
  return std::wstring(buffer.c_str());
}

std::wstring WidenBytes(const std::string& text) {
  std::wstring result;
  result.reserve(text.size());
  for (char byte : text) result.push_back(static_cast<wchar_t>(static_cast<signed char>(byte)));
  return result;
}

std::string NarrowChars(const std::wstring& text) {
  std::string result;
  result.reserve(text.size());
  for (wchar_t c : text)
    result.push_back(
        static_cast<char>(static_cast<unsigned char>(static_cast<unsigned>(c) & 0xFF)));
  return result;
}

std::string ToMultibyte(const std::wstring& text) {
  std::string result;
  result.reserve(text.size());
  std::mbstate_t state{};
  char piece[MB_LEN_MAX];
  for (wchar_t c : text) {
    std::size_t n = std::wcrtomb(piece, c, &state);
    if (n != static_cast<std::size_t>(-1)) {
      result.append(piece, n);
      continue;
    }
    state = std::mbstate_t{};
    if (c >= -128 && c <= 255)
      result.push_back(static_cast<char>(static_cast<unsigned char>(c & 0xFF)));
    else
      result.push_back('?');
  }
  return result;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace framework
