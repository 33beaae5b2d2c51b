/*
 * Collects bytes in an unnamed temporary stdio file with a 64 KiB buffer. FSize counts what Write
 * appended. Patch and CopyTo seek away and then return to the end, so later Writes keep appending.
 * Each stdio failure throws EXlsError carrying errno.
 */
#include "xls/XlsSpool.h"

#include "xls/XlsError.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {
[[noreturn]] void Fail(const char *what) { throw EXlsError(std::string(what) + ": " + std::strerror(errno), errno); }
} // namespace

TXlsSpool::TXlsSpool() : FFile(std::tmpfile())
{
    if (!FFile)
        Fail("cannot create a temporary file");
    std::setvbuf(FFile, nullptr, _IOFBF, 1 << 16);
}

TXlsSpool::~TXlsSpool() { std::fclose(FFile); }

void TXlsSpool::Write(const char *data, size_t size)
{
    if (size && std::fwrite(data, 1, size, FFile) != size)
        Fail("cannot write a temporary file");
    // FSize only grows here; Patch overwrites without changing it.
    FSize += size;
}

void TXlsSpool::Patch(uint64_t offset, const std::string &bytes)
{
    if (std::fseek(FFile, static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fwrite(bytes.data(), 1, bytes.size(), FFile) != bytes.size() || std::fseek(FFile, 0, SEEK_END) != 0)
        Fail("cannot write a temporary file");
}

bool TXlsSpool::CopyTo(const std::function<bool(const char *, size_t)> &sink)
{
    // The flush makes buffered writes readable before reading from the start.
    if (std::fflush(FFile) != 0 || std::fseek(FFile, 0, SEEK_SET) != 0)
        Fail("cannot read a temporary file");
    std::vector<char> buf(1 << 16);
    uint64_t left = FSize;
    bool go = true;
    while (left > 0 && go) {
        const size_t want = left < buf.size() ? static_cast<size_t>(left) : buf.size();
        if (std::fread(buf.data(), 1, want, FFile) != want)
            Fail("cannot read a temporary file");
        left -= want;
        // When sink returns false, copying stops after this chunk and the rest is not read.
        go = sink(buf.data(), want);
    }
    if (std::fseek(FFile, 0, SEEK_END) != 0)
        Fail("cannot read a temporary file");
    return go;
}

void TXlsSpool::Clear()
{
    // The stdio buffer is flushed before the descriptor is truncated, so pending bytes cannot land
    // after the truncation.
    if (std::fflush(FFile) != 0 || ::ftruncate(::fileno(FFile), 0) != 0 || std::fseek(FFile, 0, SEEK_SET) != 0)
        Fail("cannot write a temporary file");
    FSize = 0;
}
