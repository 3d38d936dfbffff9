#include "framework/ReferenceReader.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "framework/TextConversion.h"
#include "framework/XmlAttribute.h"
#include "framework/XmlDocument.h"
#include "paths/SystemPaths.h"
#include "trust/FileDescriptor.h"

namespace framework {

namespace {

// A package's reference file is a few kilobytes; anything far beyond is not one.
constexpr off_t kMaxReferenceBytes = 16 * 1024 * 1024;

bool IsNamed(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && node->name != nullptr &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Reads the whole file, refusing anything but a regular file of sensible size; opened without
// blocking so that a FIFO in its place cannot hang the run.
bool ReadReferenceFile(std::string& content) {
  const trust::FileDescriptor fd(open(paths::kReferenceFile, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return false;
  struct stat status;
  bool ok = fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
            status.st_size <= kMaxReferenceBytes;
  if (ok) {
    // Grows with what is read, not with the limit; the file may have grown since fstat, so
    // reading stops one byte past the limit to notice.
    content.clear();
    char chunk[65536];
    const std::size_t limit = static_cast<std::size_t>(kMaxReferenceBytes) + 1;
    std::size_t total = 0;
    while (total < limit) {
      ssize_t n = read(fd.get(), chunk, std::min(sizeof chunk, limit - total));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      content.append(chunk, static_cast<std::size_t>(n));
      total += static_cast<std::size_t>(n);
    }
    ok = ok && total > 0 && total <= static_cast<std::size_t>(kMaxReferenceBytes);
  }
  return ok;
}

// The first child, if it is a CDATA section, gives the text; anything else leaves it as is.
void ReadCdataPath(const xmlNode* element, std::wstring& path) {
  const xmlNode* first = element->children;
  if (first != nullptr && first->type == XML_CDATA_SECTION_NODE && first->content != nullptr)
    path = WidenBytes(reinterpret_cast<const char*>(first->content));
}

ReferenceDevice ReadDevice(xmlNode* element) {
  ReferenceDevice device;
  struct Field {
    const char* name;
    std::wstring ReferenceDevice::*member;
  };
  static const Field kFields[] = {
      {"type", &ReferenceDevice::type},         {"device_id", &ReferenceDevice::device_id},
      {"model", &ReferenceDevice::model},       {"firmware", &ReferenceDevice::firmware},
      {"bios", &ReferenceDevice::bios},         {"boot", &ReferenceDevice::boot},
      {"duration", &ReferenceDevice::duration},
  };
  for (xmlNode* child = element->children; child != nullptr; child = child->next) {
    for (const Field& field : kFields) {
      if (!IsNamed(child, field.name)) continue;
      device.*field.member = GetAttributeValue(child, "value");
      if (field.member == &ReferenceDevice::bios && device.bios.empty()) device.bios_present = 0;
    }
  }
  return device;
}

void ReadDevices(xmlNode* element, ReferenceData& reference) {
  for (xmlNode* child = element->children; child != nullptr; child = child->next)
    if (IsNamed(child, "device")) reference.devices.push_back(ReadDevice(child));
}

// Nothing outside the file itself is ever fetched: no DTD, no external entity, no network.
xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
  return nullptr;
}

// A character of the message that may stand next to a name the parser quotes from the file.
bool IsTokenEdge(const std::string& text, std::size_t at) {
  if (at >= text.size()) return true;
  const char c = text[at];
  return c == ' ' || c == '\n' || c == '\'' || c == '"' || c == ',' || c == ':';
}

// The parser's message with every text it took from the file masked, on one line: the file
// may be a link to something secret, and its content must not reach the console.
std::string ReasonWithoutContent(const xmlError& error) {
  std::string reason = error.message != nullptr ? error.message : "parse error";
  for (const char* quoted : {error.str1, error.str2, error.str3}) {
    if (quoted == nullptr || *quoted == '\0') continue;
    const std::string text = quoted;
    for (std::size_t at = reason.find(text); at != std::string::npos;
         at = reason.find(text, at + 1)) {
      if ((at == 0 || IsTokenEdge(reason, at - 1)) && IsTokenEdge(reason, at + text.size())) {
        reason.replace(at, text.size(), "(...)");
        at += 4;
      }
    }
  }
  for (char& c : reason)
    if (c == '\n' || c == '\r') c = ' ';
  while (!reason.empty() && reason.back() == ' ') reason.pop_back();
  return reason;
}

// Names the file, the line and the reason; never the line itself, which the library's own
// report would show.
void ReportParserError(void*, xmlErrorPtr error) {
  if (error == nullptr) return;
  std::fprintf(stderr, "%s:%d: %s\n", paths::kReferenceFile, error->line,
               ReasonWithoutContent(*error).c_str());
}

// Entities are refused where they are declared, before the parser could expand one: a few
// hundred kilobytes of them used in attributes grow to gigabytes. The parser's private field
// points to the flag that says so.
void RefuseEntity(void* context) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  bool& declared = *static_cast<bool*>(parser->_private);
  if (!declared)
    std::fprintf(stderr, "%s:%d: entity declarations are not accepted\n", paths::kReferenceFile,
                 parser->input != nullptr ? parser->input->line : 0);
  declared = true;
  xmlStopParser(parser);
}

void RefuseEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*,
                             xmlChar*) {
  RefuseEntity(context);
}

void RefuseUnparsedEntityDeclaration(void* context, const xmlChar*, const xmlChar*, const xmlChar*,
                                     const xmlChar*) {
  RefuseEntity(context);
}

XmlDocument ParseReference(const std::string& content) {
  xmlParserCtxtPtr parser = xmlNewParserCtxt();
  if (parser == nullptr) return nullptr;
  parser->sax->entityDecl = RefuseEntityDeclaration;
  parser->sax->unparsedEntityDecl = RefuseUnparsedEntityDeclaration;
  parser->sax->serror = ReportParserError;
  // Errors raised outside the parser's own context (the encoding conversions) as well.
  const xmlStructuredErrorFunc previousHandler = xmlStructuredError;
  void* const previousContext = xmlStructuredErrorContext;
  xmlSetStructuredErrorFunc(nullptr, ReportParserError);
  const xmlExternalEntityLoader previousLoader = xmlGetExternalEntityLoader();
  xmlSetExternalEntityLoader(RefuseExternalEntity);

  bool entityDeclared = false;
  parser->_private = &entityDeclared;
  XmlDocument doc(xmlCtxtReadMemory(parser, content.data(), static_cast<int>(content.size()),
                                    paths::kReferenceFile, nullptr, XML_PARSE_NONET));
  if (entityDeclared) doc.reset();

  xmlSetExternalEntityLoader(previousLoader);
  xmlSetStructuredErrorFunc(previousContext, previousHandler);
  xmlFreeParserCtxt(parser);
  return doc;
}

}  // namespace

bool LoadReference(ReferenceData& reference) {
  std::string content;
  if (!ReadReferenceFile(content)) return false;

  xmlInitParser();
  const XmlDocument doc = ParseReference(content);
  if (doc == nullptr) return false;

  // One cursor over the top level; the root element's name descends into its children, all of
  // them from the first, so that a file without whitespace keeps its first element.
  xmlNode* cursor = doc->children;
  while (cursor != nullptr) {
    if (IsNamed(cursor, "kovra_fchba_reference")) {
      cursor = cursor->children;
      continue;
    }
    if (IsNamed(cursor, "discovery_app_path"))
      ReadCdataPath(cursor, reference.discovery_app_path);
    else if (IsNamed(cursor, "installer_app_path"))
      ReadCdataPath(cursor, reference.installer_app_path);
    else if (IsNamed(cursor, "devices"))
      ReadDevices(cursor, reference);
    cursor = cursor->next;
  }
  // The library's global state stays: the report writer uses it later in the same run.
  return true;
}

}  // namespace framework
