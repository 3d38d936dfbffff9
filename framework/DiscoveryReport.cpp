// The self-discovery report: every adapter with each firmware image, the package's version,
// the adapter's version and the action a flash would take.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>

#include "framework/CBaseCmp.h"
#include "framework/TextConversion.h"

namespace {

const xmlChar* Xml(const char* text) {
  return reinterpret_cast<const xmlChar*>(text);
}

// Every element of the report carries its data in a "value" attribute, present even when empty.
void AddValue(xmlNodePtr parent, const char* name, const std::wstring& value) {
  xmlNodePtr node = xmlNewChild(parent, nullptr, Xml(name), nullptr);
  const std::string bytes = NarrowChars(value);
  xmlNewProp(node, Xml("value"), Xml(bytes.c_str()));
}

void AddFirmwareItem(xmlNodePtr device, const FirmwareItem& item) {
  xmlNodePtr node = xmlNewChild(device, nullptr, Xml("fw_item"), nullptr);
  AddValue(node, "type", item.type);
  AddValue(node, "firmware_id", item.firmware_id);
  AddValue(node, "version", item.version);
  AddValue(node, "active_version", item.active_version);
  AddValue(node, "action", item.action);
  AddValue(node, "duration", item.duration);
  AddValue(node, "message", item.message);
  AddValue(node, "shared", item.shared);
}

void AddDevice(xmlNodePtr devices, const AdapterEntry& adapter) {
  xmlNodePtr node = xmlNewChild(devices, nullptr, Xml("device"), nullptr);
  AddValue(node, "device_id", adapter.device_id);
  AddValue(node, "product_id", adapter.product_id);
  AddValue(node, "busnumber", adapter.busnumber);
  AddValue(node, "funcnumber", adapter.funcnumber);
  for (const FirmwareItem& item : adapter.fw_items) AddFirmwareItem(node, item);
}

}  // namespace

bool CBaseCmp::WriteDiscoveryReport() {
  xmlDocPtr doc = xmlNewDoc(Xml("1.0"));
  if (doc == nullptr) return false;

  xmlNodePtr root = xmlNewNode(nullptr, Xml("qv_rom_discovery"));
  xmlNewProp(root, Xml("version"), Xml("2.0.0.0"));
  xmlDocSetRootElement(doc, root);

  AddValue(root, "type", info.type);
  AddValue(root, "alt_name", info.alt_name);
  AddValue(root, "version", info.version);
  AddValue(root, "takes_effect", info.takes_effect);
  xmlNodePtr devices = xmlNewChild(root, nullptr, Xml("devices"), nullptr);
  for (const AdapterEntry& adapter : info.adapters) AddDevice(devices, adapter);

  // A report that was not written must not be announced as done.
  const int written = xmlSaveFormatFile(discoveryOutputPath.c_str(), doc, 1);
  xmlFreeDoc(doc);
  return written >= 0;
}
