#include "model/KvXml.h"

#include "sqlite/TextUtil.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

namespace {

const char *Chars(const xmlChar *s) { return reinterpret_cast<const char *>(s); }
const xmlChar *XmlChars(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// Writes the encoded bytes with LF turned into CR LF. Safe on the encoded stream: no byte of a GBK
// or UTF-8 multibyte character is 0x0A. A CR in a value never reaches here raw (it is written &#13;).
int WriteCrLf(void *context, const char *buffer, int len)
{
    auto *out = static_cast<std::string *>(context);
    for (int i = 0; i < len; ++i) {
        if (buffer[i] == '\n')
            out->push_back('\r');
        out->push_back(buffer[i]);
    }
    return len;
}

} // namespace

TXmlDocPtr ParseXmlBytes(const std::string &bytes, std::string &error)
{
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        error = "out of memory";
        return nullptr;
    }
    const int options = XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    TXmlDocPtr doc(xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options));
    if (!doc || !ctxt->wellFormed || !xmlDocGetRootElement(doc.get())) {
        const xmlError *e = xmlCtxtGetLastError(ctxt);
        error = e && e->message ? TrimText(e->message) : std::string("not an XML document");
        if (e && e->line > 0)
            error += " (line " + std::to_string(e->line) + ")";
        doc.reset();
    }
    xmlFreeParserCtxt(ctxt);
    return doc;
}

xmlNode *FindChildElement(xmlNode *parent, const char *name)
{
    for (xmlNode *c = parent ? parent->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && SameTextAscii(ElementName(c), name))
            return c;
    return nullptr;
}

xmlAttr *FindAttribute(xmlNode *element, const char *name)
{
    for (xmlAttr *a = element->properties; a; a = a->next)
        if (SameTextAscii(Chars(a->name), name))
            return a;
    return nullptr;
}

bool GetAttribute(xmlNode *element, const char *name, std::string &value)
{
    xmlAttr *a = FindAttribute(element, name);
    if (!a)
        return false;
    xmlChar *v = xmlNodeListGetString(element->doc, a->children, 1);
    value = v ? Chars(v) : "";
    xmlFree(v);
    return true;
}

void SetAttribute(xmlNode *element, const char *name, const std::string &value)
{
    // xmlSetProp stores the value as text; it replaces an attribute of exactly that name.
    xmlAttr *a = FindAttribute(element, name);
    const xmlChar *spelling = a ? a->name : XmlChars(name);
    if (a && a->ns)
        xmlSetNsProp(element, a->ns, spelling, XmlChars(value.c_str()));
    else
        xmlSetProp(element, spelling, XmlChars(value.c_str()));
}

std::string NodeText(xmlNode *node)
{
    xmlChar *v = xmlNodeGetContent(node);
    std::string text = v ? Chars(v) : "";
    xmlFree(v);
    return text;
}

void ClearElement(xmlNode *element)
{
    while (element->children) {
        xmlNode *c = element->children;
        xmlUnlinkNode(c);
        xmlFreeNode(c);
    }
    while (element->properties)
        xmlRemoveProp(element->properties);
}

void SetNodeText(xmlNode *element, const std::string &text)
{
    while (element->children) {
        xmlNode *c = element->children;
        xmlUnlinkNode(c);
        xmlFreeNode(c);
    }
    if (!text.empty())
        xmlAddChild(element, xmlNewDocText(element->doc, XmlChars(text.c_str())));
}

std::string ElementName(const xmlNode *element)
{
    std::string name = Chars(element->name);
    if (element->ns && element->ns->prefix)
        name = std::string(Chars(element->ns->prefix)) + ":" + name;
    return name;
}

bool SerializeXml(xmlDoc *doc, const std::string &encoding, std::string &bytes, std::string &error)
{
    bytes.clear();
    xmlSaveCtxtPtr save =
        xmlSaveToIO(WriteCrLf, nullptr, &bytes, encoding.empty() ? nullptr : encoding.c_str(), XML_SAVE_FORMAT);
    if (!save) {
        error = "unsupported encoding \"" + encoding + "\"";
        return false;
    }
    const long rc = xmlSaveDoc(save, doc);
    if (xmlSaveClose(save) < 0 || rc < 0) {
        error = "the document cannot be written in the encoding \"" + encoding + "\"";
        return false;
    }
    return true;
}
