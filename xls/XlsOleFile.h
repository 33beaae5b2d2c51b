#pragma once
// The OLE2 compound file around the workbook: one stream "Workbook", written through libgsf.
#include <string>

struct _GsfOutput;
struct _GsfOutfile;

class TXlsOleFile {
public:
    // Writes into the open file fd (from its current start; the caller keeps fd); label names it in
    // messages. Raises EXlsError when it cannot.
    TXlsOleFile(int fd, const std::string &label);
    ~TXlsOleFile();
    TXlsOleFile(const TXlsOleFile &) = delete;
    TXlsOleFile &operator=(const TXlsOleFile &) = delete;

    void Write(const char *data, size_t size);
    // Finishes the container; raises when the file cannot be completed.
    void Close();
    // Stops without finishing: the file is left incomplete for the caller to remove.
    void Abandon();

    // What the sink's file reports of its own writes and seeks.
    struct TSinkState {
        int Fd = -1;
        int Errno = 0;
    };

private:
    void Release();
    int SinkErrno() const;
    std::string FPath;
    TSinkState FState;
    _GsfOutput *FSink = nullptr;
    _GsfOutfile *FOle = nullptr;
    _GsfOutput *FStream = nullptr;
};
