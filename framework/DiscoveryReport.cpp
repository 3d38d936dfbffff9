#include "framework/DiscoveryReport.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <string>
#include <utility>

#include "framework/ReportFile.h"
#include "framework/TextConversion.h"
#include "framework/XmlDocument.h"

namespace framework {

namespace {

ReportVerdict g_verdict;

const xmlChar* Xml(const char* text) {
  return reinterpret_cast<const xmlChar*>(text);
}

// The library takes attribute values as UTF-8 and writes them out unchecked: a stray byte
// above 0x7F swallows the bytes after it, and a control character makes the document
// unreadable. Well-formed UTF-8 passes unchanged, any other byte above 0x7F stands for the
// character of the same code, and control characters that XML cannot hold become U+FFFD.
std::string XmlValue(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = bytes[i];
    if (c < 0x80) {
      if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r')
        out += static_cast<char>(c);
      else
        out += "\xEF\xBF\xBD";
      ++i;
    } else if (const std::size_t length = Utf8SequenceLength(bytes, i)) {
      out.append(bytes, i, length);
      i += length;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
      ++i;
    }
  }
  return out;
}

// Every element of the report carries its data in a "value" attribute, present even when empty.
void AddValue(xmlNodePtr parent, const char* name, const std::wstring& value) {
  xmlNodePtr node = xmlNewChild(parent, nullptr, Xml(name), nullptr);
  const std::string bytes = XmlValue(NarrowChars(value));
  xmlNewProp(node, Xml("value"), Xml(bytes.c_str()));
}

// The report's elements, one per record field, in the order the report lists them.
template <class Record>
struct ReportField {
  const char* element;
  std::wstring Record::*value;
};

constexpr ReportField<ComponentInfo> kComponentFields[] = {
    {"type", &ComponentInfo::type},
    {"alt_name", &ComponentInfo::alt_name},
    {"version", &ComponentInfo::version},
    {"takes_effect", &ComponentInfo::takes_effect},
};

constexpr ReportField<AdapterEntry> kDeviceFields[] = {
    {"device_id", &AdapterEntry::device_id},
    {"product_id", &AdapterEntry::product_id},
    {"busnumber", &AdapterEntry::busnumber},
    {"funcnumber", &AdapterEntry::funcnumber},
};

constexpr ReportField<FirmwareItem> kFirmwareItemFields[] = {
    {"type", &FirmwareItem::type},       {"firmware_id", &FirmwareItem::firmware_id},
    {"version", &FirmwareItem::version}, {"active_version", &FirmwareItem::active_version},
    {"action", &FirmwareItem::action},   {"duration", &FirmwareItem::duration},
    {"message", &FirmwareItem::message}, {"shared", &FirmwareItem::shared},
};

template <class Record, std::size_t N>
void AddValues(xmlNodePtr parent, const Record& record, const ReportField<Record> (&fields)[N]) {
  for (const ReportField<Record>& field : fields)
    AddValue(parent, field.element, record.*field.value);
}

void AddDevice(xmlNodePtr devices, const AdapterEntry& adapter) {
  xmlNodePtr node = xmlNewChild(devices, nullptr, Xml("device"), nullptr);
  AddValues(node, adapter, kDeviceFields);
  for (const FirmwareItem& item : adapter.fw_items)
    AddValues(xmlNewChild(node, nullptr, Xml("fw_item"), nullptr), item, kFirmwareItemFields);
}

}  // namespace

ReportVerdict WriteDiscoveryXml(const ComponentInfo& info, const std::string& path) {
  const XmlDocument doc(xmlNewDoc(Xml("1.0")));
  if (doc == nullptr) return g_verdict = ReportVerdict{ReportProblem::WriteFailed, {}, 0};

  xmlNodePtr root = xmlNewNode(nullptr, Xml("qv_rom_discovery"));
  xmlNewProp(root, Xml("version"), Xml("2.0.0.0"));
  xmlDocSetRootElement(doc.get(), root);

  AddValues(root, info, kComponentFields);
  xmlNodePtr devices = xmlNewChild(root, nullptr, Xml("devices"), nullptr);
  for (const AdapterEntry& adapter : info.adapters) AddDevice(devices, adapter);

  // The path is a file name as the user gave it, so the library's own save is not used: it
  // reads the name as a URI ("a%20b.xml" becomes "a b.xml", "file:///x" becomes "/x") and
  // takes "-" for standard output. A report that was not written (missing folder, no
  // permission, full disk) must not be announced as done.
  return g_verdict = SaveReportFile(
             path, [&doc](std::FILE* file) { return xmlDocFormatDump(file, doc.get(), 1) >= 0; });
}

ReportVerdict TakeReportVerdict() {
  return std::exchange(g_verdict, ReportVerdict{});
}

}  // namespace framework
