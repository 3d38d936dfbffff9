// The conversions between narrow and wide text; each call site uses the one its rule names.
#pragma once

#include <string>
#include <vector>

namespace framework {

std::wstring ToWide(const std::string& text);       // platform multibyte conversion
std::wstring WidenBytes(const std::string& text);   // one character per byte, bytes as signed
std::string NarrowChars(const std::wstring& text);  // one byte per character, low 8 bits

// The way back for text meant to be shown or logged: each character in its multibyte form in
// the current locale; one the locale cannot encode is written as its byte when it is one
// (so text widened byte by byte comes back unchanged), else as "?".
std::string ToMultibyte(const std::wstring& text);

// Length of the well-formed UTF-8 sequence of a character at pos, or 0 if there is none: also
// 0 for the surrogates, U+FFFE and U+FFFF, which no document may hold.
std::size_t Utf8SequenceLength(const std::string& bytes, std::size_t pos);

// Text split at "\n"; a last line without "\n" is a line, a final "\n" adds none.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace framework
