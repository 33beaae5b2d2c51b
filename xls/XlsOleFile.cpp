#include "xls/XlsOleFile.h"

#include "xls/XlsError.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::string GsfErrorText(GsfOutput *out, const std::string &fallback)
{
    const GError *e = out ? gsf_output_error(out) : nullptr;
    return e && e->message ? e->message : fallback;
}

// The stdio output reports the system's error number as its error code: first's, else then's.
int GsfErrno(GsfOutput *first, GsfOutput *then)
{
    for (GsfOutput *out : {first, then})
        if (const GError *e = out ? gsf_output_error(out) : nullptr; e && e->code)
            return e->code;
    return 0;
}

} // namespace

TXlsOleFile::TXlsOleFile(const std::string &path) : FPath(path)
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw EXlsError(path + ": " + std::strerror(errno), errno);
    FSink = gsf_output_stdio_new_FILE(path.c_str(), f, FALSE);
    if (!FSink) {
        std::fclose(f);
        throw EXlsError(path + ": cannot write");
    }
    FOle = gsf_outfile_msole_new(FSink);
    FStream = FOle ? gsf_outfile_new_child(FOle, "Workbook", FALSE) : nullptr;
    if (!FStream) {
        Release();
        throw EXlsError(path + ": cannot make the compound file");
    }
}

TXlsOleFile::~TXlsOleFile() { Release(); }

void TXlsOleFile::Write(const char *data, size_t size)
{
    if (!FStream)
        throw EXlsError(FPath + ": closed");
    if (!gsf_output_write(FStream, size, reinterpret_cast<const guint8 *>(data)))
        throw EXlsError(FPath + ": " + GsfErrorText(FStream, "cannot write"), GsfErrno(FSink, FStream));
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
    const int err = GsfErrno(FSink, GSF_OUTPUT(FOle));
    Release();
    if (!ok)
        throw EXlsError(FPath + ": " + why, err);
}

void TXlsOleFile::Abandon() { Release(); }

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
