// Reading an adapter through the loader: attributes, tidying, ports, statistics, failures; the
// access object's walk over the adapters; destruction unloading the libraries.
#include <gtest/gtest.h>

#include <string>

#include "hba/FcHbaAdapter.h"
#include "hba/FcHbaMRA.h"
#include "hba/HbaLoader.h"
#include "tests/fakes/hba/FakeHbaSetup.h"
#include "tests/hba/HbaSandbox.h"

using namespace hba;
using fakehba::Adapter;
using fakehba::Kind;
using fakehba::Port;

namespace {

// Runs adapter objects against a simulated vendor library inside a sandbox. Install sets up the
// library, loads it through the HBA loader and has it write its calls to the trace file, which the
// tests read back to see that handles are closed. The adapter tests then call Read and check both
// its result and what was kept after a failure. The last two tests go through the access object
// instead, which does its own loading in Init.
constexpr char kLibrary[] = "/usr/lib/vendor.so";
constexpr char kTrace[] = "/var/tmp/hba-trace";

class FcHbaAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testsupport::InSandbox()); }
  // Runs even after a failed ASSERT, so the loader's process-wide state does not reach the next
  // test.
  void TearDown() override { HBA_FreeLibrary(); }

  static void Install(const std::vector<Adapter>& adapters) {
    fakehba::InstallHbaLibrary(Kind::HbaApi, "v", kLibrary, adapters,
                               std::string("trace ") + kTrace);
    ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
    ASSERT_EQ(HBA_GetNumberOfAdapters(), adapters.size());
  }
};

TEST_F(FcHbaAdapterTest, ReadCopiesTidiesAndSkipsAFailingPort) {
  Adapter a;
  a.name = "qlogic-0";
  a.nodeWwn = "20:00:00:e0:8b:0a:0b:fc";
  a.model = "QLE 2562  ";  // the model is not tidied
  // The doubled backslashes pass the escapes on as text, and the simulated library turns them into
  // bytes, as the serial number \x20 shows by coming back as one blank.
  a.firmwareVersion = "5.06.05\\x01\\x7f";
  a.optionRomVersion = "2.16  ";
  a.driverVersion = "8.03  k ";
  a.extra =
      "manufacturer ACME  Corp   \nserial \\x20\nmodel_description FC  HBA~\n"
      "hardware_version HW\\x09\\x0d\nsymbolic_name node  sym \ndriver_name qla  2xxx \n"
      "vendor_id 0x01391077\n";
  // The second port loses its attributes and is left out. The third loses only its statistics, so
  // it stays, with zero counters in spite of the 9,9,9 it was given.
  a.ports = {Port{"21:00:00:00:00:00:00:01", "stats 5,-1,7\nspeed 8\nstate 2\n"},
             Port{"21:00:00:00:00:00:00:02", "fail attributes"},
             Port{"21:00:00:00:00:00:00:03", "fail statistics\nstats 9,9,9"}};
  Install({a});

  FcHbaAdapter adapter(0);
  // One failing port makes the result 1, yet everything that could be read is still there.
  EXPECT_EQ(adapter.Read(), 1);
  EXPECT_EQ(adapter.Name(), "qlogic-0");
  EXPECT_EQ(adapter.Manufacturer(), "ACME Corp");
  EXPECT_EQ(adapter.SerialNumber(), " ");
  EXPECT_EQ(adapter.Model(), "QLE 2562  ");
  EXPECT_EQ(adapter.ModelDescription(), "FC HBA");
  EXPECT_EQ(adapter.HardwareVersion(), "HW");
  EXPECT_EQ(adapter.FirmwareVersion(), "5.06.05");
  EXPECT_EQ(adapter.OptionRomVersion(), "2.16");
  EXPECT_EQ(adapter.DriverVersion(), "8.03  k ");
  EXPECT_EQ(adapter.NodeSymbolicName(), "node  sym ");
  EXPECT_EQ(adapter.DriverName(), "qla  2xxx ");
  EXPECT_EQ(adapter.NodeWwnText(), "20:00:00:E0:8B:0A:0B:FC");
  EXPECT_EQ(adapter.NumberOfPorts(), 3u);
  EXPECT_EQ(adapter.SubsystemIdentity(), 0x01391077u);
  ASSERT_EQ(adapter.Ports().size(), 2u);
  const FcHbaPort& first = adapter.Ports()[0];
  EXPECT_EQ(first.PortIndex(), 0u);
  EXPECT_EQ(first.PortWwnText(), "21:00:00:00:00:00:00:01");
  EXPECT_EQ(first.StateText(), "Online");
  EXPECT_EQ(first.Statistics()[0], 5);
  EXPECT_EQ(first.Statistics()[1], 0);  // not supplied
  EXPECT_EQ(first.Statistics()[2], 7);
  const FcHbaPort& third = adapter.Ports()[1];
  // Ports keep the library's index, not their place in the list: the entry at place 1 is port 2.
  EXPECT_EQ(third.PortIndex(), 2u);
  EXPECT_EQ(third.PortWwnText(), "21:00:00:00:00:00:00:03");
  for (auto counter : third.Statistics()) EXPECT_EQ(counter, 0);
  auto trace = hbatest::TraceLines(kTrace);
  EXPECT_EQ(hbatest::Count(trace, "OpenAdapter qlogic-0 1"), 1);
  // The handle is closed once although two ports had failures. The trace is taken before the
  // second Read, which would add its own calls.
  EXPECT_EQ(hbatest::Count(trace, "CloseAdapter 1"), 1);

  // A second read starts the port list afresh.
  EXPECT_EQ(adapter.Read(), 1);
  EXPECT_EQ(adapter.Ports().size(), 2u);
}

TEST_F(FcHbaAdapterTest, ReadStopsAtTheFirstFailingStep) {
  Adapter cannotOpen;
  cannotOpen.name = "closed";
  cannotOpen.extra = "fail open";
  Adapter noAttributes;
  noAttributes.name = "mute";
  noAttributes.extra = "fail attributes";
  Adapter good;
  good.name = "good";
  good.ports = {Port{}, Port{}};
  Install({cannotOpen, noAttributes, good});

  FcHbaAdapter closed(0);
  EXPECT_EQ(closed.Read(), 1);
  // The name is fetched before the adapter is opened, so it survives a failed open, while the
  // later fields keep their "Undefined" start value.
  EXPECT_EQ(closed.Name(), "closed");
  EXPECT_EQ(closed.Manufacturer(), "Undefined");
  EXPECT_EQ(closed.Model(), "Undefined");

  FcHbaAdapter mute(1);
  EXPECT_EQ(mute.Read(), 1);
  EXPECT_EQ(mute.FirmwareVersion(), "Undefined");
  EXPECT_EQ(mute.NodeWwnText(), "00:00:00:00:00:00:00:00");
  EXPECT_TRUE(mute.Ports().empty());
  // A failure after opening must not leave the handle open.
  EXPECT_EQ(hbatest::Count(hbatest::TraceLines(kTrace), "CloseAdapter 2"), 1);

  // Three adapters are installed, at indexes 0 to 2, so for index 3 even the name cannot be had.
  FcHbaAdapter beyond(3);
  EXPECT_EQ(beyond.Read(), 1);
  EXPECT_EQ(beyond.Name(), "Undefined");

  FcHbaAdapter fine(2);
  EXPECT_EQ(fine.Read(), 0);
  EXPECT_EQ(fine.Ports().size(), 2u);
  EXPECT_EQ(fine.Ports()[1].PortIndex(), 1u);
}

TEST_F(FcHbaAdapterTest, AbsurdPortCountsAndUnterminatedTextsAreBounded) {
  Adapter a;
  a.name = "wide";
  // The count is the largest 32-bit value, so Read must not reserve room for it or try every
  // index. The two texts fill their fields to the last byte, leaving no terminator to stop a copy.
  a.extra =
      "ports 4294967295\nmanufacturer " + std::string(64, 'M') + "\nmodel " + std::string(256, 'm');
  Install({a});
  FcHbaAdapter adapter(0);
  EXPECT_EQ(adapter.Read(), 1);  // only one port can be read
  EXPECT_EQ(adapter.Ports().size(), 1u);
  EXPECT_EQ(adapter.NumberOfPorts(), 4294967295u);
  EXPECT_EQ(adapter.Manufacturer(), std::string(64, 'M'));
  EXPECT_EQ(adapter.Model(), std::string(256, 'm'));
}

TEST_F(FcHbaAdapterTest, WithoutHbaConfThereIsNoAdapter) {
  FcHbaMRA access;
  access.Init();
  EXPECT_EQ(access.Loaded(), 0);
  EXPECT_EQ(access.AdapterCount(), 0);
  // Starts at a value no call is expected to give, so the 0 below proves that status was written.
  int status = 7;
  EXPECT_EQ(access.GetFirstAdapter(status), nullptr);
  EXPECT_EQ(status, 0);
}

TEST_F(FcHbaAdapterTest, AccessObjectHandsOutEveryAdapterInTurnAndDestructionUnloads) {
  Adapter first;
  first.name = "first";
  Adapter second;
  second.name = "second";
  second.extra = "fail attributes";
  fakehba::InstallHbaLibrary(Kind::HbaApi, "v", kLibrary, {first, second});
  FcHbaMRA access;
  access.Init();
  EXPECT_EQ(access.Loaded(), 1);
  ASSERT_EQ(access.AdapterCount(), 2);
  int status = -1;
  auto a = access.GetFirstAdapter(status);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(a->Name(), "first");
  auto b = access.GetNextAdapter(*a, status);
  ASSERT_NE(b, nullptr);
  // An adapter whose read failed is still handed out; only status tells the caller. A null pointer
  // means the walk is over.
  EXPECT_EQ(status, 1);
  EXPECT_EQ(b->Index(), 1);
  EXPECT_EQ(access.GetNextAdapter(*b, status), nullptr);

  EXPECT_TRUE(hbatest::Mapped(kLibrary));
  // Destroying one adapter unloads the library for all, even while b and access still exist, so
  // adapters have to be read before the first of them goes.
  a.reset();
  EXPECT_EQ(LibraryStatus(0), kLibraryUnusable);
  EXPECT_FALSE(hbatest::Mapped(kLibrary));
}

}  // namespace
