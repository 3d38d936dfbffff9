// What the package folder carries and root runs, flashes or unpacks: judged before any of it
// is used, with one line naming the file and what is wrong when it may not be.
#pragma once

#include <initializer_list>
#include <string>

#include "framework/PackageSignature.h"
#include "trust/FileTrust.h"

namespace framework {

class ComponentLog;

// "ERROR! : WHAT cannot be used (REASON), so nothing was done.\n"; control characters in a name
// taken from the package folder show as "?", so that a crafted name cannot forge log lines.
std::string UnusableFileLine(const std::string& what, const std::string& reason);
std::string UnusableFileLine(const trust::Verdict& verdict);

// Empty when the working directory may be trusted as the package folder, else its line.
std::string PackageFolderCause();

// Empty when the package file (relative to the working directory) may be trusted, else its line.
std::string PackageFileCause(const std::string& path);

// Makes the tool at path (relative to the working directory) executable, 0755, when the package
// file may be trusted; otherwise leaves it untouched. Empty when it is ready, else its line.
std::string ToolCause(const std::string& path);

// ToolCause for a tool unpacked into folder ("./.NAME", a private folder in the package folder)
// at path in it, judged there before it is moved up into the package folder: its line names it
// as "./" then path, where it is to go.
std::string UnpackedToolCause(const std::string& folder, const std::string& path);

// The package folder, then each tool made ready, then each other file (an image): empty when
// all may be trusted, else the line of the first that may not.
std::string PackageCause(std::initializer_list<const char*> tools,
                         std::initializer_list<const char*> files);

// PackageCause, and when it refuses, logs its line.
bool PackageReady(ComponentLog& log, std::initializer_list<const char*> tools,
                  std::initializer_list<const char*> files);

// PackageReady for the tool and the image of a package whose tool is a file of the package
// folder itself (not a kit archive).
bool PackageReady(ComponentLog& log, const PackageSignature& package);

}  // namespace framework
