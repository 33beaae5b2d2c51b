/*
 * Writes BIFF8 record frames and short strings into a byte buffer.
 */
#include "xls/BiffRecord.h"

#include "xls/XlsError.h"

namespace biff {

void Record(std::string &out, uint16_t id, const std::string &data)
{
    if (data.size() > MaxRecordData)
        throw EXlsError("BIFF record too long");
    U16(out, id);
    U16(out, static_cast<unsigned>(data.size()));
    out += data;
}

std::string ShortString(const std::u16string &text)
{
    std::string r;
    // Longer text is cut: 300 units keep the first 255.
    const size_t n = std::min<size_t>(text.size(), 255);
    U8(r, static_cast<unsigned>(n));
    U8(r, 1); // UTF-16 units follow
    for (size_t i = 0; i < n; ++i)
        U16(r, text[i]);
    return r;
}

} // namespace biff
