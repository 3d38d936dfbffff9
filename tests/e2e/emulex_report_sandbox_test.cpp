// Self-discovery with the simulated Emulex kit: the report of a mixed adapter list.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/emulex_package.h"
#include "tests/e2e/report_document.h"

namespace e2e {
namespace {

using EmulexReport = EmulexPackage;

// Runs self-discovery against a simulated kit and compares exit code, log, console and XML report
// with texts written out in full. Both tests put a reference file and a kit in place through
// Prepare, which has to come before Run, and then look at what the run left in the package folder.
// One covers a mixed list of adapters and also checks that the kit was only queried; the other
// covers a kit that reports no adapter.
TEST_F(EmulexReport, MixedAdapterListIsReportedWithoutFlashing) {
  fakes::EmulexKit kit;
  // LPe11002 has no entry in the reference list below, so five adapters go in and four come out.
  // The kit puts letters before some versions: HS1.91A5 has to be shown as 1.91A5 and UB1.50 as
  // 1.50.
  kit.query =
      "Emulex simulated kit: 5 adapters\n" + kLpe12002Line +
      KitLine("LPe16002B-M6", "PCI ID=E200, VID=10DF, SSID=E280, SVID=10DF", "11.2.156.27",
              "UB11.4.204.20") +
      KitLine("OCe11102-FM", "PCI ID=0714, VID=19A2, SSID=E722, SVID=10DF", "10.2.370.19",
              "10.2.370.19") +
      KitLine("LPe11002", "PCI ID=FD00, VID=10DF, SSID=FD00, SVID=10DF", "ZS2.72", "UB1.71") +
      KitLine("LP9802", "PCI ID=f980, VID=df, SSID=f980, SVID=df", "HS1.91A5", "UB1.50");
  Prepare({kLpe12002,
           {"10DF.E200.10DF.E280", "LPe16002B-M6", "1.0", "11.4.204.20"},
           {"19A2.0714.10DF.E722", "OCe11102-FM", "10.2.370.19", ""},
           {"00DF.F980.00DF.F980", "LP9802", "1.91A6", "1.50"}},
          kit);

  // Adding /f to /d must not turn discovery into a flash.
  auto run = Run({"/d", "report.xml", "/f"});

  EXPECT_EQ(run.exitCode, 3);
  const std::string logged = kRunStart + "Generating self-discovery XML...done.\n";
  EXPECT_EQ(Log(), logged);
  // The dry-run table follows, on the console only: one line per image, in the report's order.
  EXPECT_EQ(
      run.out,
      logged +
          "  10DF.F100.10DF.F100 LPe12002-M8 Firmware: installed 2.01A12, package 2.02A1, "
          "upgrade\n"
          "  10DF.F100.10DF.F100 LPe12002-M8 Boot BIOS ROM: installed 5.12A0, package 5.12A0, "
          "rewrite\n"
          "  10DF.E200.10DF.E280 LPe16002B-M6 Firmware: installed 11.2.156.27, package "
          "14.4.731.21, upgrade\n"
          "  10DF.E200.10DF.E280 LPe16002B-M6 Boot BIOS ROM: installed 11.4.204.20, package "
          "11.4.204.20, rewrite\n"
          "  19A2.0714.10DF.E722 OCe11102-FM Firmware: installed 10.2.370.19, package "
          "10.2.370.19, rewrite\n"
          "  00df.f980.00df.f980 LP9802 Firmware: installed 1.91A5, package 1.91A6, "
          "upgrade\n"
          "  00df.f980.00df.f980 LP9802 Boot BIOS ROM: installed 1.50, package 1.50, "
          "rewrite\n"
          "A flash run would update the images marked upgrade, and the machine would need "
          "a reboot.\n");
  EXPECT_EQ(KitCalls(), "/q\n");
  // The action follows from the two versions: 2.01A12 installed against 2.02A1 in the package is
  // an upgrade, 5.12A0 against 5.12A0 a rewrite.
  EXPECT_EQ(testsupport::ReadFile(package_ / "report.xml"),
            Report("", Device("10DF.F100.10DF.F100", "LPe12002-M8",
                              Item("Firmware", "2.02A1", "2.01A12", "upgrade", "no") +
                                  Item("Boot BIOS ROM", "5.12A0", "5.12A0", "rewrite", "")) +
                           Device("10DF.E200.10DF.E280", "LPe16002B-M6",
                                  Item("Firmware", "14.4.731.21", "11.2.156.27", "upgrade", "no") +
                                      Item("Boot BIOS ROM", "11.4.204.20", "11.4.204.20", "rewrite",
                                           "")) +
                           Device("19A2.0714.10DF.E722", "OCe11102-FM",
                                  Item("Firmware", "10.2.370.19", "10.2.370.19", "rewrite", "no")) +
                           Device("00df.f980.00df.f980", "LP9802",
                                  Item("Firmware", "1.91A6", "1.91A5", "upgrade", "no") +
                                      Item("Boot BIOS ROM", "1.50", "1.50", "rewrite", ""))));
}

TEST_F(EmulexReport, NoAdapterGivesEmptyDevices) {
  Prepare({kLpe12002}, fakes::EmulexKit{});

  auto run = Run({"/d", "report.xml"});

  EXPECT_EQ(run.exitCode, 3);
  // A report without devices is still a complete file, and the exit code is the same 3 as with
  // devices.
  EXPECT_EQ(testsupport::ReadFile(package_ / "report.xml"), Report("", ""));
}

}  // namespace
}  // namespace e2e
