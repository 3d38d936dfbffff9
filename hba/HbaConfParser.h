// The lines of "/etc/hba.conf": one HBA API library per line, a name, a tab or blank, a path.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hba {

struct HbaConfLine {
  std::string name;
  std::string path;  // cleaned; may be empty when nothing of it was a path character
};

// The file is read in pieces of at most 511 characters; a longer line gives several pieces.
inline constexpr int kHbaConfReadSize = 512;
// Longer names and paths do not fit the library table and are refused.
inline constexpr std::size_t kLibraryNameSize = 64;
inline constexpr std::size_t kLibraryPathSize = 256;

// One piece as read; nothing for comment, empty and unusable lines.
std::optional<HbaConfLine> ParseHbaConfPiece(std::string_view piece);
// Calls accept for every usable line of the stream, in file order.
void ReadHbaConf(std::FILE* file, const std::function<void(const HbaConfLine&)>& accept);
// The same over a text, for checks that must not touch /etc.
std::vector<HbaConfLine> ParseHbaConfText(std::string_view text);

}  // namespace hba
