#include "framework/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using framework::NarrowChars;
using framework::SplitLines;
using framework::ToMultibyte;
using framework::ToWide;
using framework::WidenBytes;

namespace {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

TEST(TextConversion, WidenBytesGivesOneSignedCharacterPerByte) {
  EXPECT_EQ(WidenBytes(""), L"");
  EXPECT_EQ(WidenBytes("Ab1"), L"Ab1");
  // A two-byte UTF-8 character stays two characters, each the byte read as signed.
  const std::wstring widened = WidenBytes("\xc3\xa9");
  ASSERT_EQ(widened.size(), 2u);
  EXPECT_EQ(widened[0], static_cast<wchar_t>(-61));
  EXPECT_EQ(widened[1], static_cast<wchar_t>(-87));
  EXPECT_EQ(WidenBytes(std::string("a\0b", 3)).size(), 3u);
}

TEST(TextConversion, NarrowCharsKeepsTheLowEightBits) {
  EXPECT_EQ(NarrowChars(L""), "");
  EXPECT_EQ(NarrowChars(L"Ab1"), "Ab1");
  EXPECT_EQ(NarrowChars(std::wstring(1, static_cast<wchar_t>(0x263a))), "\x3a");
  EXPECT_EQ(NarrowChars(std::wstring(1, static_cast<wchar_t>(0x1ff))), "\xff");
}

TEST(TextConversion, WidenThenNarrowGivesBackEveryByte) {
  const std::string bytes = AllBytes();
  EXPECT_EQ(NarrowChars(WidenBytes(bytes)), bytes);
}

TEST(TextConversion, ToWideFollowsThePlatformConversion) {
  EXPECT_EQ(ToWide(""), L"");
  EXPECT_EQ(ToWide("Emulex LPe12002"), L"Emulex LPe12002");
  // The default locale knows only ASCII: the result ends before the first invalid byte.
  EXPECT_EQ(ToWide("ab\xff"
                   "cd"),
            L"ab");
  // The text counts up to its first NUL.
  EXPECT_EQ(ToWide(std::string("ab\0cd", 5)), L"ab");
}

TEST(TextConversion, ToMultibyteLosesNoByteThatWasWidened) {
  EXPECT_EQ(ToMultibyte(L""), "");
  EXPECT_EQ(ToMultibyte(L"done.\n"), "done.\n");
  const std::string bytes = AllBytes();
  EXPECT_EQ(ToMultibyte(WidenBytes(bytes)), bytes);
  // Characters 128 to 255 as unsigned values come back as their byte as well.
  EXPECT_EQ(ToMultibyte(std::wstring(1, static_cast<wchar_t>(0xe9))), "\xe9");
  // What the locale cannot encode and no byte stands for is marked, and the rest goes on.
  EXPECT_EQ(ToMultibyte(L"a" + std::wstring(1, static_cast<wchar_t>(0x263a)) + L"b"), "a?b");
}

TEST(SplitLines, SplitsAtLineEnds) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"one\ntwo", {"one", "two"}},
      {"one\n\ntwo\n", {"one", "", "two"}},
      {"a\r\nb\n", {"a\r", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << "text: " << c.text;
}

}  // namespace
