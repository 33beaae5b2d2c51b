/*
 * Builds the shared string table as texts arrive. Add counts each text and returns the index of an
 * equal short text still held in the fixed hash table; otherwise it gives a new index and appends
 * the header and characters to the current record. Full records go to the spool, the first as SST
 * and the rest as CONTINUE. Every FStride-th new entry is kept as a bucket for ExtSst. Finish
 * flushes the last record and patches the two counts; after that, Add throws.
 */
#include "xls/XlsSharedStrings.h"

#include "xls/BiffRecord.h"
#include "xls/XlsError.h"

#include <algorithm>

namespace {
// Bounds of the lookup that shares equal texts, and of the EXTSST index.
constexpr size_t KnownSlots = 4096;
constexpr size_t KnownTextUnits = 32;
constexpr size_t MaxBuckets = 128;
} // namespace

// The record data starts with two 32-bit counts at zero; Finish patches them at spool byte 4, just
// past the SST record's header.
TXlsSharedStrings::TXlsSharedStrings() : FKnown(KnownSlots)
{
    FRecord.reserve(biff::MaxRecordData);
    biff::U32(FRecord, 0); // total and unique counts, filled in by Finish
    biff::U32(FRecord, 0);
}

void TXlsSharedStrings::FlushRecord()
{
    std::string out;
    // Only the first flush writes an SST record; every later one writes a CONTINUE that carries on
    // its data.
    biff::Record(out, FFirstRecord ? biff::idSst : biff::idContinue, FRecord);
    FSpool.Write(out);
    FRecord.clear();
    FFirstRecord = false;
}

void TXlsSharedStrings::EnsureRoom(size_t bytes)
{
    if (FRecord.size() + bytes > biff::MaxRecordData)
        FlushRecord();
}

uint32_t TXlsSharedStrings::Add(std::u16string_view text)
{
    if (FFinished)
        throw EXlsError("shared strings already finished");
    ++FTotal;
    // A text of 40000 units whose unit 32766 is a high surrogate keeps 32766 units, so the pair is
    // dropped whole.
    if (text.size() > MaxTextUnits) {
        size_t n = MaxTextUnits;
        if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
            --n;
        text = text.substr(0, n);
    }
    Known *slot = nullptr;
    // Only texts of up to 32 units are looked up. A different text that hashes to the same slot
    // replaces it, so the earlier text gets a new index when it comes again, and the table may
    // hold it twice.
    if (text.size() <= KnownTextUnits) {
        slot = &FKnown[std::hash<std::u16string_view>{}(text) % KnownSlots];
        if (slot->Used && slot->Text == text)
            return slot->Index;
    }
    // FUnique counts entries written, not distinct texts.
    const uint32_t index = FUnique++;
    if (slot) {
        slot->Text.assign(text);
        slot->Index = index;
        slot->Used = true;
    }

    // A text with no unit above 0xFF is stored one byte per character.
    const bool wide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
    const size_t unit = wide ? 2 : 1;
    // The header (count and flags) and the first character stay in one record.
    EnsureRoom(3 + (text.empty() ? 0 : unit));
    // Buckets at indexes 0, 8, ..., 1016 make 128. At index 1024 the table keeps 0, 16, ..., 1008
    // (64 buckets), the stride becomes 16, and 1024 is added.
    if (index % FStride == 0) {
        if (FBuckets.size() == MaxBuckets) {
            // Keep every other bucket: the stride doubles, the index stays small.
            std::vector<Bucket> kept;
            for (size_t i = 0; i < FBuckets.size(); i += 2)
                kept.push_back(FBuckets[i]);
            FBuckets.swap(kept);
            FStride *= 2;
        }
        // The index is checked again because the stride may just have doubled.
        if (index % FStride == 0)
            FBuckets.push_back(
                {static_cast<uint32_t>(FSpool.Size() + 4 + FRecord.size()), static_cast<uint16_t>(4 + FRecord.size())});
    }
    biff::U16(FRecord, static_cast<unsigned>(text.size()));
    biff::U8(FRecord, wide ? 1 : 0);
    size_t done = 0;
    while (done < text.size()) {
        // n is the number of characters that fit in the room left in this record.
        size_t n = std::min((biff::MaxRecordData - FRecord.size()) / unit, text.size() - done);
        // a pair split over two records would not decode in either
        if (n > 0 && done + n < text.size() && text[done + n - 1] >= 0xD800 && text[done + n - 1] <= 0xDBFF)
            --n;
        // No room, or room only for a high surrogate, starts a CONTINUE record that begins with
        // the flags byte again.
        if (n == 0) {
            FlushRecord();
            biff::U8(FRecord, wide ? 1 : 0); // a continued text repeats its flags
            continue;
        }
        for (size_t i = done; i < done + n; ++i) {
            if (wide)
                biff::U16(FRecord, text[i]);
            else
                biff::U8(FRecord, text[i]);
        }
        done += n;
    }
    return index;
}

void TXlsSharedStrings::Finish()
{
    if (FFinished)
        return;
    FlushRecord();
    std::string counts;
    biff::U32(counts, FTotal);
    biff::U32(counts, FUnique);
    FSpool.Patch(4, counts);
    FFinished = true;
    FKnown.clear();
    FKnown.shrink_to_fit();
}

// Each bucket takes 8 bytes: the header's position in the stream, its offset inside its record,
// and a zero.
std::string TXlsSharedStrings::ExtSst(uint32_t sstOffset) const
{
    std::string data;
    biff::U16(data, FStride);
    for (const Bucket &b : FBuckets) {
        biff::U32(data, sstOffset + b.Pos);
        biff::U16(data, b.Offset);
        biff::U16(data, 0);
    }
    std::string out;
    biff::Record(out, biff::idExtSst, data);
    return out;
}
