#include "model/KvXmlExport.h"

#include "model/KvReplacingFile.h"
#include "model/KvSideFile.h"
#include "model/KvXmlNames.h"
#include "sqlite/LiteError.h"

#include <libxml/xmlwriter.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

const char *const Euro = "\xE2\x82\xAC";

const xmlChar *X(const std::string &s) { return reinterpret_cast<const xmlChar *>(s.c_str()); }

struct WriterFree {
    void operator()(xmlTextWriter *w) const { xmlFreeTextWriter(w); }
};

// Writes to a descriptor the caller holds, keeping the system's error number of a failed write: the
// library's own reporting loses it.
class TXmlOut {
public:
    TXmlOut(int fd, const std::string &label) : FPath(label), FFd(fd)
    {
        xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(&TXmlOut::WriteOut, nullptr, this, nullptr);
        if (buffer)
            FWriter.reset(xmlNewTextWriter(buffer));
        if (!FWriter)
            Fail();
        Check(xmlTextWriterSetIndent(FWriter.get(), 1));
        Check(xmlTextWriterSetIndentString(FWriter.get(), X("  ")));
        Check(xmlTextWriterStartDocument(FWriter.get(), "1.0", "gbk", nullptr));
    }
    void Start(const std::string &name) { Check(xmlTextWriterStartElement(FWriter.get(), X(name))); }
    void End() { Check(xmlTextWriterEndElement(FWriter.get())); }
    // The writer's own attribute escaping turns every non-ASCII character into a character reference;
    // escaped here and written raw, the text goes through the GBK encoder, which falls back to a
    // character reference only for what GBK cannot hold.
    void Attribute(const std::string &name, const std::string &value)
    {
        Check(xmlTextWriterStartAttribute(FWriter.get(), X(name)));
        Escape(value);
        Check(xmlTextWriterWriteRawLen(FWriter.get(), X(FEscaped), static_cast<int>(FEscaped.size())));
        Check(xmlTextWriterEndAttribute(FWriter.get()));
    }
    void Finish()
    {
        Check(xmlTextWriterEndDocument(FWriter.get()));
        Check(xmlTextWriterFlush(FWriter.get()));
        // Freeing closes the file; a failed close shows only in the buffer's error, so flush first.
        FWriter.reset();
    }

private:
    void Escape(const std::string &value)
    {
        FEscaped.clear();
        for (size_t i = 0; i < value.size(); ++i) {
            const char c = value[i];
            // The euro sign is the one byte 0x80 of the system's GBK, which strict GBK readers refuse.
            if (value.compare(i, 3, Euro) == 0) {
                FEscaped += "&#8364;";
                i += 2;
                continue;
            }
            switch (c) {
            case '&': FEscaped += "&amp;"; break;
            case '<': FEscaped += "&lt;"; break;
            case '>': FEscaped += "&gt;"; break;
            case '\'': FEscaped += "&apos;"; break;
            case '"': FEscaped += "&quot;"; break;
            // kept through attribute-value normalization
            case '\t': FEscaped += "&#9;"; break;
            case '\n': FEscaped += "&#10;"; break;
            case '\r': FEscaped += "&#13;"; break;
            default: FEscaped += c;
            }
        }
    }
    void Check(int rc)
    {
        if (rc < 0)
            Fail();
    }
    [[noreturn]] void Fail() { throw EKvFileWrite(FPath, FErrno); }
    static int WriteOut(void *context, const char *data, int size)
    {
        auto *self = static_cast<TXmlOut *>(context);
        if (KvWriteAll(self->FFd, data, static_cast<size_t>(size)))
            return size;
        self->FErrno = errno;
        return -1;
    }

    std::string FPath;
    int FFd;
    int FErrno = 0;
    std::unique_ptr<xmlTextWriter, WriterFree> FWriter;
    std::string FEscaped;
};

bool XmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

std::string KvXmlSafeText(const std::string &text)
{
    bool plain = true;
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 || (b < 0x20 && b != 0x9 && b != 0xA && b != 0xD)) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;
    static const std::string replacement = "\xEF\xBF\xBD";
    std::string r;
    r.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        const int len = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
        char32_t cp = len <= 1 ? b0 : b0 & (0x7F >> len);
        bool ok = len > 0 && i + len <= text.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            ok = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= minimum[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        // A well-formed character XML cannot hold (U+FFFE) is one replacement; a bad byte is one each.
        if (ok && XmlChar(cp))
            r.append(text, i, len);
        else
            r += replacement;
        i += ok ? len : 1;
    }
    return r;
}

bool KvWriteXmlExport(TKvExportSource &source, const std::string &path, const TKvExportEvents &events,
                      const std::function<void(int)> &progress)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw EKvFileWrite(path, errno);
    bool complete = false;
    try {
        complete = KvWriteXmlExport(source, fd, path, events, progress);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        throw EKvFileWrite(path, errno);
    return complete;
}

bool KvWriteXmlExport(TKvExportSource &source, int fd, const std::string &label, const TKvExportEvents &events,
                      const std::function<void(int)> &progress)
{
    TXmlOut out(fd, label);
    out.Start(TKvXmlNames::Valid(source.DbName()));
    TKvXmlNames tableNames;
    const auto &tables = source.Tables();
    for (size_t t = 0; t < tables.size(); ++t) {
        if (tables[t].System)
            continue;
        if (KvExportCancelled(events))
            return false;
        std::unique_ptr<TDbQuery> query = source.OpenTable(tables[t].Name);
        out.Start(tableNames.Take(tables[t].Name));
        TKvXmlNames columnNames;
        std::vector<std::string> attributes;
        for (int c = 0; c < query->FieldCount(); ++c)
            attributes.push_back(columnNames.Take(query->Fields(c).FieldName()));
        for (; !query->Eof(); query->Next()) {
            if (KvExportCancelled(events))
                return false;
            out.Start("Record");
            for (int c = 0; c < query->FieldCount(); ++c) {
                const auto text = KvExportText(query->Fields(c), "Binary");
                out.Attribute(attributes[c], text ? KvXmlSafeText(*text) : std::string());
            }
            out.End();
        }
        out.End();
        if (progress)
            progress(static_cast<int>((t + 1) * 100 / tables.size()));
    }
    out.End();
    out.Finish();
    return true;
}

bool KvExportXmlFile(TKvExportSource &source, const std::string &file, const TKvExportEvents &events,
                     const std::function<void(int)> &progress)
{
    TKvReplacingFile out(file);
    try {
        if (!KvWriteXmlExport(source, out.Fd(), file, events, progress))
            return false;
    } catch (const EKvFileWrite &e) {
        throw Exception(KvWriteFailureText(file, e.Errno()));
    }
    out.Commit(source.OutputMode());
    return true;
}
