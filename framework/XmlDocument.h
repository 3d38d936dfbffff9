// A libxml2 document, freed by its owner on every path out.
#pragma once

#include <libxml/tree.h>

#include <memory>

namespace framework {

struct XmlDocumentFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

using XmlDocument = std::unique_ptr<xmlDoc, XmlDocumentFree>;

}  // namespace framework
