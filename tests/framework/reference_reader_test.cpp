/*
 * Writes reference files into a temporary working directory, lets LoadReference read them from
 * there, and pins what arrives in ReferenceData: two paths and the devices in file order. The
 * fixture's Load does the writing and reading, and its one record is kept over all loads of a
 * test, so a check after several refusals covers them all. The refusal tests go through missing,
 * malformed, oversized, unreadable and non-regular files and entity declarations; where the
 * wording matters, standard error is captured and compared whole. The last test calls
 * GetAttributeValue directly on a libxml2 tree.
 */
#include "framework/ReferenceReader.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "framework/XmlAttribute.h"
#include "tests/support/RecordComparison.h"
#include "tests/support/TestSupport.h"

using framework::GetAttributeValue;
using framework::LoadReference;
using framework::ReferenceData;

namespace {

// The path starts from SourceDir() because the tests call this after SetUp has changed the working
// directory.
std::string Fixture(const std::string& name) {
  return testsupport::ReadFile(testsupport::SourceDir() + "/tests/framework/fixtures/reference/" +
                               name);
}

// The reader looks in the working directory, so every case runs in a folder of its own.
class ReferenceReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { cwd_.emplace(dir_.path()); }

  // Replaces reference.xml and loads it into reference_, which is not cleared in between: what an
  // earlier call stored is still there unless the reader itself removes it.
  bool Load(const std::string& content) {
    testsupport::WriteFile(dir_ / "reference.xml", content);
    return LoadReference(reference_);
  }

  testsupport::TempDir dir_;
  // Optional because the folder is entered in SetUp, not on construction. Declared after dir_, so
  // it is destroyed first, while dir_ still exists.
  std::optional<testsupport::WorkingDirectory> cwd_;
  ReferenceData reference_;
};

// Compares whole records, so a field not named in the expected value stands for its default, and
// swapped devices fail the test.
TEST_F(ReferenceReaderTest, ReadsPathsAndDevicesInFileOrder) {
  ASSERT_TRUE(Load(Fixture("typical.xml")));
  // No "bios" and no "boot" element in the second: empty texts, and bios_present stays 2.
  EXPECT_EQ(reference_, (ReferenceData{.discovery_app_path = L"./discover.sh",
                                       .installer_app_path = L"./install.sh --all",
                                       .devices = {{.type = L"fchba",
                                                    .device_id = L"10DF.F100.10DF.F100",
                                                    .model = L"LPe12000",
                                                    .firmware = L"2.01a12",
                                                    .bios = L"5.12a2",
                                                    .boot = L"3.10",
                                                    .duration = L"120"},
                                                   {.type = L"fchba-2",
                                                    .device_id = L"10DF.F0E5.10DF.F0E5",
                                                    .model = L"LP11002",
                                                    .firmware = L"2.82a4",
                                                    .duration = L"90"}}}));
}

// Without whitespace the first child of each parent is an element, not a text node; a reader that
// skipped the first child as blank would lose the discovery path or the only device.
TEST_F(ReferenceReaderTest, AFileWithoutWhitespaceKeepsItsFirstElement) {
  ASSERT_TRUE(Load(Fixture("minified.xml")));
  ASSERT_EQ(reference_.devices.size(), 1u);
  EXPECT_EQ(reference_.devices[0].device_id, L"10DF.F100.10DF.F100");
  // An empty value gives 0, unlike a missing bios element, which leaves the field at 2.
  EXPECT_EQ(reference_.devices[0].bios_present, 0);  // bios value=""
  EXPECT_EQ(reference_.discovery_app_path, L"./discover.sh");
}

// The section must be the element's very first child. Plain text does not count, and the single
// space before the second section makes a text node that comes first, so both paths stay empty
// although the load succeeds.
TEST_F(ReferenceReaderTest, PathsAreTakenOnlyFromALeadingCdataSection) {
  ASSERT_TRUE(
      Load("<kovra_fchba_reference>\n"
           "  <discovery_app_path>./plain.sh</discovery_app_path>\n"
           "  <installer_app_path> <![CDATA[./late.sh]]></installer_app_path>\n"
           "</kovra_fchba_reference>\n"));
  EXPECT_EQ(reference_.discovery_app_path, L"");
  EXPECT_EQ(reference_.installer_app_path, L"");
}

// A repeated path replaces the earlier one, while a repeated devices list adds to it, giving A and
// then B. Unknown elements beside a device or inside it are passed over, and the devices under
// wrapper do not count because they are not directly below the root.
TEST_F(ReferenceReaderTest, LaterElementsAddDevicesAndReplacePaths) {
  ASSERT_TRUE(Load(
      "<kovra_fchba_reference>\n"
      "  <discovery_app_path><![CDATA[first]]></discovery_app_path>\n"
      "  <devices><device><device_id value=\"A\"/></device></devices>\n"
      "  <discovery_app_path><![CDATA[second]]></discovery_app_path>\n"
      "  <devices><other/><device><device_id value=\"B\"/><unknown "
      "value=\"x\"/></device></devices>\n"
      "  <wrapper><devices><device><device_id value=\"nested\"/></device></devices></wrapper>\n"
      "</kovra_fchba_reference>\n"));
  EXPECT_EQ(reference_.discovery_app_path, L"second");
  ASSERT_EQ(reference_.devices.size(), 2u);
  EXPECT_EQ(reference_.devices[0].device_id, L"A");
  EXPECT_EQ(reference_.devices[1].device_id, L"B");
}

TEST_F(ReferenceReaderTest, ValuesAreTheParsersBytesWidenedOneByOne) {
  ASSERT_TRUE(
      Load("<kovra_fchba_reference>\n"
           "  <devices><device>\n"
           "    <model value=\"Fast &amp; Wide &#65;\"/>\n"
           "    <type value=\"caf\xc3\xa9\"/>\n"
           "    <firmware/>\n"
           "  </device></devices>\n"
           "</kovra_fchba_reference>\n"));
  ASSERT_EQ(reference_.devices.size(), 1u);
  EXPECT_EQ(reference_.devices[0].model, L"Fast & Wide A");
  // The parser delivers the accented letter as the two bytes C3 and A9. Each is widened as a
  // signed char, 195 - 256 = -61 and 169 - 256 = -87, so the text has five wide characters and not
  // four.
  const std::wstring expectedType =
      std::wstring(L"caf") + static_cast<wchar_t>(-61) + static_cast<wchar_t>(-87);
  EXPECT_EQ(reference_.devices[0].type, expectedType);
  EXPECT_EQ(reference_.devices[0].firmware, L"");  // no "value" attribute
}

// A foreign root is not an error: the load returns true and the record stays empty, so callers
// cannot take success as proof that devices were found.
TEST_F(ReferenceReaderTest, ARootOfAnotherNameYieldsNothing) {
  ASSERT_TRUE(
      Load("<other_reference><devices><device><device_id value=\"A\"/></device>"
           "</devices></other_reference>"));
  EXPECT_TRUE(reference_.devices.empty());
  EXPECT_EQ(reference_.discovery_app_path, L"");
}

TEST_F(ReferenceReaderTest, RefusesWhatIsNotAWellFormedReferenceFile) {
  // Has to come before the loop, as Load creates the file.
  EXPECT_FALSE(LoadReference(reference_)) << "no file";
  const char* bad[] = {"", "<kovra_fchba_reference>", "not xml at all\n",
                       "<kovra_fchba_reference><devices></kovra_fchba_reference>"};
  for (const char* content : bad) EXPECT_FALSE(Load(content)) << content;
  // Covers all five refused loads at once, since they share reference_.
  EXPECT_TRUE(reference_.devices.empty());
}

TEST_F(ReferenceReaderTest, RefusesWhatIsNotARegularFileWithoutBlocking) {
  testsupport::MakeDirs(dir_ / "reference.xml");
  EXPECT_FALSE(LoadReference(reference_)) << "a directory";
  // Frees the name, or mkfifo would fail because the path exists.
  ASSERT_EQ(rmdir((dir_ / "reference.xml").c_str()), 0);
  // Nobody ever writes to the FIFO: reading it would hang the run.
  ASSERT_EQ(mkfifo((dir_ / "reference.xml").c_str(), 0644), 0);
  EXPECT_FALSE(LoadReference(reference_)) << "a FIFO";
}

// Root reads every file whatever its mode, so as root the load runs as an unprivileged user.
bool LoadsAsUnprivilegedUser() {
  if (geteuid() != 0) {
    ReferenceData reference;
    return LoadReference(reference);
  }
  // The child reports through its exit code: 1 for loaded, 0 for refused, 3 when it could not give
  // up root. The parent accepts 0 and 1 and fails the test on anything else.
  const pid_t pid = fork();
  if (pid == 0) {
    // The group goes first: once the user is no longer root, setgid would be refused.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    ReferenceData reference;
    // _exit ends the child at once, without running the exit handlers or flushing the buffers it
    // copied from the test process.
    _exit(LoadReference(reference) ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "status " << status;
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST_F(ReferenceReaderTest, RefusesAnUnreadableFile) {
  // The other user needs search permission on the folder to reach the file at all; without it the
  // second load would fail for the wrong reason.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  testsupport::WriteFile(dir_ / "reference.xml", Fixture("typical.xml"), 0644);
  // Proves that this user can load the file, so that the mode change below is the only difference
  // between the two loads.
  ASSERT_TRUE(LoadsAsUnprivilegedUser()) << "the readable file is a good one";
  ASSERT_EQ(chmod((dir_ / "reference.xml").c_str(), 0), 0);
  EXPECT_FALSE(LoadsAsUnprivilegedUser());
}

TEST_F(ReferenceReaderTest, RefusesAHugeFile) {
  // Well-formed, with a device up front, but far larger than any package's reference file.
  std::string content =
      "<kovra_fchba_reference><devices><device><device_id value=\"A\"/></device></devices>";
  // Spaces keep the document well-formed, so only its size, over 17 MiB, can be the reason for the
  // refusal.
  content += std::string(17 * 1024 * 1024, ' ');
  content += "</kovra_fchba_reference>";
  EXPECT_FALSE(Load(content));
  EXPECT_TRUE(reference_.devices.empty());
}

TEST_F(ReferenceReaderTest, LoadsNoExternalDtd) {
  // The file really exists beside the reference, so an empty device_id shows that it was not
  // applied, not that it was missing. The default for model in the internal subset is not applied
  // either, yet the document itself is accepted.
  testsupport::WriteFile(dir_ / "defaults.dtd", "<!ATTLIST device_id value CDATA \"FROM-DTD\">\n");
  const bool loaded = Load(
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE kovra_fchba_reference SYSTEM \"defaults.dtd\" [\n"
      "  <!ATTLIST model value CDATA \"FROM-SUBSET\">\n"
      "]>\n"
      "<kovra_fchba_reference>\n"
      "  <devices><device><device_id/><model/></device></devices>\n"
      "</kovra_fchba_reference>\n");
  ASSERT_TRUE(loaded);
  ASSERT_EQ(reference_.devices.size(), 1u);
  EXPECT_EQ(reference_.devices[0].device_id, L"");
  EXPECT_EQ(reference_.devices[0].model, L"");
}

// What the reader printed on standard error while loading content.
std::string LoadMessages(const std::function<bool()>& load, bool& loaded) {
  ::testing::internal::CaptureStderr();
  // Runs between the two capture calls because googletest allows one stderr capture at a time and
  // the second call ends it. The result leaves through the reference, as the return value is the
  // text.
  loaded = load();
  return ::testing::internal::GetCapturedStderr();
}

// Any entity declaration is refused where it stands, before anything could be expanded: a few
// hundred kilobytes of entities used in attributes would grow to gigabytes.
TEST_F(ReferenceReaderTest, RefusesEntityDeclarations) {
  const std::string big(100 * 1024, 'x');
  std::string manyUses;
  // Expanded, the 90 uses of 102,400 characters would make 9,216,000.
  for (int i = 0; i < 90; ++i) manyUses += "<device><model value=\"&big;\"/></device>";
  std::string laughs = "<!ENTITY e0 \"xxxxxxxxxx\">\n";
  // Each level refers ten times to the one before: e0 has 10 characters, e1 has 100, and e9 would
  // have 10,000,000,000.
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&e" + std::to_string(i - 1) + ";";
    laughs += "\">\n";
  }
  // If the external entity were followed, this device would turn up in reference_.
  testsupport::WriteFile(dir_ / "outside.xml", "<device><device_id value=\"LEAKED\"/></device>");
  const struct {
    const char* name;
    std::string subset;
    std::string devices;
    int line;  // of the first declaration
  } cases[] = {
      {"large entity used in many attributes", "<!ENTITY big \"" + big + "\">\n", manyUses, 3},
      {"nested entities", laughs, "<device><model value=\"&e9;\"/></device>", 3},
      {"external entity", "<!-- from outside -->\n<!ENTITY inside SYSTEM \"outside.xml\">\n",
       "&inside;", 4},
      {"parameter entity", "<!ENTITY % p \"<!ENTITY q 'v'>\">\n%p;\n", "", 3},
      {"unparsed entity",
       "<!NOTATION n SYSTEM \"x\">\n<!ENTITY u SYSTEM \"outside.xml\" NDATA n>\n", "", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFile(dir_ / "reference.xml",
                           "<?xml version=\"1.0\"?>\n<!DOCTYPE kovra_fchba_reference [\n" +
                               c.subset + "]>\n<kovra_fchba_reference><devices>" + c.devices +
                               "</devices></kovra_fchba_reference>\n");
    bool loaded = true;
    const std::string messages = LoadMessages([this] { return LoadReference(reference_); }, loaded);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(reference_.devices.empty());
    // Equality also means a single message: the nested case declares ten entities, but reading
    // stops at the first.
    EXPECT_EQ(messages, "reference.xml:" + std::to_string(c.line) +
                            ": entity declarations are not accepted\n");
  }
}

// A parser error names the file, the line and the reason, and never shows the file's text:
// the file may be a link to a secret.
TEST_F(ReferenceReaderTest, ParserErrorsShowNoContent) {
  const struct {
    std::string content;
    std::string message;
  } cases[] = {
      {"root:$y$j9T$SECRET-HASH:19000:0:99999:7:::\n",
       "reference.xml:1: Start tag expected, '<' not found\n"},
      {"<kovra_fchba_reference>\n<SECRET>\n</kovra_fchba_reference>",
       "reference.xml:3: Opening and ending tag mismatch: (...) line 2 and (...)\n"
       "reference.xml:3: Premature end of data in tag (...) line 1\n"},
      {"<kovra_fchba_reference a=\"SECRET\" a=\"SECRET\"/>",
       "reference.xml:1: Attribute (...) redefined\n"},
      {"<kovra_fchba_reference>\xe9SECRET</kovra_fchba_reference>",
       "reference.xml:1: Input is not proper UTF-8, indicate encoding ! (...)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    bool loaded = true;
    const std::string messages = LoadMessages([&] { return Load(c.content); }, loaded);
    EXPECT_FALSE(loaded);
    // Pins the parser's own wording too, so a libxml2 that phrases an error differently needs this
    // table changed.
    EXPECT_EQ(messages, c.message);
    EXPECT_EQ(messages.find("SECRET"), std::string::npos);
  }
}

TEST(GetAttributeValue, GivesTheNamedAttributeOrEmptyText) {
  // The prefixed attribute stands after the plain one and shares its local name, so asking for
  // value gives ns and not v<1.
  const std::string xml = "<e value=\"v&lt;1\" other=\"o\" x:value=\"ns\" xmlns:x=\"urn:x\"/>";
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, 0);
  ASSERT_NE(doc, nullptr);
  xmlNode* element = xmlDocGetRootElement(doc);
  EXPECT_EQ(GetAttributeValue(element, "other"), L"o");
  // A missing attribute gives the same empty text as an empty one, so callers cannot tell them
  // apart by this result.
  EXPECT_EQ(GetAttributeValue(element, "missing"), L"");
  // Attributes compare by local name, and the last of the same name wins.
  EXPECT_EQ(GetAttributeValue(element, "value"), L"ns");
  EXPECT_EQ(GetAttributeValue(nullptr, "value"), L"");
  // The document owns element, so it is freed only after the last lookup.
  xmlFreeDoc(doc);
}

}  // namespace
