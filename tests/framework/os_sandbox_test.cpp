// The distribution word from the release files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "framework/CBaseCmp.h"
#include "framework/OsDetection.h"
#include "paths/SystemPaths.h"
#include "tests/support/MatchBudgetScope.h"
#include "tests/support/TestSupport.h"

using framework::CBaseCmp;
using framework::DetectOperatingSystem;

namespace {

// Leaves path absent for nullopt, or holding just content; an empty string makes an empty file,
// which is a different case. A file or a directory may be there from before: unlink removes the
// one and rmdir the other if it is empty. The call that does not fit simply fails, so neither
// result is checked.
void PlaceFile(const char* path, const std::optional<std::string>& content) {
  unlink(path);
  rmdir(path);
  if (content) testsupport::WriteFile(path, *content);
}

// The detection returns true for every row, also when no word is found: an unknown system is an
// answer, not an error. An existing Red Hat file decides alone, so with release 7.2 there the word
// stays empty although the SUSE file says 11.
TEST(DetectOperatingSystemTest, ReleaseFiles) {
  ASSERT_TRUE(testsupport::InSandbox());
  const std::optional<std::string> none;
  const struct {
    const char* name;
    std::optional<std::string> redhat;
    std::optional<std::string> suse;
    std::wstring expected;
  } cases[] = {
      {"RHEL 4", "Red Hat Enterprise Linux AS release 4 (Nahant Update 9)\n", none, L"rhel4"},
      {"RHEL 5", "Red Hat Enterprise Linux Server release 5.8 (Tikanga)\n", none, L"rhel5"},
      {"RHEL 6", "Red Hat Enterprise Linux Server release 6.4 (Santiago)\n", none, L"rhel6"},
      {"RHEL 7", "Red Hat Enterprise Linux Server release 7.9 (Maipo)\n", none, L""},
      {"release 40 is free text after 4", "Red Hat Enterprise Linux release 40\n", none, L"rhel4"},
      {"no final newline", "Red Hat Enterprise Linux Server release 5.11", none, L"rhel5"},
      {"release on a later line", "Red Hat Enterprise Linux Server\nrelease 6.0\n", none, L"rhel6"},
      {"CentOS", "CentOS release 5.11 (Final)\n", none, L""},
      {"case-sensitive", "red hat enterprise linux server release 5.8\n", none, L""},
      {"text before the name", "Welcome: Red Hat Enterprise Linux release 5\n", none, L""},
      {"empty Red Hat file", "", none, L""},
      {"SLES 10", none, "SUSE Linux Enterprise Server 10 (x86_64)\nVERSION = 10\nPATCHLEVEL = 4\n",
       L"sles10"},
      {"SLES 11", none, "SUSE Linux Enterprise Server 11 (x86_64)\nVERSION = 11\nPATCHLEVEL = 3\n",
       L"sles11"},
      {"SLES 12", none, "SUSE Linux Enterprise Server 12 (x86_64)\nVERSION = 12\n", L""},
      {"openSUSE", none, "openSUSE 11.4 (x86_64)\nVERSION = 11.4\n", L""},
      {"both: Red Hat wins", "Red Hat Enterprise Linux Server release 5.8\n",
       "SUSE Linux Enterprise Server 11 (x86_64)\n", L"rhel5"},
      {"both: SUSE file ignored when Red Hat fails", "Red Hat Enterprise Linux release 7.2\n",
       "SUSE Linux Enterprise Server 11 (x86_64)\n", L""},
      {"SUSE text in the Red Hat file", "SUSE Linux Enterprise Server 11 (x86_64)\n", none, L""},
      {"neither", none, none, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting both paths on every pass, also to absent, keeps the previous row's files from
    // deciding this one.
    PlaceFile(paths::kRedHatRelease, c.redhat);
    PlaceFile(paths::kSuseRelease, c.suse);
    // A new component for each row, so that a word left by an earlier row cannot pass for this
    // one's.
    CBaseCmp component;
    EXPECT_TRUE(DetectOperatingSystem(component));
    EXPECT_EQ(component.info.os_name, c.expected);
  }
  // Recognised or not, the detection writes no message.
  EXPECT_EQ(testsupport::ReadFile(paths::kLogFile), "");
}

// A release path that exists but cannot be read as a file gives no word and no crash.
TEST(DetectOperatingSystemTest, UnreadableRedHatFileGivesNoWord) {
  ASSERT_TRUE(testsupport::InSandbox());
  // In the table above this text alone gives sles11, so an empty word here shows that a Red Hat
  // path that is a directory still keeps the SUSE file out of the decision.
  PlaceFile(paths::kSuseRelease, "SUSE Linux Enterprise Server 11 (x86_64)\n");
  PlaceFile(paths::kRedHatRelease, std::nullopt);
  testsupport::MakeDirs(paths::kRedHatRelease);
  CBaseCmp component;
  DetectOperatingSystem(component);
  EXPECT_EQ(component.info.os_name, L"");
}

TEST(DetectOperatingSystemTest, ReleaseFileTheEngineCannotDecideFailsTheDetection) {
  ASSERT_TRUE(testsupport::InSandbox());
  PlaceFile(paths::kSuseRelease, std::nullopt);
  PlaceFile(paths::kRedHatRelease, "Red Hat Enterprise Linux Server release 5.8 (Tikanga)\n");
  CBaseCmp component;
  {
    // The release 4 pattern is rejected at once; the release 5 one needs more steps.
    testsupport::MatchBudgetScope small(10);
    EXPECT_FALSE(DetectOperatingSystem(component));
  }
  EXPECT_EQ(component.info.os_name, L"");  // not read as "no pattern matched" either
  // The whole log is compared, so the message must come exactly once and the log must be empty
  // when the test starts.
  EXPECT_EQ(testsupport::ReadFile(paths::kLogFile),
            std::string("ERROR! : Matching the release file ") + paths::kRedHatRelease +
                " ran out of the pattern engine's budget.\n");
  // With the small budget gone, the same file and component give rhel5: the failure came from the
  // budget and does not hinder a later call.
  EXPECT_TRUE(DetectOperatingSystem(component));
  EXPECT_EQ(component.info.os_name, L"rhel5");
}

}  // namespace
