// The hba.conf loader over small fixtures of simulated libraries: entry statuses, the adapter
// table, handles and their routing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hba/HbaLoader.h"
#include "tests/fakes/hba/FakeHbaSetup.h"
#include "tests/hba/HbaSandbox.h"

using namespace hba;
using fakehba::Adapter;
using fakehba::Kind;

namespace {

// The fixtures below spell this same path out in their "trace" settings, so the literal has to
// change in all of those places together or the trace counts find nothing.
constexpr char kTrace[] = "/var/tmp/hba-trace";

// Sets only the name. Everything else an adapter reports, such as the model checked further down,
// is the default of the fake.
Adapter Named(const std::string& name) {
  Adapter a;
  a.name = name;
  return a;
}

// Reads the adapter table through the public calls alone, so comparing its result checks the
// count, the order and the names at once. A row whose name call fails in the library is still
// expected to answer HBA_STATUS_OK.
std::vector<std::string> RowNames() {
  std::vector<std::string> names;
  HBA_UINT32 count = HBA_GetNumberOfAdapters();
  for (HBA_UINT32 i = 0; i < count; ++i) {
    // Declared inside the loop and zeroed each time, so a row without a name cannot show the text
    // of the row before it.
    char name[kAdapterNameSize] = {};
    EXPECT_EQ(HBA_GetAdapterName(i, name), HBA_STATUS_OK);
    names.push_back(name);
  }
  return names;
}

class HbaLoaderTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body. That matters because the bodies
  // write into system directories such as /usr/lib, which must only happen inside the sandbox.
  void SetUp() override { ASSERT_TRUE(testsupport::InSandbox()); }
  // The library and adapter tables belong to the process, not to this fixture. TearDown runs even
  // when a test body stops at a failed ASSERT, so no library stays loaded for the next test.
  void TearDown() override { HBA_FreeLibrary(); }

  // The fixture libraries, one per way of failing.
  static void InstallFixtures() {
    // The settings and adapters become the data file that steers the fake library. The defaults
    // cover the plain case: no adapters and an ordinary HBA API library.
    auto install = [](const std::string& path, const std::string& settings,
                      std::vector<Adapter> adapters = {}, Kind kind = Kind::HbaApi) {
      fakehba::InstallLibrary(kind, path, fakehba::DataFile(adapters, settings));
    };
    // The only fixture here that traces, so the LoadLibrary and FreeLibrary counts taken later are
    // those of this one library.
    install("/usr/lib/good-a.so", "trace /var/tmp/hba-trace", {Named("A0"), Named("A1")});
    install("/usr/lib/good-b.so", "", {Named("B0"), Named("B1")});
    install("/usr/lib/reg-fails.so", "register 1", {Named("R0")});
    install("/usr/lib/version-zero.so", "version 0", {Named("V0")});
    install("/usr/lib/no-version.so", "version none", {Named("N0")});
    install("/usr/lib/load-fails.so", "load 2", {Named("L0")});
    install("/usr/lib/no-load.so", "load none", {Named("M0")});
    install("/usr/lib/no-register.so", "", {Named("E0")}, Kind::Extension);
    install("/usr/lib/no-names.so", "omit GetAdapterName", {Named("G0")});
    install("/usr/lib/no-count.so", "omit GetNumberOfAdapters", {Named("C0")});
    install("/usr/lib/no-free.so", "omit FreeLibrary", {Named("F0")});
    // Repeats the name of good-b's second adapter, which gives the lookup by name a duplicate to
    // resolve.
    install("/usr/lib/twin.so", "", {Named("B1")});
    // These 20 bytes are fewer than an ELF header holds, hence the dynamic linker's "file too
    // short" in the warning test.
    testsupport::WriteFile("/usr/lib/not-a-library.so", "not a shared object\n");
  }
};

// One hba.conf text and what loading it must lead to. The index into the statuses is the library
// table entry, which is not the line number: lines that are not accepted take no entry.
struct ConfCase {
  const char* conf;
  // Per entry: the status after loading, or -1 for "as it was before the load".
  std::vector<int> statuses;
  // The whole adapter table in order: libraries as the conf lists them, and within a library by
  // its own index.
  std::vector<std::string> rows;
};

TEST_F(HbaLoaderTest, ConfFixturesGiveEntryStatusesAndRowsInOrder) {
  InstallFixtures();
  // In the second case the comment, the blank line and the line without a separator use up no
  // entry, so good-b is entry 0. In the long case "star" does take one: it is entry 7 and good-b
  // is entry 8.
  const ConfCase cases[] = {
      {"a\t/usr/lib/good-a.so\nb\t/usr/lib/good-b.so\n", {1, 1}, {"A0", "A1", "B0", "B1"}},
      {"# vendor libraries\n\nno-separator\nb /usr/lib/good-b.so\n", {1}, {"B0", "B1"}},
      {"gone\t/usr/lib/none.so\na\t  /usr/lib/good-a.so\r\n", {-1, 1}, {"A0", "A1"}},
      {"a\t/usr/lib/good-a.so;rm -rf /tmp/x\n", {1}, {"A0", "A1"}},
      {"r\t/usr/lib/reg-fails.so\nv\t/usr/lib/version-zero.so\nn\t/usr/lib/no-version.so\n"
       "l\t/usr/lib/load-fails.so\nm\t/usr/lib/no-load.so\nx\t/usr/lib/not-a-library.so\n"
       "e\t/usr/lib/no-register.so\nstar\t*\nb\t/usr/lib/good-b.so   \n",
       {2, 2, -1, 2, -1, -1, -1, -1, 1},
       {"B0", "B1"}},
      // Loaded, but a library that cannot count or name its adapters lists none.
      {"g\t/usr/lib/no-names.so\nc\t/usr/lib/no-count.so\nf\t/usr/lib/no-free.so\n",
       {1, 1, 1},
       {"F0"}},
      {"", {}, {}},
  };
  // The cases share one process and one library table, so each starts from the statuses the case
  // before it left behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conf);
    fakehba::WriteHbaConf(c.conf);
    std::vector<int> before;
    // Taken before the load because entries marked -1 are expected to keep their old status. It
    // covers the whole table, so it reaches at least as far as the longest list of statuses.
    for (int i = 0; i < kMaxLibraries; ++i) before.push_back(LibraryStatus(i));
    // A conf that can be read counts as success even when it is empty or names nothing usable.
    // Only the missing file in MissingConfLoadsNothing gives an error.
    ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
    for (std::size_t i = 0; i < c.statuses.size(); ++i) {
      // For example, entry 0 of the third case is the missing none.so, so it must still hold what
      // the second case's unload left there, while entry 1 must become 1.
      int expected = c.statuses[i] == -1 ? before[i] : c.statuses[i];
      EXPECT_EQ(LibraryStatus(static_cast<int>(i)), expected) << "entry " << i;
    }
    EXPECT_EQ(RowNames(), c.rows);
    // Unloading inside the loop lets the next snapshot see released entries, and lets the mapping
    // check after the loop see what remains open.
    HBA_FreeLibrary();
  }
  // Libraries that are never used are not kept open either.
  for (const char* path : {"/usr/lib/reg-fails.so", "/usr/lib/version-zero.so",
                           "/usr/lib/no-version.so", "/usr/lib/good-a.so", "/usr/lib/no-free.so"})
    EXPECT_FALSE(hbatest::Mapped(path)) << path;
}

// Each library that cannot be used is named on standard error with why, once however often the
// libraries are loaded again, and what the load came to is kept for the no-adapter line.
TEST_F(HbaLoaderTest, EveryUnusableLibraryIsToldOnceWithWhy) {
  InstallFixtures();
  fakehba::WriteHbaConf(
      "gone\t/usr/lib/none.so\nr\t/usr/lib/reg-fails.so\nv\t/usr/lib/version-zero.so\n"
      "n\t/usr/lib/no-version.so\nl\t/usr/lib/load-fails.so\nm\t/usr/lib/no-load.so\n"
      "x\t/usr/lib/not-a-library.so\ne\t/usr/lib/no-register.so\na\t/usr/lib/good-a.so\n");
  // Builds the exact warning, newline included, so the comparison below also catches changes in
  // wording.
  auto line = [](const std::string& path, const std::string& why) {
    return "WARNING! : The HBA library /usr/lib/" + path + " cannot be used (" + why +
           "), so it was not loaded.\n";
  };

  // One capture spans both loads. If the second load repeated a warning, the text would be longer
  // than expected and the comparison would fail.
  testing::internal::CaptureStderr();
  for (int load = 0; load < 2; ++load) {
    ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
    HBA_FreeLibrary();
  }
  const std::string err = testing::internal::GetCapturedStderr();

  // Whole-text equality also fixes the order, which is that of the conf lines, and shows that the
  // usable good-a causes no output.
  EXPECT_EQ(err, line("none.so", "missing") +
                     line("reg-fails.so", "its HBA_RegisterLibrary failed") +
                     line("version-zero.so", "its GetVersion returned 0") +
                     line("no-version.so", "it offers no GetVersion") +
                     line("load-fails.so", "its LoadLibrary returned 2") +
                     line("no-load.so", "it offers no LoadLibrary") +
                     line("not-a-library.so", "file too short") +
                     line("no-register.so", "no HBA_RegisterLibrary"));
  // Read after the last unload, so the outcome must survive it. The numbers are those of one load,
  // not a sum over both: nine lines listed, of which only good-a loaded.
  const LoadOutcome outcome = LastLoadOutcome();
  EXPECT_EQ(outcome.confError, 0);
  EXPECT_EQ(outcome.listed, 9);
  EXPECT_EQ(outcome.loaded, 1);
}

TEST_F(HbaLoaderTest, MissingConfLoadsNothing) {
  // No conf is written in this test. The calls after it must still give defined answers on an
  // empty table.
  EXPECT_EQ(HBA_LoadLibrary(), HBA_STATUS_ERROR);
  EXPECT_EQ(HBA_GetNumberOfAdapters(), 0u);
  char name[kAdapterNameSize];
  EXPECT_EQ(HBA_GetAdapterName(0, name), HBA_STATUS_ERROR_ILLEGAL_INDEX);
  EXPECT_EQ(HBA_OpenAdapter("A0"), 0u);
  // The loader answers this itself, since no library is loaded that could be asked.
  EXPECT_EQ(HBA_GetVersion(), 1u);
}

TEST_F(HbaLoaderTest, FreeUnloadsAndLoadRefillsFromTheFirstEntry) {
  InstallFixtures();
  fakehba::WriteHbaConf("a\t/usr/lib/good-a.so\nb\t/usr/lib/good-b.so\n");
  ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
  ASSERT_EQ(HBA_GetNumberOfAdapters(), 4u);
  // The positive check gives meaning to the one after the unload: the same path is seen mapped
  // first and then gone.
  EXPECT_TRUE(hbatest::Mapped("/usr/lib/good-a.so"));
  EXPECT_STREQ(LibraryName(1), "b");
  EXPECT_STREQ(LibraryPath(1), "/usr/lib/good-b.so");

  // Unloading has three visible effects, checked in turn: the entries become unusable, the shared
  // objects are unmapped and the adapter count drops to 0.
  EXPECT_EQ(HBA_FreeLibrary(), HBA_STATUS_OK);
  EXPECT_EQ(LibraryStatus(0), kLibraryUnusable);
  EXPECT_EQ(LibraryStatus(1), kLibraryUnusable);
  EXPECT_FALSE(hbatest::Mapped("/usr/lib/good-a.so"));
  EXPECT_FALSE(hbatest::Mapped("/usr/lib/good-b.so"));
  EXPECT_EQ(HBA_GetNumberOfAdapters(), 0u);
  HBA_FreeLibrary();  // a second unload calls nothing

  // The refill starts at entry 0. If it appended instead, good-a would land in entry 2 and the
  // rows would not match.
  ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
  EXPECT_EQ(LibraryStatus(0), kLibraryLoaded);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"A0", "A1", "B0", "B1"}));
  // Loading again without an unload releases the entries it refills.
  ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
  // good-a was loaded three times. Its two frees are the explicit unload and the release done by
  // the third load; the unload in TearDown comes after this reading and is not counted.
  auto trace = hbatest::TraceLines(kTrace);
  EXPECT_EQ(hbatest::Count(trace, "LoadLibrary"), 3);
  EXPECT_EQ(hbatest::Count(trace, "FreeLibrary"), 2);
}

TEST_F(HbaLoaderTest, AdapterNamesAndHandles) {
  InstallFixtures();
  // The last library names its adapter like one of the library before it.
  fakehba::WriteHbaConf(
      "r\t/usr/lib/reg-fails.so\na\t/usr/lib/good-a.so\nb\t/usr/lib/good-b.so\n"
      "t\t/usr/lib/twin.so\n");
  ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
  // reg-fails gives no row but keeps entry 0, so the rows are A0 and A1 of entry 1, B0 and B1 of
  // entry 2, and B1 of entry 3.
  ASSERT_EQ(HBA_GetNumberOfAdapters(), 5u);
  char name[kAdapterNameSize];
  EXPECT_EQ(HBA_GetAdapterName(5, name), HBA_STATUS_ERROR_ILLEGAL_INDEX);
  // The argument is a row and the result a library entry. Row 2 is B0 and row 4 is the twin's B1;
  // past the last row the answer is -1.
  EXPECT_EQ(AdapterOwner(2), 2);
  EXPECT_EQ(AdapterOwner(4), 3);
  EXPECT_EQ(AdapterOwner(5), -1);

  // Library index in the high half, the library's own handle (index + 1) in the low half; of
  // two rows with the same name the first one is opened.
  HBA_HANDLE b1 = HBA_OpenAdapter("B1");
  // Entry 2 and the library's handle 2 make 0x20002. Had the twin's row been chosen, the result
  // would be 0x30001.
  EXPECT_EQ(b1, (2u << 16) | 2u);
  EXPECT_EQ(HBA_OpenAdapter("A0"), (1u << 16) | 1u);
  // Names are compared whole and with case: neither the prefix "B" nor the lower-case "b1" opens
  // anything.
  EXPECT_EQ(HBA_OpenAdapter("B"), 0u);
  EXPECT_EQ(HBA_OpenAdapter("b1"), 0u);

  HBA_ADAPTERATTRIBUTES block{};
  ASSERT_EQ(HBA_GetAdapterAttributes(b1, &block), HBA_STATUS_OK);
  EXPECT_STREQ(block.Model, "QLE2562");
  // Two kinds of bad handle are told apart. An entry index outside the table, here 40 and then 32
  // as the first one past the end, is an invalid handle; an index inside the table whose library
  // is not loaded gives the plain error.
  EXPECT_EQ(HBA_GetAdapterAttributes((40u << 16) | 1u, &block), HBA_STATUS_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HBA_GetAdapterAttributes((32u << 16) | 1u, &block), HBA_STATUS_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HBA_GetAdapterAttributes((0u << 16) | 1u, &block), HBA_STATUS_ERROR);  // status 2
  EXPECT_EQ(HBA_GetAdapterAttributes((5u << 16) | 1u, &block), HBA_STATUS_ERROR);  // never loaded
  HBA_PORTATTRIBUTES port{};
  EXPECT_EQ(HBA_GetAdapterPortAttributes(b1, 0, &port), HBA_STATUS_OK);
  // The adapter has its one port at index 0. The status for index 1 must reach the caller
  // unchanged instead of turning into a general error.
  EXPECT_EQ(HBA_GetAdapterPortAttributes(b1, 1, &port), HBA_STATUS_ERROR_ILLEGAL_INDEX);
  HBA_CloseAdapter(b1);
  HBA_CloseAdapter((40u << 16) | 1u);  // nowhere to go, nothing happens

  // The rows outlive the unload, but their libraries are gone: nothing is called.
  HBA_FreeLibrary();
  EXPECT_EQ(HBA_GetAdapterAttributes(b1, &block), HBA_STATUS_ERROR);
  // Opening by name must check the owner as well, because a row left from before the unload still
  // carries the name.
  EXPECT_EQ(HBA_OpenAdapter("B1"), 0u);
}

TEST_F(HbaLoaderTest, CallsALibraryDoesNotOfferAreErrors) {
  fakehba::InstallLibrary(
      Kind::HbaApi, "/usr/lib/sparse.so",
      fakehba::DataFile({Named("S0")}, "omit GetAdapterAttributes\nomit GetPortStatistics\n"));
  fakehba::InstallLibrary(Kind::HbaApi, "/usr/lib/closed.so",
                          fakehba::DataFile({Named("C0")}, "omit OpenAdapter\n"));
  Adapter failing = Named("F0");
  failing.extra = "fail open";
  fakehba::InstallLibrary(Kind::HbaApi, "/usr/lib/failing.so", fakehba::DataFile({failing}));
  fakehba::WriteHbaConf("s\t/usr/lib/sparse.so\nc\t/usr/lib/closed.so\nf\t/usr/lib/failing.so\n");
  ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
  // A library without OpenAdapter, or whose open fails, still has its adapters listed. Only the
  // attempt to open them shows the difference.
  ASSERT_EQ(HBA_GetNumberOfAdapters(), 3u);
  HBA_HANDLE s0 = HBA_OpenAdapter("S0");
  ASSERT_NE(s0, 0u);
  HBA_ADAPTERATTRIBUTES block{};
  EXPECT_EQ(HBA_GetAdapterAttributes(s0, &block), HBA_STATUS_ERROR);
  HBA_PORTSTATISTICS statistics{};
  EXPECT_EQ(HBA_GetPortStatistics(s0, 0, &statistics), HBA_STATUS_ERROR);
  EXPECT_EQ(HBA_OpenAdapter("C0"), 0u);
  // The library's failed open is no handle, though its library index is not 0.
  EXPECT_EQ(HBA_OpenAdapter("F0"), 0u);
}

TEST_F(HbaLoaderTest, EveryRoutedCallReachesTheOwningLibraryWithItsOwnHandle) {
  fakehba::InstallLibrary(Kind::HbaApi, "/usr/lib/first.so", fakehba::DataFile({Named("X0")}));
  fakehba::InstallLibrary(
      Kind::HbaApi, "/usr/lib/second.so",
      fakehba::DataFile({Named("Y0"), Named("Y1")}, "passthru 9\ntrace /var/tmp/hba-trace\n"));
  fakehba::WriteHbaConf("x\t/usr/lib/first.so\ny\t/usr/lib/second.so\n");
  ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
  ASSERT_EQ(HBA_GetNumberOfAdapters(), 3u);
  HBA_HANDLE h = HBA_OpenAdapter("Y1");
  // Entry 1 and own handle 2. The two halves differ, so mixing them up, or passing the joined
  // value 65538 on, would show in the trace lines.
  ASSERT_EQ(h, 0x10002u);
  HBA_WWN wwn{};
  HBA_UINT32 size = 0;
  HBA_PORTATTRIBUTES port{};
  // The calls run while this array is being built, in the order written. Each is paired with the
  // trace line it must leave; in "ScsiInquiry 2 1" the 2 is the library's handle and the 1 is the
  // fourth argument.
  const std::pair<const char*, HBA_STATUS> results[] = {
      {"GetDiscoveredPortAttributes 2", HBA_GetDiscoveredPortAttributes(h, 0, 0, &port)},
      {"GetPortAttributesByWWN 2", HBA_GetPortAttributesByWWN(h, wwn, &port)},
      {"SendCTPassThru 2", HBA_SendCTPassThru(h, nullptr, 0, nullptr, 0)},
      {"GetFcpTargetMapping 2", HBA_GetFcpTargetMapping(h, nullptr)},
      {"GetFcpPersistentBinding 2", HBA_GetFcpPersistentBinding(h, nullptr)},
      {"GetEventBuffer 2", HBA_GetEventBuffer(h, nullptr, &size)},
      {"SetRNIDMgmtInfo 2", HBA_SetRNIDMgmtInfo(h, nullptr)},
      {"GetRNIDMgmtInfo 2", HBA_GetRNIDMgmtInfo(h, nullptr)},
      {"SendRNID 2", HBA_SendRNID(h, wwn, 0, nullptr, &size)},
      {"ScsiInquiry 2 1", HBA_SendScsiInquiry(h, wwn, 0, 1, 0x83, nullptr, 0, nullptr, 0)},
      {"ReportLUNs 2", HBA_SendReportLUNs(h, wwn, nullptr, 0, nullptr, 0)},
      {"ReadCapacity 2", HBA_SendReadCapacity(h, wwn, 0, nullptr, 0, nullptr, 0)},
  };
  // These three give no status to compare, so the trace is the only evidence that they arrived.
  HBA_RefreshInformation(h);
  HBA_ResetStatistics(h, 3);
  HBA_CloseAdapter(h);
  // Read only after the close, so that one reading covers every routed call.
  auto trace = hbatest::TraceLines(kTrace);
  for (const auto& [line, status] : results) {
    EXPECT_EQ(status, 9u) << line;
    EXPECT_EQ(hbatest::Count(trace, line), 1) << line;
  }
  EXPECT_EQ(hbatest::Count(trace, "RefreshInformation 2"), 1);
  EXPECT_EQ(hbatest::Count(trace, "ResetStatistics 2 3"), 1);
  EXPECT_EQ(hbatest::Count(trace, "CloseAdapter 2"), 1);
  // The upper half is 0x28, or 40, which lies outside the library table.
  EXPECT_EQ(HBA_GetDiscoveredPortAttributes(0x280002u, 0, 0, &port),
            HBA_STATUS_ERROR_INVALID_HANDLE);
}

TEST_F(HbaLoaderTest, TablesNeverOverflow) {
  // A count far beyond the table, names that do not fit a row, one that just fits.
  const std::string fits(63, 'f');
  fakehba::InstallLibrary(
      Kind::HbaApi, "/usr/lib/long.so",
      fakehba::DataFile({Named(std::string(64, 'l')), Named(fits), Named(std::string(300, 'u'))}));
  // Claims 4294967295 adapters but has data for one, so the loader has to stop at the size of its
  // table rather than trust the count.
  fakehba::InstallLibrary(Kind::HbaApi, "/usr/lib/absurd.so",
                          fakehba::DataFile({Named("Z0")}, "count 4294967295\n"));
  fakehba::InstallLibrary(Kind::HbaApi, "/usr/lib/late.so", fakehba::DataFile({Named("late")}));
  fakehba::WriteHbaConf("l\t/usr/lib/long.so\nz\t/usr/lib/absurd.so\nlate\t/usr/lib/late.so\n");
  ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
  ASSERT_EQ(HBA_GetNumberOfAdapters(), static_cast<HBA_UINT32>(kMaxAdapters));
  auto rows = RowNames();
  // The two names that are too long get no row at all; they are neither cut short nor listed as
  // empty.
  EXPECT_EQ(rows[0], fits);
  EXPECT_EQ(rows[1], "Z0");
  EXPECT_EQ(rows[2], "");  // the library's name call failed; the row is still its
  // The absurd library fills the table to its last row, so late.so, though listed after it, has no
  // room left.
  EXPECT_EQ(AdapterOwner(kMaxAdapters - 1), 1);
  HBA_FreeLibrary();

  // The 33rd accepted line does not fit the library table.
  std::string conf;
  // Lines naming a missing library still take entries, so these alone fill the library table.
  for (int i = 0; i < kMaxLibraries; ++i)
    conf += "gone" + std::to_string(i) + "\t/usr/lib/none.so\n";
  fakehba::WriteHbaConf(conf + "late\t/usr/lib/late.so\n");
  ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
  EXPECT_EQ(HBA_GetNumberOfAdapters(), 0u);
  EXPECT_FALSE(hbatest::Mapped("/usr/lib/late.so"));
}

TEST_F(HbaLoaderTest, HugeAndBinaryConfFilesLoadWhatIsUsable) {
  fakehba::InstallLibrary(Kind::HbaApi, "/usr/lib/good-a.so", fakehba::DataFile({Named("A0")}));
  std::string conf;
  // 131 is odd, so i * 131 modulo 256 runs through all 256 byte values every 256 steps, NUL and
  // newline among them, and the first byte is already NUL.
  for (int i = 0; i < 2000; ++i) conf += static_cast<char>((i * 131) % 256);
  // The newline in front ends whatever line the binary bytes left open. The comment line of 100000
  // characters must be skipped as one line for the entry after it to be found.
  conf += "\n" + std::string(100000, '#') + "\na\t/usr/lib/good-a.so\n";
  fakehba::WriteHbaConf(conf);
  ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
  auto rows = RowNames();
  // Fatal on purpose, since back() on an empty vector is undefined.
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), "A0");
}

}  // namespace
