#include "xls/XlsOleFile.h"

#include "xls/XlsError.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::string GsfErrorText(GsfOutput *out, const std::string &fallback)
{
    const GError *e = out ? gsf_output_error(out) : nullptr;
    return e && e->message ? e->message : fallback;
}

// The stream under the sink writes to the caller's descriptor and keeps the system's error number of a
// failed write or seek, which the layers above it turn into text.
ssize_t SinkWrite(void *cookie, const char *data, size_t size)
{
    auto *state = static_cast<TXlsOleFile::TSinkState *>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(state->Fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            state->Errno = errno;
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int SinkSeek(void *cookie, off64_t *offset, int whence)
{
    auto *state = static_cast<TXlsOleFile::TSinkState *>(cookie);
    const off64_t at = ::lseek64(state->Fd, *offset, whence);
    if (at < 0) {
        state->Errno = errno;
        return -1;
    }
    *offset = at;
    return 0;
}

} // namespace

TXlsOleFile::TXlsOleFile(int fd, const std::string &label) : FPath(label)
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
    FState.Fd = fd;
    cookie_io_functions_t io {};
    io.write = SinkWrite;
    io.seek = SinkSeek;
    std::FILE *f = ::fopencookie(&FState, "wb", io);
    if (!f)
        throw EXlsError(label + ": " + std::strerror(errno), errno);
    FSink = gsf_output_stdio_new_FILE(label.c_str(), f, FALSE);
    if (!FSink) {
        std::fclose(f);
        throw EXlsError(label + ": cannot write");
    }
    FOle = gsf_outfile_msole_new(FSink);
    FStream = FOle ? gsf_outfile_new_child(FOle, "Workbook", FALSE) : nullptr;
    if (!FStream) {
        Release();
        throw EXlsError(label + ": cannot make the compound file");
    }
}

TXlsOleFile::~TXlsOleFile() { Release(); }

void TXlsOleFile::Write(const char *data, size_t size)
{
    if (!FStream)
        throw EXlsError(FPath + ": closed");
    if (!gsf_output_write(FStream, size, reinterpret_cast<const guint8 *>(data)))
        throw EXlsError(FPath + ": " + GsfErrorText(FStream, "cannot write"), SinkErrno());
}

void TXlsOleFile::Close()
{
    if (!FStream)
        return;
    // Closing the container also closes the file under it.
    bool ok = gsf_output_close(FStream);
    ok = gsf_output_close(GSF_OUTPUT(FOle)) && ok;
    if (!gsf_output_is_closed(FSink))
        ok = gsf_output_close(FSink) && ok;
    const std::string why = GsfErrorText(FSink, GsfErrorText(GSF_OUTPUT(FOle), "cannot write"));
    const int err = SinkErrno();
    Release();
    if (!ok)
        throw EXlsError(FPath + ": " + why, err);
}

void TXlsOleFile::Abandon() { Release(); }

int TXlsOleFile::SinkErrno() const
{
    // A failed write may show in the layers above only later: the stream's own error number is the reason.
    if (FState.Errno)
        return FState.Errno;
    if (const GError *e = FSink ? gsf_output_error(FSink) : nullptr; e && e->code)
        return e->code;
    return 0;
}

void TXlsOleFile::Release()
{
    // Unreferencing an open output closes it; the caller removes what an abandoned file holds.
    if (FStream)
        g_object_unref(FStream);
    if (FOle)
        g_object_unref(FOle);
    if (FSink)
        g_object_unref(FSink);
    FStream = nullptr;
    FOle = nullptr;
    FSink = nullptr;
}
