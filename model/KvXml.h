#pragma once
// The few libxml2 operations Config.cfg needs: names compared without regard to ASCII letter case,
// values set as plain text (never parsed for entities), and the readable layout with CR LF line ends.
#include <libxml/tree.h>

#include <memory>
#include <string>

struct TXmlDocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using TXmlDocPtr = std::unique_ptr<xmlDoc, TXmlDocFree>;

// Parses a whole file's bytes; nullptr with the parser's message in error. No network, no DTD, no
// external entities; whitespace between elements is dropped so that the layout can be rewritten.
TXmlDocPtr ParseXmlBytes(const std::string &bytes, std::string &error);

// The first element child of parent with that name, or nullptr. Only direct children count.
xmlNode *FindChildElement(xmlNode *parent, const char *name);
// The element's attribute of that name, or nullptr.
xmlAttr *FindAttribute(xmlNode *element, const char *name);
// False when the element has no attribute of that name.
bool GetAttribute(xmlNode *element, const char *name, std::string &value);
// Replaces the value of the attribute of that name, keeping its spelling, or adds it at the end.
void SetAttribute(xmlNode *element, const char *name, const std::string &value);
// The element's text content.
std::string NodeText(xmlNode *node);
// Removes every child and attribute and sets the text (none when empty).
void ClearElement(xmlNode *element);
void SetNodeText(xmlNode *element, const std::string &text);
// A qualified element name as written in the file.
std::string ElementName(const xmlNode *element);

// The document in the given encoding (empty: UTF-8), nested elements indented by two blanks, every
// line ended by CR LF in that encoding. False with the reason in error.
bool SerializeXml(xmlDoc *doc, const std::string &encoding, std::string &bytes, std::string &error);
// Text that Config.cfg can hold and read back: valid UTF-8, no character XML 1.0 forbids.
bool IsXmlSafeText(const std::string &text);
