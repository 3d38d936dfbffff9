// PCI location of an adapter through the vendor extension: the route through the serving
// library, the direct search with its failure codes, and the vendor naming.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "hba/FcHbaAdapter.h"
#include "hba/FcHbaMRA.h"
#include "hba/HbaLoader.h"
#include "hba/PciLocation.h"
#include "tests/fakes/hba/FakeHbaSetup.h"
#include "tests/hba/HbaSandbox.h"

using namespace hba;
using fakehba::Adapter;
using fakehba::Kind;

namespace {

// The serving library and the vendor extension write to separate files, so calls made through one
// are not counted for the other.
constexpr char kTrace[] = "/var/tmp/hba-trace";
constexpr char kExtensionTrace[] = "/var/tmp/ext-trace";

// The location values here are the ones kLocated expects back, so the two must be changed
// together. The node WWN is the key by which the extension's answer is matched to the adapter.
Adapter Located(const std::string& name, const std::string& wwn) {
  Adapter a;
  a.name = name;
  a.nodeWwn = wwn;
  a.subsystemVendor = 0x1077;
  a.subsystem = 0x0139;
  a.bus = 0x0b;
  a.function = 1;
  a.domain = 2;
  return a;
}

// The four values a location lookup may change. The defaulted comparison lets one EXPECT_EQ check
// that all of them changed, or that none did.
struct Fields {
  std::uint32_t subsystem;
  unsigned bus, function, domain;
  bool operator==(const Fields&) const = default;
};

Fields FieldsOf(const FcHbaAdapter& a) {
  return {a.SubsystemIdentity(), a.PciBus(), a.PciFunction(), a.PciDomain()};
}

// The subsystem goes in the upper half and its vendor in the lower: 0x0139 and 0x1077 make
// 0x01391077.
const Fields kLocated{0x01391077, 0x0b, 1, 2};
const Fields kAsRead{0x42, 0, 0, 0};  // the block's vendor-specific identifier, zeros

class PciLocationTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testsupport::InSandbox()); }
  // The adapter object goes first, so that it is destroyed while the library serving it is still
  // loaded.
  void TearDown() override {
    adapter.reset();
    HBA_FreeLibrary();
  }

  // The serving HBA API library at path, with one adapter, loaded and read; linesBefore go
  // into /etc/hba.conf ahead of it.
  void Serve(Kind kind, const std::string& path, Adapter served,
             const std::string& linesBefore = "") {
    // Gives the value that kAsRead expects. It is appended directly, so any extra text passed in
    // must end with a newline or the two settings would run together.
    served.extra += "vendor_id 0x42\n";
    fakehba::InstallLibrary(kind, path,
                            fakehba::DataFile({served}, std::string("trace ") + kTrace));
    fakehba::WriteHbaConf(linesBefore + "served\t" + path + "\n");
    // A failed ASSERT leaves only this helper, not the test. Callers that loop therefore check
    // HasFatalFailure before they use the adapter.
    ASSERT_EQ(HBA_LoadLibrary(), HBA_STATUS_OK);
    ASSERT_EQ(HBA_GetNumberOfAdapters(), 1u);
    adapter = std::make_unique<FcHbaAdapter>(0);
    ASSERT_EQ(adapter->Read(), 0);
    // Pins the state before the lookup, so any later difference comes from the lookup and not from
    // Read.
    ASSERT_EQ(FieldsOf(*adapter), kAsRead);
  }

  std::unique_ptr<FcHbaAdapter> adapter;
};

TEST(VendorBaseName, ComesFromCaseSensitiveNameParts) {
  // "QLogic QLE2562" falls to the default because only lower-case "qlogic" counts, and "emulex"
  // does so because only "Emulex" counts. "Emulex qlogic" shows that qlogic takes precedence when
  // both occur.
  const std::pair<const char*, const char*> cases[] = {
      {"qlogic-0", "libqlsdm"},   {"QLogic QLE2562", "bfahbaapi"}, {"Emulex LPe12002", "libemsdm"},
      {"emulex", "bfahbaapi"},    {"Brocade-425", "bfahbaapi"},    {"Emulex qlogic", "libqlsdm"},
      {"Undefined", "bfahbaapi"},
  };
  for (const auto& [name, base] : cases) EXPECT_STREQ(VendorBaseName(name), base) << name;
}

TEST_F(PciLocationTest, ServingExtensionLibraryGivesTheLocation) {
  // The serving library is entry 1, so the extension call must get the library's own handle.
  Serve(Kind::Combined, "/usr/lib64/libqlsdm-x86_64.so",
        Located("qlogic-0", "20:00:00:00:00:00:00:01"), "gone\t/usr/lib/none.so\n");
  auto result = LocateAdapterPci(*adapter);
  EXPECT_EQ(result.code, 0);
  // The loader's handle would be 0x10001 here, as the missing library ahead takes entry 0. The
  // text shows 0x1, the library's own handle.
  EXPECT_EQ(result.text, "read adapter attribs Success! handle used is 0x1");
  EXPECT_EQ(FieldsOf(*adapter), kLocated);
  auto trace = hbatest::TraceLines(kTrace);
  EXPECT_EQ(hbatest::Count(trace, "ZRKFC_GetAdapterAttributes2 1"), 1);
  EXPECT_EQ(hbatest::Count(trace, "CloseAdapter 1"), 2);  // after Read and after the call
  EXPECT_EQ(hbatest::Count(trace, "FreeLibrary"), 0);     // no reload on this route
}

TEST_F(PciLocationTest, ServingLibraryFailuresLeaveTheFieldsAsRead) {
  // The defaults describe a library that offers the extension call: one close comes from Read and
  // one from the lookup. Without that call the lookup opens nothing, which leaves a single close.
  struct Case {
    Kind kind = Kind::Combined;
    std::string extra{};
    int code;
    std::string text;
    int closes = 2;
  };
  const Case cases[] = {
      // A successful call for another node WWN changes nothing and still closes.
      {.extra = "ext_wwn 20:00:00:00:00:00:00:99\n",
       .code = 0,
       .text = "dlsym for ZRKFC_GetAdapterAttributes2 success!"},
      {.extra = "ext_status 5\n",
       .code = -3,
       .text = "fail to read adapter attribs: handle used is 0x1: retStatus is 0x5"},
      {.kind = Kind::HbaApi,
       .code = -2,
       .text = "unable to dlsym for ZRKFC_GetAdapterAttributes2",
       .closes = 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The trace is appended to over the cases, so it is emptied to make each count that of one
    // case.
    testsupport::WriteFile(kTrace, "");
    Adapter a = Located("Emulex LPe", "20:00:00:00:00:00:00:01");
    a.extra = c.extra;
    Serve(c.kind, "/opt/vendor/libemsdm.so", a);
    if (HasFatalFailure()) return;
    auto result = LocateAdapterPci(*adapter);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.text, c.text);
    EXPECT_EQ(FieldsOf(*adapter), kAsRead);
    EXPECT_EQ(hbatest::Count(hbatest::TraceLines(kTrace), "CloseAdapter 1"), c.closes);
    adapter.reset();
  }
  Serve(Kind::Combined, "/opt/vendor/libemsdm.so",
        Located("Emulex LPe", "20:00:00:00:00:00:00:01"));
  // Calls the route directly with a null library handle, which must be reported as text and not be
  // passed on to dlsym.
  auto result = LocateThroughServingLibrary(*adapter, nullptr);
  EXPECT_EQ(result.text, "libHandle is NULL; cannot dlsym");
  EXPECT_EQ(FieldsOf(*adapter), kAsRead);
}

TEST_F(PciLocationTest, DirectSearchUnloadsFindsByNodeWwnAndReloads) {
  // A plain HBA API library lacks the extension call, so LocateAdapterPci has to go on to the
  // direct search.
  Serve(Kind::HbaApi, "/usr/lib/vendor-hba.so", Located("qlogic-0", "20:00:00:00:00:00:00:02"));
  // Only the second path exists; its table lists another adapter first.
  fakehba::InstallLibrary(Kind::Extension, "/usr/lib64/libqlsdm-x86_64.so",
                          fakehba::DataFile({Located("other", "20:00:00:00:00:00:00:01"),
                                             Located("ql-ext-1", "20:00:00:00:00:00:00:02")},
                                            std::string("trace ") + kExtensionTrace));
  auto result = LocateAdapterPci(*adapter);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.text, "pass");
  EXPECT_EQ(FieldsOf(*adapter), kLocated);

  auto trace = hbatest::TraceLines(kTrace);
  // One free and two loads: the search unloads the HBA libraries before it uses the extension and
  // loads them again afterwards.
  EXPECT_EQ(hbatest::Count(trace, "FreeLibrary"), 1);
  EXPECT_EQ(hbatest::Count(trace, "LoadLibrary"), 2);
  auto ext = hbatest::TraceLines(kExtensionTrace);
  // Each adapter is closed before the next is opened, also when its WWN does not match, and the
  // extension is freed last. The match is by node WWN, since the names differ on the two sides.
  EXPECT_EQ(ext,
            (std::vector<std::string>{
                "ZRKFC_LoadLibrary", "ZRKFC_OpenAdapter other 1", "ZRKFC_GetAdapterAttributes2 1",
                "ZRKFC_CloseAdapter 1", "ZRKFC_OpenAdapter ql-ext-1 2",
                "ZRKFC_GetAdapterAttributes2 2", "ZRKFC_CloseAdapter 2", "ZRKFC_FreeLibrary"}));
  EXPECT_FALSE(hbatest::Mapped("/usr/lib64/libqlsdm-x86_64.so"));
  // The rows and handles are still good after the reload, and the reload does not rebuild the
  // adapter table: the second adapter the library now reports has no row.
  EXPECT_EQ(LibraryStatus(0), kLibraryLoaded);
  EXPECT_EQ(HBA_OpenAdapter("qlogic-0"), 1u);
  // Swaps the data under the installed library, so that the next reload meets a library reporting
  // two adapters.
  fakehba::WriteDataFile("/usr/lib/vendor-hba.so",
                         fakehba::DataFile({Located("qlogic-0", "20:00:00:00:00:00:00:02"),
                                            Located("qlogic-1", "20:00:00:00:00:00:00:03")}));
  // Called only for the reload it causes; its result does not matter here.
  LocateAdapterPci(*adapter);
  EXPECT_EQ(AdapterOwner(1), -1);
  EXPECT_EQ(HBA_OpenAdapter("qlogic-1"), 0u);
}

TEST_F(PciLocationTest, DirectSearchTakesTheFirstLibraryPathThatOpens) {
  Serve(Kind::HbaApi, "/usr/lib/vendor-hba.so", Located("Emulex-0", "20:00:00:00:00:00:00:02"));
  Adapter first = Located("e", "20:00:00:00:00:00:00:02");
  // Both libraries would match by WWN, so the differing bus is what tells which one answered.
  first.bus = 0x21;
  fakehba::InstallLibrary(Kind::Extension, "/usr/lib/libemsdm.so", fakehba::DataFile({first}));
  fakehba::InstallLibrary(Kind::Extension, "/lib/cim/libemsdm.so",
                          fakehba::DataFile({Located("e", "20:00:00:00:00:00:00:02")}));
  EXPECT_EQ(LocateAdapterPci(*adapter).code, 0);
  EXPECT_EQ(adapter->PciBus(), 0x21);
}

// The defaults are an installed extension whose adapter matches; each case breaks one thing. The
// free count is 1 only where the extension's own load had succeeded, and the close count is 1 only
// where an adapter was opened.
struct SearchCase {
  std::string name = "qlogic-0";  // of the served adapter
  Kind kind = Kind::Extension;    // of the extension library at the vendor's first path, if any
  bool installed = true;
  std::string settings{}, extra{};
  int code;
  std::string text;
  int closes = 0, frees = 0;  // ZRKFC_CloseAdapter and ZRKFC_FreeLibrary calls
};

TEST_F(PciLocationTest, DirectSearchFailuresLeaveTheFieldsAsRead) {
  // In the last case the single adapter is read and does not match. The search goes on because of
  // the claimed count, and asking for the name of the second adapter fails, which gives -5 instead
  // of -6 and ends the loop early.
  const SearchCase cases[] = {
      {.installed = false, .code = -1, .text = "unable to load qlsdm"},
      {.name = "Emulex-0", .installed = false, .code = -1, .text = "unable to load emsdm"},
      {.name = "QLogic QLE2562",
       .installed = false,
       .code = -1,
       .text = "unable to load bfahbaapi"},
      {.kind = Kind::HbaApi, .code = -2, .text = "unable to dlsym for ZRKFC_LoadLibrary"},
      {.kind = Kind::ExtensionWithoutFree,
       .code = -2,
       .text = "unable to dlsym for ZRKFC_FreeLibrary"},
      {.settings = "ext_load 3", .code = -7, .text = "fail to load library"},
      {.extra = "ext_fail name", .code = -5, .text = "fail to get adapter number", .frees = 1},
      {.extra = "ext_fail open", .code = -4, .text = "fail to open adapter", .frees = 1},
      {.extra = "ext_status 4",
       .code = -3,
       .text = "fail to read adapter attribs, adapterHandle 0x1, retStatus 0x4",
       .closes = 1,
       .frees = 1},
      {.extra = "ext_wwn 20:00:00:00:00:00:00:77",
       .code = -6,
       .text = "could not find WWNN match",
       .closes = 1,
       .frees = 1},
      {.settings = "ext_count 4294967295",
       .extra = "ext_wwn 20:00:00:00:00:00:00:77",
       .code = -5,
       .text = "fail to get adapter number",
       .closes = 1,
       .frees = 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Serve(Kind::HbaApi, "/usr/lib/vendor-hba.so", Located(c.name, "20:00:00:00:00:00:00:02"));
    if (HasFatalFailure()) return;
    // The other names appear only in cases with nothing installed, so "/nowhere" is never written
    // to.
    const std::string path = c.name == "qlogic-0" ? "/usr/lib/libqlsdm.so" : "/nowhere";
    testsupport::WriteFile(kExtensionTrace, "");
    if (c.installed) {
      Adapter listed = Located("ext-0", "20:00:00:00:00:00:00:02");
      listed.extra = c.extra;
      fakehba::InstallLibrary(
          c.kind, path, fakehba::DataFile({listed}, c.settings + "\ntrace " + kExtensionTrace));
    }
    // Calls the search itself, so the code and text are its own and not those of the route through
    // the serving library.
    auto result = SearchVendorExtension(*adapter);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.text, c.text);
    EXPECT_EQ(FieldsOf(*adapter), kAsRead);
    auto ext = hbatest::TraceLines(kExtensionTrace);
    EXPECT_EQ(hbatest::Count(ext, "ZRKFC_CloseAdapter 1"), c.closes);
    EXPECT_EQ(hbatest::Count(ext, "ZRKFC_FreeLibrary"), c.frees);
    if (c.installed) {
      // The extension must be closed on the failing paths too, whichever step failed.
      EXPECT_FALSE(hbatest::Mapped(path));
      // Removed so that a later case without an installed extension cannot find this one.
      std::remove(path.c_str());
    }
    adapter.reset();
  }
}

TEST_F(PciLocationTest, DiscoveryLocatesEveryAdapterThroughTheAccessObject) {
  fakehba::InstallHbaLibrary(Kind::Combined, "bfa", "/usr/lib/bfahbaapi.so",
                             {Located("brocade-0", "20:00:00:00:00:00:00:05")});
  FcHbaMRA access;
  access.Init();
  int status = 0;
  // The test never asks for a location itself, so the fields can only be filled if discovery did
  // it on the way.
  auto located = access.GetFirstAdapter(status);
  ASSERT_NE(located, nullptr);
  EXPECT_EQ(FieldsOf(*located), kLocated);
}

}  // namespace
