// The distribution word comes from the first release-file pattern that matches the whole file.
#include "framework/OsDetection.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "framework/CBaseCmp.h"
#include "framework/WholeMatch.h"
#include "paths/SystemPaths.h"
#include "regex/Matcher.h"
#include "regex/Pattern.h"

namespace framework {

namespace {

struct ReleasePattern {
  const char* pattern;
  const wchar_t* word;
};

// Table order matters: the first match wins.
constexpr ReleasePattern kRedHatPatterns[] = {
    {"Red Hat Enterprise Linux.*release 4.*", L"rhel4"},
    {"Red Hat Enterprise Linux.*release 5.*", L"rhel5"},
    {"Red Hat Enterprise Linux.*release 6.*", L"rhel6"},
};

constexpr ReleasePattern kSusePatterns[] = {
    {"SUSE Linux Enterprise Server 10.*", L"sles10"},
    {"SUSE Linux Enterprise Server 11.*", L"sles11"},
};

bool Exists(const char* path) {
  struct stat status;
  return stat(path, &status) == 0;
}

// The file's whole content, final newline included; empty when it cannot be read, as a cat of it
// would print.
std::string ReadReleaseFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

template <std::size_t N>
bool MatchReleaseFile(CBaseCmp& component, const char* path, const ReleasePattern (&table)[N]) {
  const std::string text = ReadReleaseFile(path);
  // DotAll lets the trailing ".*" run over the lines after the first.
  for (const ReleasePattern& entry : table) {
    const auto pattern = Pattern::compile(entry.pattern, Pattern::DotAll | Pattern::MultiLine);
    if (!pattern) continue;
    const auto matcher = pattern->newMatcherOn(text);
    if (matcher->matchWhole()) {
      component.info.os_name = entry.word;
      return true;
    }
    if (matcher->budgetExhausted()) {
      component.log.Write(GaveUpMessage(std::string("the release file ") + path));
      return false;
    }
  }
  return true;
}

}  // namespace

bool DetectOperatingSystem(CBaseCmp& component) {
  // The Red Hat file is preferred: when it exists the SUSE file is never read.
  if (Exists(paths::kRedHatRelease))
    return MatchReleaseFile(component, paths::kRedHatRelease, kRedHatPatterns);
  if (Exists(paths::kSuseRelease))
    return MatchReleaseFile(component, paths::kSuseRelease, kSusePatterns);
  return true;
}

}  // namespace framework
