/*
 * Looks an attribute up by walking the element's property list to its end, keeping the latest
 * match.
 */
#include "framework/XmlAttribute.h"

#include <cstring>

#include "framework/TextConversion.h"

namespace framework {

std::wstring GetAttributeValue(xmlNode* element, const char* name) {
  std::wstring value;
  if (element == nullptr) return value;
  for (xmlAttr* attribute = element->properties; attribute != nullptr;
       attribute = attribute->next) {
    // Namespaces are not compared, so attributes differing only in namespace both match.
    if (attribute->type != XML_ATTRIBUTE_NODE || attribute->name == nullptr ||
        std::strcmp(reinterpret_cast<const char*>(attribute->name), name) != 0)
      continue;
    // libxml2 allocates this text; WidenBytes copies it before xmlFree releases it.
    xmlChar* text = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute));
    value = text != nullptr ? WidenBytes(reinterpret_cast<const char*>(text)) : std::wstring();
    xmlFree(text);
  }
  return value;
}

}  // namespace framework
