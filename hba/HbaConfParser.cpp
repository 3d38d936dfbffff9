#include "hba/HbaConfParser.h"

#include <cstring>

namespace hba {
namespace {

bool IsPathChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '/' || c == '_';
}

bool IsLineEnd(char c) {
  return c == '\n' || c == '\r';
}

}  // namespace

std::optional<HbaConfLine> ParseHbaConfPiece(std::string_view piece) {
  // A NUL in a binary file ends the piece, as it would for any C text.
  piece = piece.substr(0, piece.find('\0'));
  if (piece.empty() || IsLineEnd(piece[0]) || piece[0] == '#') return std::nullopt;
  piece = piece.substr(0, piece.find_first_of("\r\n"));

  std::size_t separator = piece.find('\t');
  if (separator == std::string_view::npos) separator = piece.find(' ');
  if (separator == std::string_view::npos) return std::nullopt;
  std::string_view name = piece.substr(0, separator);
  std::string_view path = piece.substr(separator + 1);
  path.remove_prefix(std::min(path.find_first_not_of(" \t"), path.size()));
  if (name.empty() || path.empty()) return std::nullopt;

  std::size_t end = 0;
  while (end < path.size() && IsPathChar(path[end])) ++end;
  path = path.substr(0, end);
  // The table keeps both NUL-terminated in fixed fields; what does not fit is refused.
  if (name.size() >= kLibraryNameSize || path.size() >= kLibraryPathSize) return std::nullopt;
  return HbaConfLine{std::string(name), std::string(path)};
}

void ReadHbaConf(std::FILE* file, const std::function<void(const HbaConfLine&)>& accept) {
  char piece[kHbaConfReadSize];
  while (std::fgets(piece, sizeof piece, file) != nullptr) {
    // A NUL byte of a binary file ends the piece's text there.
    if (auto line = ParseHbaConfPiece(std::string_view(piece, std::strlen(piece)))) accept(*line);
  }
}

std::vector<HbaConfLine> ParseHbaConfText(std::string_view text) {
  std::vector<HbaConfLine> lines;
  if (text.empty()) return lines;
  std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (file == nullptr) return lines;
  ReadHbaConf(file, [&](const HbaConfLine& line) { lines.push_back(line); });
  std::fclose(file);
  return lines;
}

}  // namespace hba
