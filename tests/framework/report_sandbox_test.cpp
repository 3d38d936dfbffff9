// The self-discovery report written from a component whose adapter list the test fills.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "framework/CBaseCmp.h"
#include "tests/support/TestSupport.h"

using framework::AdapterEntry;
using framework::CBaseCmp;
using framework::FirmwareItem;

namespace {

// The four arguments are what the tests vary; duration and shared get fixed values so that a
// report shows them filled. firmware_id and message stay unset and come out as value="" unless a
// test assigns them afterwards.
FirmwareItem Item(const std::wstring& type, const std::wstring& version, const std::wstring& active,
                  const std::wstring& action) {
  FirmwareItem item;
  item.type = type;
  item.version = version;
  item.active_version = active;
  item.action = action;
  item.duration = L"120";
  item.shared = L"no";
  return item;
}

// Leaves busnumber, funcnumber and fw_items empty. In a report such an adapter still has its two
// number elements, with empty values, but no fw_item element at all.
AdapterEntry Adapter(const std::wstring& id, const std::wstring& model) {
  AdapterEntry adapter;
  adapter.device_id = id;
  adapter.product_id = model;
  return adapter;
}

// What a component with untouched info must write: the header elements stay, each with an empty
// value, and devices collapses to a self-closed tag. Three tests compare whole output with it, so
// a change in layout, version attribute or final newline has to be made here too.
constexpr char kEmptyReport[] =
    "<?xml version=\"1.0\"?>\n"
    "<qv_rom_discovery version=\"2.0.0.0\">\n"
    "  <type value=\"\"/>\n"
    "  <alt_name value=\"\"/>\n"
    "  <version value=\"\"/>\n"
    "  <takes_effect value=\"\"/>\n"
    "  <devices/>\n"
    "</qv_rom_discovery>\n";

// Compares the whole file, which pins element order, indentation and the last newline as well as
// the values. The two adapters differ on purpose: one has two items, the other none.
TEST(DiscoveryReportTest, WritesEveryAdapterAndItemInOrder) {
  // Must come before the component, because constructing one already creates the log. A failed
  // ASSERT returns from the test, so nothing below it touches the machine.
  ASSERT_TRUE(testsupport::InSandbox());
  testsupport::TempDir dir;
  CBaseCmp component;
  component.info.type = L"Fibre Channel HBA";
  component.info.alt_name = L"alt";
  component.info.version = L"1.2";
  component.info.takes_effect = L"reboot";
  AdapterEntry first = Adapter(L"10DF.F100.10DF.F100", L"LPe12002");
  first.busnumber = L"4";
  first.funcnumber = L"1";
  first.fw_items.push_back(Item(L"Firmware", L"2.01A12", L"2.01A10", L"upgrade"));
  first.fw_items.push_back(Item(L"Boot BIOS ROM", L"5.12a2", L"5.12a2", L"rewrite"));
  first.fw_items[1].firmware_id = L"UB5.12a2";
  first.fw_items[1].message = L"boot code";
  // Overrides the "no" that Item sets, to show that an empty field is written as value="" and not
  // left out.
  first.fw_items[1].shared = L"";
  // The list receives a copy, so the fields of first have to be complete by now; later changes to
  // it would not reach the report.
  component.info.adapters.push_back(first);
  component.info.adapters.push_back(Adapter(L"10DF.FE00.10DF.FE00", L"LPe16002"));
  component.discoveryOutputPath = dir / "report.xml";

  ASSERT_TRUE(component.WriteDiscoveryReport());
  EXPECT_EQ(testsupport::ReadFile(dir / "report.xml"),
            "<?xml version=\"1.0\"?>\n"
            "<qv_rom_discovery version=\"2.0.0.0\">\n"
            "  <type value=\"Fibre Channel HBA\"/>\n"
            "  <alt_name value=\"alt\"/>\n"
            "  <version value=\"1.2\"/>\n"
            "  <takes_effect value=\"reboot\"/>\n"
            "  <devices>\n"
            "    <device>\n"
            "      <device_id value=\"10DF.F100.10DF.F100\"/>\n"
            "      <product_id value=\"LPe12002\"/>\n"
            "      <busnumber value=\"4\"/>\n"
            "      <funcnumber value=\"1\"/>\n"
            "      <fw_item>\n"
            "        <type value=\"Firmware\"/>\n"
            "        <firmware_id value=\"\"/>\n"
            "        <version value=\"2.01A12\"/>\n"
            "        <active_version value=\"2.01A10\"/>\n"
            "        <action value=\"upgrade\"/>\n"
            "        <duration value=\"120\"/>\n"
            "        <message value=\"\"/>\n"
            "        <shared value=\"no\"/>\n"
            "      </fw_item>\n"
            "      <fw_item>\n"
            "        <type value=\"Boot BIOS ROM\"/>\n"
            "        <firmware_id value=\"UB5.12a2\"/>\n"
            "        <version value=\"5.12a2\"/>\n"
            "        <active_version value=\"5.12a2\"/>\n"
            "        <action value=\"rewrite\"/>\n"
            "        <duration value=\"120\"/>\n"
            "        <message value=\"boot code\"/>\n"
            "        <shared value=\"\"/>\n"
            "      </fw_item>\n"
            "    </device>\n"
            "    <device>\n"
            "      <device_id value=\"10DF.FE00.10DF.FE00\"/>\n"
            "      <product_id value=\"LPe16002\"/>\n"
            "      <busnumber value=\"\"/>\n"
            "      <funcnumber value=\"\"/>\n"
            "    </device>\n"
            "  </devices>\n"
            "</qv_rom_discovery>\n");
}

TEST(DiscoveryReportTest, EmptyAdapterListGivesEmptyDevices) {
  ASSERT_TRUE(testsupport::InSandbox());
  testsupport::TempDir dir;
  CBaseCmp component;
  component.discoveryOutputPath = dir / "report.xml";
  ASSERT_TRUE(component.WriteDiscoveryReport());
  EXPECT_EQ(testsupport::ReadFile(dir / "report.xml"), kEmptyReport);
}

// Values pass through the narrow conversion (low 8 bits of each character); whatever they
// hold, the document stays well-formed and reads back as the characters that went in.
TEST(DiscoveryReportTest, EscapesValuesAndStaysWellFormed) {
  ASSERT_TRUE(testsupport::InSandbox());
  testsupport::TempDir dir;
  CBaseCmp component;
  // Holds the characters with a meaning in XML. The attribute is delimited by double quotes, so
  // the apostrophes may stay as they are while &, ", < and > become entities.
  AdapterEntry adapter = Adapter(L"a&b \"q\" <x> 'y'", L"");
  adapter.busnumber = L"caf\u00e9";             // one byte above 0x7F
  adapter.funcnumber = L"\u00c3\u00a9\u00e9x";  // UTF-8 for e-acute, then a stray byte
  // The tab, newline and carriage return must be written as character references: an XML reader
  // turns raw ones inside an attribute into spaces, and the value would not read back the same.
  adapter.fw_items.push_back(Item(L"tab\tnl\ncr\r", L"\u0101", L"ctl\x01\x1f.", L""));
  component.info.adapters.push_back(adapter);
  component.discoveryOutputPath = dir / "report.xml";
  ASSERT_TRUE(component.WriteDiscoveryReport());

  const std::string text = testsupport::ReadFile(dir / "report.xml");
  EXPECT_NE(text.find("<device_id value=\"a&amp;b &quot;q&quot; &lt;x&gt; 'y'\"/>"),
            std::string::npos)
      << text;
  // The byte 0xE9 at the end of the text starts no complete UTF-8 sequence, so it stands for the
  // character with its own number, U+00E9.
  EXPECT_NE(text.find("<busnumber value=\"caf&#xE9;\"/>"), std::string::npos) << text;
  // The bytes are C3 A9 E9 78. The first two form one UTF-8 character, U+00E9; the third is not
  // continued by 'x' and counts as U+00E9 by itself. Hence two equal references and then the x.
  EXPECT_NE(text.find("<funcnumber value=\"&#xE9;&#xE9;x\"/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<type value=\"tab&#9;nl&#10;cr&#13;\"/>"), std::string::npos) << text;
  // U+0101 keeps its low byte 0x01, a control character XML cannot hold.
  EXPECT_NE(text.find("<version value=\"&#xFFFD;\"/>"), std::string::npos) << text;
  // The escape \x1f ends at the dot, which is no hex digit, so the value holds two control
  // characters, 0x01 and 0x1F. Each gets its own replacement character, and the text around them
  // is kept.
  EXPECT_NE(text.find("<active_version value=\"ctl&#xFFFD;&#xFFFD;.\"/>"), std::string::npos)
      << text;

  // A real parser checks what the text searches cannot: that the document as a whole is
  // well-formed. XML_PARSE_NONET keeps it from fetching anything over the network.
  xmlDocPtr doc = xmlReadFile((dir / "report.xml").c_str(), nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr) << "the report is not well-formed:\n" << text;
  xmlNodePtr device = xmlDocGetRootElement(doc);
  // Goes down one level per name, taking the first child element so called. Where a name is
  // missing, child runs off the end as null and device stays null for the remaining steps, so the
  // ASSERT after the loop reports it instead of a crash here.
  for (const char* step : {"devices", "device", "device_id"}) {
    xmlNodePtr child = device ? xmlFirstElementChild(device) : nullptr;
    while (child && std::string(reinterpret_cast<const char*>(child->name)) != step)
      child = xmlNextElementSibling(child);
    device = child;
  }
  ASSERT_NE(device, nullptr);
  // xmlGetProp returns an allocated copy with the references already resolved, so it is compared
  // with the original characters and has to be released with xmlFree.
  xmlChar* value = xmlGetProp(device, reinterpret_cast<const xmlChar*>("value"));
  EXPECT_STREQ(reinterpret_cast<const char*>(value), "a&b \"q\" <x> 'y'");
  xmlFree(value);
  xmlFreeDoc(doc);
}

TEST(DiscoveryReportTest, ReplacesAnExistingFile) {
  ASSERT_TRUE(testsupport::InSandbox());
  testsupport::TempDir dir;
  const std::string path = dir / "report.xml";
  // The old content is longer than the report. If the file were overwritten without being cut, a
  // tail of x would remain and the exact comparison at the end would fail.
  testsupport::WriteFile(path, std::string(5000, 'x'));
  CBaseCmp component;
  component.info.adapters.push_back(Adapter(L"1", L"m"));
  component.discoveryOutputPath = path;
  ASSERT_TRUE(component.WriteDiscoveryReport());
  ASSERT_NE(testsupport::ReadFile(path).find("<device_id value=\"1\"/>"), std::string::npos);

  // The same component writes again to the same path. The second report is shorter and must
  // reflect the list as it is now, with nothing left of adapter "1".
  component.info.adapters.clear();
  ASSERT_TRUE(component.WriteDiscoveryReport());
  EXPECT_EQ(testsupport::ReadFile(path), kEmptyReport);
}

// The path names a file exactly as given: relative to the working directory, with no URI
// unescaping and no "-" for standard output.
TEST(DiscoveryReportTest, PathIsAFileNameUsedUnchanged) {
  ASSERT_TRUE(testsupport::InSandbox());
  testsupport::TempDir top;
  const std::string dir = top / "cwd";  // so that a path read as "../" stays in the test's folder
  // The folder is literally called %2e%2e, so that "%2e%2e/up.xml" can be created when the name is
  // taken as it stands. Unescaped, it would mean "../up.xml" and land in top, which is checked
  // after the loop.
  testsupport::MakeDirs(dir + "/%2e%2e");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  for (const char* path : {"out.xml", "a%20b.xml", "./-", "%2e%2e/up.xml"}) {
    SCOPED_TRACE(path);
    CBaseCmp component;
    component.discoveryOutputPath = path;
    // The capture redirects the file descriptor, not the stream. Text still buffered in std::cout
    // has to go out first or it would be counted as the component's, and the flush after the call
    // brings the component's own output into the capture.
    std::cout.flush();
    ::testing::internal::CaptureStdout();
    const bool written = component.WriteDiscoveryReport();
    std::cout.flush();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(written);
    EXPECT_EQ(testsupport::ReadFile(dir + "/" + path), kEmptyReport);
  }
  // These are the names that unescaping would have produced from "a%20b.xml" and "%2e%2e/up.xml".
  EXPECT_FALSE(testsupport::FileExists(dir + "/a b.xml"));
  EXPECT_FALSE(testsupport::FileExists(top / "up.xml"));

  // "-" alone is standard output, as for other tools; "./-" above is the file.
  std::filesystem::remove(dir + "/-");
  CBaseCmp component;
  component.discoveryOutputPath = "-";
  std::cout.flush();
  ::testing::internal::CaptureStdout();
  const bool written = component.WriteDiscoveryReport();
  std::cout.flush();
  EXPECT_TRUE(written);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), kEmptyReport);
  // Means something only because the file left by "./-" was removed before this run.
  EXPECT_FALSE(testsupport::FileExists(dir + "/-"));
}

// A report that could not be saved is a failure, not "done".
TEST(DiscoveryReportTest, UnwritablePathsFail) {
  ASSERT_TRUE(testsupport::InSandbox());
  testsupport::TempDir dir;
  testsupport::MakeDirs("/var/readonly");
  // A read-only mount refuses new files to root as well, whereas root would pass over missing
  // write permission on an ordinary folder.
  auto mounted =
      testsupport::RunProcess({"mount", "-t", "tmpfs", "-o", "ro", "fchba-ro", "/var/readonly"});
  ASSERT_EQ(mounted.exitCode, 0) << mounted.err;

  // The cases fail at different moments. /dev/full can be opened and refuses the data only when it
  // is written, so a writer that checked nothing but the open would report success there.
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing folder", dir / "no/such/folder/report.xml"},
      {"path is a folder", dir.path()},
      {"read-only file system", "/var/readonly/report.xml"},
      {"full disk", "/dev/full"},
      {"empty path", ""},
  };
  CBaseCmp component;
  component.info.adapters.push_back(Adapter(L"1", L"m"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    component.discoveryOutputPath = c.path;
    EXPECT_FALSE(component.WriteDiscoveryReport());
  }
  // The missing parent folders must not have been created on the way to the failure.
  EXPECT_FALSE(testsupport::FileExists(dir / "no"));
  EXPECT_FALSE(testsupport::FileExists("/var/readonly/report.xml"));
}

}  // namespace
