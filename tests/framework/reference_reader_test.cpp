#include "framework/ReferenceReader.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

std::string Fixture(const std::string& name) {
  return testsupport::ReadFile(testsupport::SourceDir() + "/tests/framework/fixtures/reference/" +
                               name);
}

// The reader looks in the working directory, so every case runs in a folder of its own.
class ReferenceReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { cwd_.emplace(dir_.path()); }

  bool Load(const std::string& content) {
    testsupport::WriteFile(dir_ / "reference.xml", content);
    return LoadReference(reference_);
  }

  testsupport::TempDir dir_;
  std::optional<testsupport::WorkingDirectory> cwd_;
  ReferenceData reference_;
};

TEST_F(ReferenceReaderTest, ReadsPathsAndDevicesInFileOrder) {
  ASSERT_TRUE(Load(Fixture("typical.xml")));
  EXPECT_EQ(reference_.discovery_app_path, L"./discover.sh");
  EXPECT_EQ(reference_.installer_app_path, L"./install.sh --all");
  ASSERT_EQ(reference_.devices.size(), 2u);
  const ReferenceDevice& first = reference_.devices[0];
  EXPECT_EQ(first.type, L"fchba");
  EXPECT_EQ(first.device_id, L"10DF.F100.10DF.F100");
  EXPECT_EQ(first.model, L"LPe12000");
  EXPECT_EQ(first.firmware, L"2.01a12");
  EXPECT_EQ(first.bios, L"5.12a2");
  EXPECT_EQ(first.boot, L"3.10");
  EXPECT_EQ(first.duration, L"120");
  EXPECT_EQ(first.bios_present, 2);
  // No "bios" and no "boot" element: empty texts, and bios_present stays 2.
  const ReferenceDevice& second = reference_.devices[1];
  EXPECT_EQ(second.device_id, L"10DF.F0E5.10DF.F0E5");
  EXPECT_EQ(second.bios, L"");
  EXPECT_EQ(second.boot, L"");
  EXPECT_EQ(second.bios_present, 2);
}

TEST_F(ReferenceReaderTest, AFileWithoutWhitespaceKeepsItsFirstElement) {
  ASSERT_TRUE(Load(Fixture("minified.xml")));
  ASSERT_EQ(reference_.devices.size(), 1u);
  EXPECT_EQ(reference_.devices[0].device_id, L"10DF.F100.10DF.F100");
  EXPECT_EQ(reference_.devices[0].bios_present, 0);  // bios value=""
  EXPECT_EQ(reference_.discovery_app_path, L"./discover.sh");
}

TEST_F(ReferenceReaderTest, PathsAreTakenOnlyFromALeadingCdataSection) {
  ASSERT_TRUE(
      Load("<kovra_fchba_reference>\n"
           "  <discovery_app_path>./plain.sh</discovery_app_path>\n"
           "  <installer_app_path> <![CDATA[./late.sh]]></installer_app_path>\n"
           "</kovra_fchba_reference>\n"));
  EXPECT_EQ(reference_.discovery_app_path, L"");
  EXPECT_EQ(reference_.installer_app_path, L"");
}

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
  const std::wstring expectedType =
      std::wstring(L"caf") + static_cast<wchar_t>(-61) + static_cast<wchar_t>(-87);
  EXPECT_EQ(reference_.devices[0].type, expectedType);
  EXPECT_EQ(reference_.devices[0].firmware, L"");  // no "value" attribute
}

TEST_F(ReferenceReaderTest, ARootOfAnotherNameYieldsNothing) {
  ASSERT_TRUE(
      Load("<other_reference><devices><device><device_id value=\"A\"/></device>"
           "</devices></other_reference>"));
  EXPECT_TRUE(reference_.devices.empty());
  EXPECT_EQ(reference_.discovery_app_path, L"");
}

TEST_F(ReferenceReaderTest, RefusesWhatIsNotAWellFormedReferenceFile) {
  EXPECT_FALSE(LoadReference(reference_)) << "no file";
  const char* bad[] = {"", "<kovra_fchba_reference>", "not xml at all\n",
                       "<kovra_fchba_reference><devices></kovra_fchba_reference>"};
  for (const char* content : bad) EXPECT_FALSE(Load(content)) << content;
  EXPECT_TRUE(reference_.devices.empty());
}

TEST_F(ReferenceReaderTest, RefusesWhatIsNotARegularFileWithoutBlocking) {
  testsupport::MakeDirs(dir_ / "reference.xml");
  EXPECT_FALSE(LoadReference(reference_)) << "a directory";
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
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    ReferenceData reference;
    _exit(LoadReference(reference) ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "status " << status;
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST_F(ReferenceReaderTest, RefusesAnUnreadableFile) {
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  testsupport::WriteFile(dir_ / "reference.xml", Fixture("typical.xml"), 0644);
  ASSERT_TRUE(LoadsAsUnprivilegedUser()) << "the readable file is a good one";
  ASSERT_EQ(chmod((dir_ / "reference.xml").c_str(), 0), 0);
  EXPECT_FALSE(LoadsAsUnprivilegedUser());
}

TEST_F(ReferenceReaderTest, RefusesAHugeFile) {
  // Well-formed, with a device up front, but far larger than any package's reference file.
  std::string content =
      "<kovra_fchba_reference><devices><device><device_id value=\"A\"/></device></devices>";
  content += std::string(17 * 1024 * 1024, ' ');
  content += "</kovra_fchba_reference>";
  EXPECT_FALSE(Load(content));
  EXPECT_TRUE(reference_.devices.empty());
}

TEST_F(ReferenceReaderTest, LoadsNoExternalEntityOrDtd) {
  testsupport::WriteFile(dir_ / "outside.xml", "<device><device_id value=\"LEAKED\"/></device>");
  testsupport::WriteFile(dir_ / "defaults.dtd",
                         "<!ATTLIST device_id value CDATA \"FROM-DTD\">\n"
                         "<!ENTITY outside SYSTEM \"outside.xml\">\n");
  const bool loaded = Load(
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE kovra_fchba_reference SYSTEM \"defaults.dtd\" [\n"
      "  <!ENTITY inside SYSTEM \"outside.xml\">\n"
      "]>\n"
      "<kovra_fchba_reference>\n"
      "  <devices>&inside;<device><device_id/></device></devices>\n"
      "</kovra_fchba_reference>\n");
  ASSERT_TRUE(loaded);
  ASSERT_EQ(reference_.devices.size(), 1u);
  EXPECT_EQ(reference_.devices[0].device_id, L"");
}

TEST_F(ReferenceReaderTest, SurvivesEntityExpansionBombs) {
  std::string content =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE kovra_fchba_reference [\n"
      "<!ENTITY e0 \"xxxxxxxxxx\">\n";
  for (int i = 1; i < 10; ++i) {
    content += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) content += "&e" + std::to_string(i - 1) + ";";
    content += "\">\n";
  }
  content +=
      "]>\n<kovra_fchba_reference><devices><device><model value=\"&e9;\"/></device>"
      "</devices></kovra_fchba_reference>\n";
  // Either refused or read; what matters is that the run goes on without exhausting memory.
  if (Load(content)) {
    EXPECT_EQ(reference_.devices.size(), 1u);
  }
}

TEST(GetAttributeValue, GivesTheNamedAttributeOrEmptyText) {
  const std::string xml = "<e value=\"v&lt;1\" other=\"o\" x:value=\"ns\" xmlns:x=\"urn:x\"/>";
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, 0);
  ASSERT_NE(doc, nullptr);
  xmlNode* element = xmlDocGetRootElement(doc);
  EXPECT_EQ(GetAttributeValue(element, "other"), L"o");
  EXPECT_EQ(GetAttributeValue(element, "missing"), L"");
  // Attributes compare by local name, and the last of the same name wins.
  EXPECT_EQ(GetAttributeValue(element, "value"), L"ns");
  EXPECT_EQ(GetAttributeValue(nullptr, "value"), L"");
  xmlFreeDoc(doc);
}

}  // namespace
