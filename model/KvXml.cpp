#include "model/KvXml.h"

#include "base/TextUtil.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <cstring>

namespace {

const char *Chars(const xmlChar *s) { return reinterpret_cast<const char *>(s); }
const xmlChar *XmlChars(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

int Collect(void *context, const char *buffer, int len)
{
    static_cast<std::string *>(context)->append(buffer, static_cast<size_t>(len));
    return len;
}

// The width and byte order of the encoding's code units, read from how it wrote the "<" that starts
// the document: 1 for an ASCII superset (UTF-8, GBK, Latin-1), 2 or 4 for UTF-16 and UTF-32. False for
// anything else (EBCDIC...), whose line ends we cannot rewrite safely.
bool CodeUnitOf(const std::string &bytes, size_t &start, int &width, bool &bigEndian)
{
    auto at = [&](size_t i, const char *pattern, size_t n) { return bytes.compare(i, n, pattern, n) == 0; };
    start = 0;
    for (const auto &[bom, n] : {std::pair{"\xEF\xBB\xBF", 3}, std::pair{"\xFF\xFE\0\0", 4},
                                 std::pair{"\0\0\xFE\xFF", 4}, std::pair{"\xFF\xFE", 2}, std::pair{"\xFE\xFF", 2}})
        if (at(0, bom, static_cast<size_t>(n))) {
            start = static_cast<size_t>(n);
            break;
        }
    const struct {
        const char *Lt;
        size_t Size;
        int Width;
        bool Big;
    } forms[] = {{"<\0\0\0", 4, 4, false},
                 {"\0\0\0<", 4, 4, true},
                 {"<\0", 2, 2, false},
                 {"\0<", 2, 2, true},
                 {"<", 1, 1, false}};
    for (const auto &f : forms)
        if (at(start, f.Lt, f.Size)) {
            width = f.Width;
            bigEndian = f.Big;
            return true;
        }
    return false;
}

// Every LF code unit becomes CR LF in the same encoding. Done on whole code units after encoding: a
// byte-wise insert would split UTF-16 and UTF-32 characters. A CR in a value never reaches here raw
// (it is written &#13;), and no byte of a GBK or UTF-8 multibyte character is 0x0A.
bool EncodedLfToCrLf(std::string &bytes)
{
    size_t start = 0;
    int width = 1;
    bool big = false;
    if (!CodeUnitOf(bytes, start, width, big))
        return false;
    auto unit = [&](char ch) {
        std::string u(static_cast<size_t>(width), '\0');
        u[big ? u.size() - 1 : 0] = ch;
        return u;
    };
    const std::string lf = unit('\n'), cr = unit('\r');
    const size_t w = static_cast<size_t>(width);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    // Copied in runs between the line feeds: a file of many megabytes is written at once.
    size_t copied = 0;
    for (size_t i = start; i + w <= bytes.size(); i += w)
        if (std::memcmp(bytes.data() + i, lf.data(), w) == 0) {
            out.append(bytes, copied, i - copied).append(cr);
            copied = i;
        }
    out.append(bytes, copied);
    bytes.swap(out);
    return true;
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
        xmlSaveToIO(Collect, nullptr, &bytes, encoding.empty() ? nullptr : encoding.c_str(), XML_SAVE_FORMAT);
    if (!save) {
        error = "unsupported encoding \"" + encoding + "\"";
        return false;
    }
    const long rc = xmlSaveDoc(save, doc);
    if (xmlSaveClose(save) < 0 || rc < 0) {
        error = "the document cannot be written in the encoding \"" + encoding + "\"";
        return false;
    }
    if (!EncodedLfToCrLf(bytes)) {
        error = "the encoding \"" + encoding + "\" is not one whose line ends can be written";
        return false;
    }
    return true;
}

bool IsXmlSafeText(const std::string &text)
{
    // Valid UTF-8 of characters XML 1.0 allows: tab, LF, CR and from U+0020 on, without surrogates,
    // U+FFFE and U+FFFF.
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++p;
            continue;
        }
        const int n = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
        if (n < 0 || c > 0xF4 || end - p <= n)
            return false;
        unsigned cp = c & (0x3F >> n);
        for (int i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        const unsigned minimum = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            return false;
        p += n + 1;
    }
    return true;
}
