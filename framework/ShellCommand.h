// Running a command through the shell and capturing what it prints.
#pragma once

#include <string>

// Everything the command wrote to its standard output, or "ERROR" if it could not be started.
std::string RunCommand(const std::string& command);
