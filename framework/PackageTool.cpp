/*
 * Turns the verdicts on the package folder and its files into finished log lines. Each cause
 * function returns an empty string for a usable item, and the callers chain on that emptiness. The
 * folder is judged first, then the tools, then the other files, and the first refusal ends the
 * work, so tools listed after it keep their mode.
 */
#include "framework/PackageTool.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "framework/ComponentLog.h"
#include "trust/FileDescriptor.h"
#include "trust/PrintableText.h"

namespace framework {

namespace {

// The tool at judged made executable when it may be trusted; a path in its line that starts
// with from is named as starting with to instead.
std::string ToolCauseShown(const std::string& judged, const std::string& from,
                           const std::string& to) {
  trust::FileDescriptor tool;
  trust::Verdict file = trust::JudgePackageFile(judged, &tool);
  // With from "./.kit/" and to "./", a verdict on "./.kit/bin/tool" is shown as "./bin/tool"; an
  // empty from leaves the path as judged.
  if (!from.empty() && file.path.compare(0, from.size(), from) == 0)
    file.path = to + file.path.substr(from.size());
  if (!file.trusted()) return UnusableFileLine(file);
  // The mode is set through the descriptor filled in by the judgement, so the path is not looked
  // up a second time.
  if (fchmod(tool.get(), 0755) != 0)
    return UnusableFileLine(file.path,
                            std::string(trust::kCannotMakeExecutable) + std::strerror(errno));
  return std::string();
}

}  // namespace

std::string UnusableFileLine(const std::string& what, const std::string& reason) {
  return "ERROR! : " + trust::Printable(what) + " cannot be used (" + reason +
         "), so nothing was done.\n";
}

std::string UnusableFileLine(const trust::Verdict& verdict) {
  return UnusableFileLine(verdict.path, verdict.reason);
}

std::string PackageFolderCause() {
  const trust::Verdict folder = trust::JudgePackageFolder();
  if (folder.trusted()) return std::string();
  return UnusableFileLine("The package folder " + folder.path, folder.reason);
}

std::string PackageFileCause(const std::string& path) {
  const trust::Verdict file = trust::JudgePackageFile(path);
  return file.trusted() ? std::string() : UnusableFileLine(file);
}

std::string ToolCause(const std::string& path) {
  return ToolCauseShown(path, "", "");
}

std::string UnpackedToolCause(const std::string& folder, const std::string& path) {
  return ToolCauseShown(folder + "/" + path, folder + "/", "./");
}

std::string PackageCause(std::initializer_list<const char*> tools,
                         std::initializer_list<const char*> files) {
  std::string cause = PackageFolderCause();
  for (const char* tool : tools)
    if (cause.empty()) cause = ToolCause(tool);
  for (const char* file : files)
    if (cause.empty()) cause = PackageFileCause(file);
  return cause;
}

bool PackageReady(ComponentLog& log, std::initializer_list<const char*> tools,
                  std::initializer_list<const char*> files) {
  const std::string cause = PackageCause(tools, files);
  if (cause.empty()) return true;
  log.Write(cause);
  return false;
}

bool PackageReady(ComponentLog& log, const PackageSignature& package) {
  // Kept in a local because the list passed on holds only the c_str() pointer, which must stay
  // valid until the call returns.
  const std::string tool = InPackageFolder(package.tool);
  // Unused fields are empty rather than null, so the first character can be read; without an image
  // only the folder and the tool are judged.
  if (*package.image == '\0') return PackageReady(log, {tool.c_str()}, {});
  const std::string image = InPackageFolder(package.image);
  return PackageReady(log, {tool.c_str()}, {image.c_str()});
}

}  // namespace framework
