// The three conversions between narrow and wide text; each call site uses the one its rule names.
#pragma once

#include <string>

std::wstring ToWide(const std::string& text);        // platform multibyte conversion
std::wstring WidenBytes(const std::string& text);    // one character per byte, bytes as signed
std::string NarrowChars(const std::wstring& text);   // one byte per character, low 8 bits
