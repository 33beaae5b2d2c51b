#pragma once
// The OLE2 compound file around the workbook: one stream "Workbook", written through libgsf.
#include <string>

struct _GsfOutput;
struct _GsfOutfile;

class TXlsOleFile {
public:
    // Creates (or truncates) path. Raises EXlsError when it cannot.
    explicit TXlsOleFile(const std::string &path);
    ~TXlsOleFile();
    TXlsOleFile(const TXlsOleFile &) = delete;
    TXlsOleFile &operator=(const TXlsOleFile &) = delete;

    void Write(const char *data, size_t size);
    // Finishes the container; raises when the file cannot be completed.
    void Close();
    // Stops without finishing: the file is left incomplete for the caller to remove.
    void Abandon();

private:
    void Release();
    std::string FPath;
    _GsfOutput *FSink = nullptr;
    _GsfOutfile *FOle = nullptr;
    _GsfOutput *FStream = nullptr;
};
