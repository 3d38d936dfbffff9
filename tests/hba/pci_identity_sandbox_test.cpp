// The PCI vendor and device identifiers from fake sysfs trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hba/PciIdentity.h"
#include "paths/SystemPaths.h"
#include "tests/fakes/hba/FakeHbaSetup.h"
#include "tests/support/TestSupport.h"

using hba::LookUpPciIdentity;

namespace {

// The address is the directory name in the sysfs tree; the other members are raw file contents,
// with newline and prefix as each case needs them.
struct Function {
  std::string address, vendor, device, subsystemVendor, subsystem;
};

// The expected text is the vendor and device digits run together, or "N/A".
struct IdentityCase {
  const char* what;
  std::vector<Function> tree;
  const char* expected;
};

// The adapter looked up: domain 0, bus 0x0b, function 1, subsystem 1077:0139.
const Function kMatch{"0000:0b:00.1", "0x1077\n", "0x2532\n", "0x1077\n", "0x0139\n"};

// Works on a copy, so kMatch stays as it is and calls can be nested to change several fields of
// one function.
Function With(Function f, std::string Function::*field, std::string value) {
  f.*field = std::move(value);
  return f;
}

TEST(LookUpPciIdentity, FindsTheFunctionByAddressAndSubsystem) {
  ASSERT_TRUE(testsupport::InSandbox());
  // The plain case reads 0x1077 and 0x2532 and joins them without prefix or newline to "10772532".
  // The device number in the address is not among the lookup's arguments, so any value there
  // matches. In the name-order case 0000:0b:02.1 is written first, yet 0000:0b:00.1 sorts ahead
  // and decides the result.
  const IdentityCase cases[] = {
      {"plain match", {kMatch}, "10772532"},
      {"subsystem values in either order",
       {With(With(kMatch, &Function::subsystemVendor, "0x0139\n"), &Function::subsystem,
             "0x1077\n")},
       "10772532"},
      {"upper-case files, no 0x",
       {With(With(kMatch, &Function::subsystemVendor, "0X1077"), &Function::vendor, "1077\n")},
       "10772532"},
      {"any device number", {With(kMatch, &Function::address, "0000:0b:1f.1")}, "10772532"},
      {"other function", {With(kMatch, &Function::address, "0000:0b:00.0")}, "N/A"},
      {"other bus", {With(kMatch, &Function::address, "0000:0c:00.1")}, "N/A"},
      {"other domain", {With(kMatch, &Function::address, "0001:0b:00.1")}, "N/A"},
      {"function as a prefix only", {With(kMatch, &Function::address, "0000:0b:00.10")}, "N/A"},
      {"subsystem not matching", {With(kMatch, &Function::subsystem, "0x0200\n")}, "N/A"},
      {"both files the same id",
       {With(kMatch, &Function::subsystem, "0x1077\n")},
       "10772532"},  // as the two-line count has it
      {"first in name order wins",
       {With(With(kMatch, &Function::address, "0000:0b:02.1"), &Function::device, "0x2432\n"),
        kMatch},
       "10772532"},
      {"non-matching first, matching later",
       {With(kMatch, &Function::subsystem, "0x9999\n"),
        With(With(kMatch, &Function::address, "0000:0b:03.1"), &Function::device, "0x2031\n")},
       "10772031"},
      {"missing device file skips the function",
       {With(kMatch, &Function::device, ""),
        With(With(kMatch, &Function::address, "0000:0b:04.1"), &Function::device, "0x8001\n")},
       "10778001"},
      {"missing subsystem file", {With(kMatch, &Function::subsystemVendor, "")}, "N/A"},
      {"vendor not hexadecimal", {With(kMatch, &Function::vendor, "vendor\n")}, "N/A"},
      {"vendor empty", {With(kMatch, &Function::vendor, "\n")}, "N/A"},
      {"device with trailing junk", {With(kMatch, &Function::device, "0x2532 x\n")}, "N/A"},
      {"no functions at all", {}, "N/A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, functions of an earlier case would stay in the tree and could match in a later
    // one, above all in the last case, which expects none.
    std::filesystem::remove_all(paths::kPciDevices);
    for (const auto& f : c.tree)
      fakehba::WritePciFunction(f.address, f.vendor, f.device, f.subsystemVendor, f.subsystem);
    // The arguments are the same for every case; only the tree varies.
    EXPECT_EQ(LookUpPciIdentity(0, 0x0b, 1, 0x1077, 0x0139), c.expected);
  }
}

TEST(LookUpPciIdentity, ReadsOnlyTheStartOfHugeFiles) {
  ASSERT_TRUE(testsupport::InSandbox());
  // The device file is 1048576 digits long while all else matches, so the result depends on how
  // this file is handled. The value is refused, not cut down to its first digits.
  fakehba::WritePciFunction(kMatch.address, kMatch.vendor, std::string(1 << 20, '7'),
                            kMatch.subsystemVendor, kMatch.subsystem);
  EXPECT_EQ(LookUpPciIdentity(0, 0x0b, 1, 0x1077, 0x0139), "N/A");
}

TEST(LookUpPciIdentity, NoSysfsGivesNotAvailable) {
  ASSERT_TRUE(testsupport::InSandbox());
  // Nothing is written beforehand, so a directory that cannot be listed has to end in "N/A" and
  // not in an exception.
  EXPECT_EQ(LookUpPciIdentity(0, 0, 0, 0, 0), "N/A");
}

}  // namespace
