#include "xls/XlsOleFile.h"

#include "xls/XlsError.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <dlfcn.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>

namespace {

// libgsf and the GLib object libraries under it are loaded when the first workbook is written, not when
// the program starts: most runs never write one.
struct TGsfCalls {
    decltype(&::gsf_init) init = nullptr;
    decltype(&::gsf_output_stdio_new_FILE) output_stdio_new_FILE = nullptr;
    decltype(&::gsf_outfile_msole_new) outfile_msole_new = nullptr;
    decltype(&::gsf_outfile_new_child) outfile_new_child = nullptr;
    decltype(&::gsf_output_write) output_write = nullptr;
    decltype(&::gsf_output_close) output_close = nullptr;
    decltype(&::gsf_output_is_closed) output_is_closed = nullptr;
    decltype(&::gsf_output_error) output_error = nullptr;
    decltype(&::g_object_unref) object_unref = nullptr;
    std::string Failure;
};

template <class F> void Bind(void *library, const char *name, F &to, std::string &failure)
{
    to = reinterpret_cast<F>(dlsym(library, name));
    if (!to && failure.empty())
        failure = std::string("libgsf has no ") + name;
}

const TGsfCalls &Gsf()
{
    static const TGsfCalls calls = [] {
        TGsfCalls c;
        void *library = dlopen(ORV_GSF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char *why = dlerror();
            c.Failure = why ? why : "cannot load " ORV_GSF_LIBRARY;
            return c;
        }
        Bind(library, "gsf_init", c.init, c.Failure);
        Bind(library, "gsf_output_stdio_new_FILE", c.output_stdio_new_FILE, c.Failure);
        Bind(library, "gsf_outfile_msole_new", c.outfile_msole_new, c.Failure);
        Bind(library, "gsf_outfile_new_child", c.outfile_new_child, c.Failure);
        Bind(library, "gsf_output_write", c.output_write, c.Failure);
        Bind(library, "gsf_output_close", c.output_close, c.Failure);
        Bind(library, "gsf_output_is_closed", c.output_is_closed, c.Failure);
        Bind(library, "gsf_output_error", c.output_error, c.Failure);
        // From the object library libgsf itself is linked with.
        Bind(library, "g_object_unref", c.object_unref, c.Failure);
        if (c.Failure.empty())
            c.init();
        return c;
    }();
    return calls;
}

// A container is an output: the cast GLib's own macro makes without its type check.
GsfOutput *AsOutput(GsfOutfile *file) { return reinterpret_cast<GsfOutput *>(file); }

std::string GsfErrorText(GsfOutput *out, const std::string &fallback)
{
    const GError *e = out ? Gsf().output_error(out) : nullptr;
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
    const TGsfCalls &gsf = Gsf();
    if (!gsf.Failure.empty())
        throw EXlsError(label + ": " + gsf.Failure);
    FState.Fd = fd;
    cookie_io_functions_t io{};
    io.write = SinkWrite;
    io.seek = SinkSeek;
    std::FILE *f = ::fopencookie(&FState, "wb", io);
    if (!f)
        throw EXlsError(label + ": " + std::strerror(errno), errno);
    FSink = gsf.output_stdio_new_FILE(label.c_str(), f, FALSE);
    if (!FSink) {
        std::fclose(f);
        throw EXlsError(label + ": cannot write");
    }
    FOle = gsf.outfile_msole_new(FSink);
    FStream = FOle ? gsf.outfile_new_child(FOle, "Workbook", FALSE) : nullptr;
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
    if (!Gsf().output_write(FStream, size, reinterpret_cast<const guint8 *>(data)))
        throw EXlsError(FPath + ": " + GsfErrorText(FStream, "cannot write"), SinkErrno());
}

void TXlsOleFile::Close()
{
    if (!FStream)
        return;
    // Closing the container also closes the file under it.
    const TGsfCalls &gsf = Gsf();
    bool ok = gsf.output_close(FStream);
    ok = gsf.output_close(AsOutput(FOle)) && ok;
    if (!gsf.output_is_closed(FSink))
        ok = gsf.output_close(FSink) && ok;
    const std::string why = GsfErrorText(FSink, GsfErrorText(AsOutput(FOle), "cannot write"));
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
    if (const GError *e = FSink ? Gsf().output_error(FSink) : nullptr; e && e->code)
        return e->code;
    return 0;
}

void TXlsOleFile::Release()
{
    // Unreferencing an open output closes it; the caller removes what an abandoned file holds.
    if (FStream)
        Gsf().object_unref(FStream);
    if (FOle)
        Gsf().object_unref(FOle);
    if (FSink)
        Gsf().object_unref(FSink);
    FStream = nullptr;
    FOle = nullptr;
    FSink = nullptr;
}
