// The patterns the vendor components match tool output with, compiled with DotAll and matched
// whole as the components do, reading the groups without group 0.
#include <string>
#include <vector>

#include "tests/regex/RegexTestSupport.h"

namespace regextest {
namespace {

// Other fields may stand between the named ones, but the order is fixed. Greedy groups 1 and 6 run
// to the last comma from which the rest still matches, so they can take in whole extra fields. The
// text VID= also occurs inside SVID=, but SSID= must follow it, so the match settles on the
// earlier field. Each \w{1,4} must end at a comma, which rejects the five characters of F1000.
const char kKit[] =
    "HBA=(.+),.*PCI ID=(\\w{1,4}),.*VID=(\\w{1,4}),.*SSID=(\\w{1,4}),.*SVID=(\\w{1,4}),"
    ".*Firmware=(.+),.*Boot Code=([\\w\\.]+).*";

// When matched is false, groups is not looked at. The name becomes part of the test's name, so it
// must be unique in the table and hold only letters, digits or underscores.
struct LineCase {
  const char* name;
  const char* pattern;
  const char* line;
  bool matched;
  std::vector<const char*> groups;  // groups 1 upwards
};

const LineCase kLines[] = {
    {"KitLine",
     kKit,
     "HBA=LPe12002-M8, PCI ID=F100, VID=10DF, SSID=3281, SVID=103C, Firmware=2.01A12, "
     "Boot Code=5.12a2",
     true,
     {"LPe12002-M8", "F100", "10DF", "3281", "103C", "2.01A12", "5.12a2"}},
    {"KitLineModelTakesFieldsUpToPciId",
     kKit,
     "HBA=LPe16002, Port Type=FC, PCI Func=1, PCI ID=e200, VID=10df, SSID=e20e, SVID=1014, "
     "Firmware=10.2.370.15, Flags=x, Boot Code=10.2.370.15, Extra=1",
     true,
     {"LPe16002, Port Type=FC, PCI Func=1", "e200", "10df", "e20e", "1014", "10.2.370.15, Flags=x",
      "10.2.370.15"}},
    {"KitLineShortIdentifiers",
     kKit,
     "HBA=OCe11102,PCI ID=DF,VID=10DF,SSID=E622,SVID=10DF,Firmware=4.1.450.7,Boot Code=4.1.450.7",
     true,
     {"OCe11102", "DF", "10DF", "E622", "10DF", "4.1.450.7", "4.1.450.7"}},
    {"KitLineFieldsReordered",
     kKit,
     "HBA=LPe12002, VID=10DF, PCI ID=F100, SSID=F100, SVID=10DF, Firmware=2.01A12, "
     "Boot Code=5.12a2",
     false,
     {}},
    {"KitLineIdentifierTooLong",
     kKit,
     "HBA=LPe12002, PCI ID=F1000, VID=10DF, SSID=F100, SVID=10DF, Firmware=2.01A12, "
     "Boot Code=5.12a2",
     false,
     {}},
    {"KitLineWithoutBootCode",
     kKit,
     "HBA=LPe12002, PCI ID=F100, VID=10DF, SSID=F100, SVID=10DF, Firmware=2.01A12",
     false,
     {}},
    {"QLogicInstance",
     "HBA Instance.*: (.+).*",
     "HBA Instance: 1 (QLE2562 Port 2)",
     true,
     {"1 (QLE2562 Port 2)"}},
    {"QLogicImageAfterLastColon",
     "Flash Image.*: (.+).*",
     "Flash Image Version: FCode: 3.15, EFI: 4.21",
     true,
     {"4.21"}},
    {"QLogicColonAtEndLeavesOneCharacter",
     "Port Name.*: (.+).*",
     "Port Name: 21-00: ",
     true,
     {"21-00: "}},
    {"QLogicPortName",
     "Port Name.*: (.+).*",
     "Port Name    : 21-00-00-1b-32-0a-6b-7c",
     true,
     {"21-00-00-1b-32-0a-6b-7c"}},
    {"QLogicOtherLine", "Port Name.*: (.+).*", "HBA Model: QLE2562", false, {}},
    {"BootImageVersionLastFourNumbers",
     ".*(\\d+\\.\\d+\\.\\d+\\.\\d+).*",
     "bfa_boot_fw version 13.2.3.0 build",
     true,
     {"3.2.3.0"}},
    {"KernelRelease", "(\\d+\\.\\d+\\.\\d+).*", "2.6.32-220.el6.x86_64", true, {"2.6.32"}},
    {"KernelReleaseTooShort", "(\\d+\\.\\d+\\.\\d+).*", "2.6", false, {}},
};

// The ASSERT macros return from this function only, so the wide instance is still checked after
// the narrow one fails.
template <class C>
void Check(const LineCase& c) {
  SCOPED_TRACE(std::string(InstanceName<C>()) + " instance");
  std::unique_ptr<BasicPattern<C>> p = MustCompile<C>(c.pattern, Pattern::DotAll);
  ASSERT_TRUE(p);
  std::unique_ptr<BasicMatcher<C>> m = p->newMatcher(Str<C>(c.line));
  ASSERT_EQ(m->matchWhole(), c.matched);
  if (!c.matched) return;
  std::vector<std::string> groups;
  // Bytes brings both character widths to std::string, and with group 0 left out, index 0 holds
  // group 1.
  for (const auto& g : m->groupTexts(false)) groups.push_back(Bytes(g));
  // Whole vectors are compared, so a missing or extra group fails too. The expected pointers
  // become strings first, so texts are compared and not addresses.
  EXPECT_EQ(groups, std::vector<std::string>(c.groups.begin(), c.groups.end()));
}

class ToolLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ToolLines, NarrowAndWide) {
  Check<char>(GetParam());
  Check<wchar_t>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolLines, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace regextest
