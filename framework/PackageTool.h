// Vendor tools that ship in the package folder and run as root.
#pragma once

#include <string>

class ComponentLog;

// Makes the tool at path (relative to the working directory) executable: 0755 on the regular
// file it names, reached without following a symbolic link in any part of the path. Anything
// else (missing, a link, a folder, a device, a FIFO) is left untouched and gives false, so that
// neither the chmod nor the run can be redirected to a file outside the package. So does a tool
// or a folder below the working directory on its path that is writable by group or others, or
// owned by neither the effective user nor the owner of the working directory: another user
// could swap the tool before it runs.
bool MakeToolExecutable(const std::string& path);

// MakeToolExecutable, and when it refuses, logs one line saying that the tool was not run.
bool MakeToolReady(ComponentLog& log, const std::string& path);
