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

std::size_t Utf8SequenceLength(const std::string& bytes, std::size_t pos) {
  const unsigned char lead = bytes[pos];
  std::size_t length;
  char32_t code;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() - pos < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = bytes[pos + i];
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  if (length == 3 && code < 0x800) return 0;  // overlong
  if (length == 4 && code < 0x10000) return 0;
  if (code >= 0xD800 && code <= 0xDFFF) return 0;
  if (code == 0xFFFE || code == 0xFFFF || code > 0x10FFFF) return 0;
  return length;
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
