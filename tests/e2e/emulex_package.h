// A package folder for end-to-end runs of the program with the simulated Emulex kit: the
// reference file, the kit, and a run of build/fchba-update inside it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paths/SystemPaths.h"
#include "tests/fakes/emulex-kit/EmulexKit.h"
#include "tests/support/ProgramTexts.h"
#include "tests/support/ReferenceXml.h"
#include "tests/support/TestSupport.h"

namespace e2e {

using PackageDevice = testsupport::ReferenceEntry;
using testsupport::ReferenceXml;

using fakes::KitLine;

// An LPe12002 that the package would upgrade: firmware 2.01A12 on it, 2.02A1 in the package.
inline const PackageDevice kLpe12002{"10DF.F100.10DF.F100", "LPe12002-M8", "2.02A1", "5.12A0"};
inline const std::string kLpe12002Line =
    KitLine("LPe12002-M8", "PCI ID=F100, VID=10DF, SSID=F100, SVID=10DF", "US2.01A12", "UB5.12A0");

// What every run that gets as far as the kit prints first.
inline const std::string kRunStart = testsupport::kRunStarted + "Preparing the Emulex Kit...done\n";

inline std::string FlashCommand(const char* option) {
  return std::string("./") + fakes::kEmulexKitScript + "  " + option +
         " 1>> /var/zrk/Component.log 2>> /var/zrk/Component.log 3>> /var/zrk/Component.log";
}

class EmulexPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::InSandbox());
    logStart_ = testsupport::ReadFile(paths::kLogFile).size();
  }

  void Prepare(const std::vector<PackageDevice>& devices, const fakes::EmulexKit& kit) {
    testsupport::WriteFile(package_ / "reference.xml", ReferenceXml(devices));
    fakes::InstallEmulexKit(package_.path(), kit);
  }

  testsupport::ProcessResult Run(std::vector<std::string> args = {}) {
    args.insert(args.begin(), testsupport::ProgramPath());
    return testsupport::RunProcess(args, package_.path());
  }

  // What the runs of this test added to the component log.
  std::string Log() const { return testsupport::ReadFile(paths::kLogFile).substr(logStart_); }
  std::string KitCalls() const { return fakes::EmulexKitCalls(package_.path()); }

  testsupport::TempDir package_;

 private:
  std::size_t logStart_ = 0;
};

}  // namespace e2e
