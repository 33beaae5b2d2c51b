#pragma once
// The workbook's shared string table (SST), written as it grows into a spool: one SST record and as many
// CONTINUE records as the texts need, plus the EXTSST index. A short text met again while it is still in
// a small fixed cache shares the entry it had (headers, placeholders, repeated values); memory stays
// the same whatever the number of cells.
#include "xls/XlsSpool.h"

#include <cstdint>
#include <string>
#include <vector>

class TXlsSharedStrings {
public:
    // Longest text a cell takes (Excel's limit); longer texts are cut there, never inside a pair.
    static constexpr size_t MaxTextUnits = 32767;

    TXlsSharedStrings();
    // The table index of text.
    uint32_t Add(std::u16string_view text);
    // Ends the table: the spool then holds the SST and CONTINUE records.
    void Finish();
    TXlsSpool &Spool() { return FSpool; }
    // The EXTSST record, for an SST that starts at byte sstOffset of the workbook stream.
    std::string ExtSst(uint32_t sstOffset) const;
    uint32_t UniqueCount() const { return FUnique; }
    uint32_t TotalCount() const { return FTotal; }

private:
    void FlushRecord();
    void EnsureRoom(size_t bytes);

    struct Bucket {
        uint32_t Pos; // of the text's header, from the spool's start
        uint16_t Offset; // of the text's header, from its record's start
    };

    TXlsSpool FSpool;
    std::string FRecord;
    bool FFirstRecord = true;
    bool FFinished = false;
    uint32_t FUnique = 0;
    uint32_t FTotal = 0;
    uint32_t FStride = 8;
    std::vector<Bucket> FBuckets;
    struct Known {
        std::u16string Text;
        uint32_t Index = 0;
        bool Used = false;
    };
    std::vector<Known> FKnown;
};
