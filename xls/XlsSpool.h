#pragma once
// An anonymous temporary file that collects one part of the workbook stream while it is being made, so
// that memory stays flat however many rows pass. Removed by the system when closed.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class TXlsSpool {
public:
    TXlsSpool();
    ~TXlsSpool();
    TXlsSpool(const TXlsSpool &) = delete;
    TXlsSpool &operator=(const TXlsSpool &) = delete;

    void Write(const std::string &bytes) { Write(bytes.data(), bytes.size()); }
    void Write(const char *data, size_t size);
    // Overwrites bytes already written, at offset from the start.
    void Patch(uint64_t offset, const std::string &bytes);
    uint64_t Size() const { return FSize; }
    // Hands the content to sink in chunks; sink returns false to stop (then CopyTo returns false).
    bool CopyTo(const std::function<bool(const char *, size_t)> &sink);
    // Empties the spool for reuse.
    void Clear();

private:
    std::FILE *FFile;
    uint64_t FSize = 0;
};
