#pragma once
// The XML export's writer: elements and attributes into a file the caller holds open, in GBK, nested
// elements indented by two blanks, LF line ends, the bytes gathered into 1 MB blocks. Its bytes are those
// of libxml2's text writer with indentation, which wrote the export's files before: the same layout, and
// the same GBK encoder (iconv's), which writes a character GBK cannot hold as a character reference.
// Values are escaped in one pass; only values with bytes outside printable ASCII are converted.
#include <iconv.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TXmlOut {
public:
    // Writes the declaration. label names the file in messages.
    TXmlOut(int fd, const std::string &label);
    ~TXmlOut();
    TXmlOut(const TXmlOut &) = delete;
    TXmlOut &operator=(const TXmlOut &) = delete;

    // Names are valid XML names that GBK holds (TKvXmlNames).
    void Start(std::string_view name);
    // value: any bytes; made safe (KvXmlSafeText) and escaped.
    void Attribute(std::string_view name, std::string_view value);
    void End();
    // Ends the open elements and writes the rest. Every failed write raises EKvFileWrite with the label
    // and the system's error number; a cancelled or failed export leaves the file incomplete.
    void Finish();

    static constexpr size_t BlockSize = 1 << 20;

private:
    // Inline: a row's every piece comes here.
    void Put(std::string_view bytes)
    {
        if (FUsed + bytes.size() > BlockSize)
            return PutLong(bytes);
        if (!bytes.empty()) // a Null's view has no bytes at all
            std::memcpy(FBlock.get() + FUsed, bytes.data(), bytes.size());
        FUsed += bytes.size();
    }
    void PutLong(std::string_view bytes);
    void PutEncoded(std::string_view utf8);
    void PutEscaped(std::string_view ascii);
    void PutEscapedText(std::string_view value);
    void Indent(size_t depth);
    // Room for n more bytes in the block (n at most the block's size), writing the block out first when
    // it has not.
    char *Room(size_t n);
    void Flush();

    int FFd;
    std::string FLabel;
    iconv_t FGbk;
    std::unique_ptr<char[]> FBlock;
    size_t FUsed = 0;
    std::vector<std::string> FOpen; // the names of the open elements, outermost first
    bool FTagOpen = false; // the innermost start tag still takes attributes
    std::string FScratch;
};

// A value as XML 1.0 can hold it: a control character other than tab, LF and CR, a byte that is not
// UTF-8, and a well-formed character XML cannot hold (U+FFFE) become U+FFFD.
std::string KvXmlSafeText(std::string_view text);
