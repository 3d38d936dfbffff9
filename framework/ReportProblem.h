// Why a self-discovery report could not be saved at a path, for the line that tells the user.
#pragma once

#include <string>

namespace framework {

// "the folder /x does not exist", "it is a folder", ...; found after the save failed, by looking
// at the path and trying to create a file in its folder, but never through another user's link.
std::string ReportProblem(const std::string& path);

}  // namespace framework
