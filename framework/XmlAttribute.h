// Reading an attribute of a libxml2 element as run data.
#pragma once

#include <libxml/tree.h>

#include <string>

namespace framework {

// The value of the attribute called name, widened byte by byte (WidenBytes); the last one wins
// when several carry the name, and a missing attribute or a null element gives the empty text.
std::wstring GetAttributeValue(xmlNode* element, const char* name);

}  // namespace framework
