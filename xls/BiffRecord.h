#pragma once
// BIFF8 records: little-endian field builders and the record frame (id, length, data).
#include <cstdint>
#include <string>

namespace biff {

// Most data one record may carry; longer contents continue in CONTINUE records.
inline constexpr size_t MaxRecordData = 8224;

inline void U8(std::string &out, unsigned v) { out += static_cast<char>(v & 0xFF); }
inline void U16(std::string &out, unsigned v)
{
    U8(out, v);
    U8(out, v >> 8);
}
inline void U32(std::string &out, uint32_t v)
{
    U16(out, v & 0xFFFF);
    U16(out, v >> 16);
}
inline void PutU16(std::string &out, size_t at, unsigned v)
{
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void PutU32(std::string &out, size_t at, uint32_t v)
{
    PutU16(out, at, v & 0xFFFF);
    PutU16(out, at + 2, v >> 16);
}

// Appends one record; data must fit one record.
void Record(std::string &out, uint16_t id, const std::string &data);

// A short name as the globals store it (sheet and font names): 8-bit count, flags, UTF-16 units.
std::string ShortString(const std::u16string &text);

// Record ids.
enum : uint16_t {
    idBof = 0x0809,
    idEof = 0x000A,
    idCodePage = 0x0042,
    idWindow1 = 0x003D,
    idDateMode = 0x0022,
    idPrecision = 0x000E,
    idFont = 0x0031,
    idXf = 0x00E0,
    idStyle = 0x0293,
    idBoundSheet = 0x0085,
    idSst = 0x00FC,
    idExtSst = 0x00FF,
    idContinue = 0x003C,
    idDefaultRowHeight = 0x0225,
    idWsBool = 0x0081,
    idDefColWidth = 0x0055,
    idColInfo = 0x007D,
    idDimensions = 0x0200,
    idRow = 0x0208,
    idLabelSst = 0x00FD,
    idWindow2 = 0x023E,
    idMergedCells = 0x00E5,
};

} // namespace biff
