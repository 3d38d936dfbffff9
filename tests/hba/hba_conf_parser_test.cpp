// The lines of /etc/hba.conf, parsed from texts so that no fixed path is touched.
#include <gtest/gtest.h>

#include <string>

#include "hba/HbaConfParser.h"

using hba::HbaConfLine;
using hba::ParseHbaConfPiece;
using hba::ParseHbaConfText;

namespace {

struct PieceCase {
  const char* piece;
  bool accepted;
  const char* name;
  const char* path;
};

TEST(HbaConfParser, PiecesGiveNameAndCleanedPathOrNothing) {
  const PieceCase cases[] = {
      {"ql\t/usr/lib/libql.so\n", true, "ql", "/usr/lib/libql.so"},
      {"ql /usr/lib/libql.so\n", true, "ql", "/usr/lib/libql.so"},
      {"ql\t   /usr/lib/libql.so\n", true, "ql", "/usr/lib/libql.so"},  // tab then blanks
      {"ql \t \t/usr/lib/libql.so", true, "ql ", "/usr/lib/libql.so"},  // the tab separates
      {"ql\t/usr/lib/libql.so\r\n", true, "ql", "/usr/lib/libql.so"},
      {"ql\t/usr/lib/libql.so   \n", true, "ql", "/usr/lib/libql.so"},
      {"ql\t/usr/lib/lib-ql_2.so.1;rm -rf /\n", true, "ql", "/usr/lib/lib-ql_2.so.1"},
      {"my lib\t/opt/x.so\n", true, "my lib", "/opt/x.so"},  // a tab wins over an earlier blank
      {"ql\t*\n", true, "ql", ""},                           // nothing of it is a path
      {"#ql\t/usr/lib/libql.so\n", false, "", ""},
      {"\n", false, "", ""},
      {"\r\n", false, "", ""},
      {"ql/usr/lib/libql.so\n", false, "", ""},  // no separator
      {"\t/usr/lib/libql.so\n", false, "", ""},  // empty name
      {"ql\t\n", false, "", ""},                 // empty path
      {"ql   \t  \n", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.piece);
    auto line = ParseHbaConfPiece(c.piece);
    ASSERT_EQ(line.has_value(), c.accepted);
    if (!line) continue;
    EXPECT_EQ(line->name, c.name);
    EXPECT_EQ(line->path, c.path);
  }
}

TEST(HbaConfParser, NamesAndPathsThatDoNotFitTheTableAreRefused) {
  const std::string name63(63, 'n'), name64(64, 'n');
  const std::string path255 = "/" + std::string(254, 'p'), path256 = "/" + std::string(255, 'p');
  EXPECT_TRUE(ParseHbaConfPiece(name63 + "\t/x.so\n"));
  EXPECT_FALSE(ParseHbaConfPiece(name64 + "\t/x.so\n"));
  EXPECT_TRUE(ParseHbaConfPiece("ql\t" + path255 + "\n"));
  EXPECT_FALSE(ParseHbaConfPiece("ql\t" + path256 + "\n"));
}

TEST(HbaConfParser, TextKeepsFileOrderAndSkipsUnusableLines) {
  auto lines = ParseHbaConfText(
      "# vendors\n\nfirst\t/usr/lib/a.so\nno-separator\nsecond /usr/lib/b.so\r\nthird\t/c.so");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].name, "first");
  EXPECT_EQ(lines[1].path, "/usr/lib/b.so");
  EXPECT_EQ(lines[2].path, "/c.so");
  EXPECT_TRUE(ParseHbaConfText("").empty());
}

TEST(HbaConfParser, LongLinesAreReadInPiecesOf511Characters) {
  // The first piece is 511 characters of a comment; the rest of the line is a piece of its own
  // and is taken as a line.
  std::string text = "#" + std::string(510, 'x') + "tail\t/usr/lib/tail.so\n";
  auto lines = ParseHbaConfText(text);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].name, "tail");
  // 600 characters of a name without separator: two pieces, neither usable.
  EXPECT_TRUE(ParseHbaConfText(std::string(600, 'n') + "\n").empty());
}

TEST(HbaConfParser, BinaryTextGivesNoCrashAndNoStrayLines) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) % 256);
  for (const auto& line : ParseHbaConfText(binary)) {
    EXPECT_LT(line.name.size(), hba::kLibraryNameSize);
    EXPECT_LT(line.path.size(), hba::kLibraryPathSize);
    EXPECT_EQ(line.name.find('\0'), std::string::npos);
  }
  // A NUL ends the text of its piece.
  auto lines = ParseHbaConfText(std::string("ql\t/a.so\0/b.so\n", 15));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].path, "/a.so");
}

}  // namespace
