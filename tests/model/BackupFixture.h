#pragma once
// Readers for backup files and databases that do not go through the model: python's zlib, the sqlite3
// shell, and python driving the project's engine library for encrypted files (the shell has no keys).
#include "ModelFixture.h"
#include "model/AtomicFile.h"

#include <filesystem>
#include <string>

namespace backuptest {

using testsupport::RunCommand;
using testsupport::ShellQuote;

inline std::string Bytes(const std::string &file)
{
    std::string bytes, error;
    EXPECT_TRUE(ReadWholeFile(file, bytes, error)) << file << ": " << error;
    return bytes;
}

inline void WriteBytes(const std::string &file, const std::string &bytes)
{
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(file, bytes, error)) << error;
}

// Runs a python script with arguments; its output, and a failure when it does not exit with 0.
inline std::string Python(const std::string &script, std::initializer_list<std::string> args)
{
    std::string command = "python3 -c " + ShellQuote(script);
    for (const std::string &a : args)
        command += " " + ShellQuote(a);
    int status = -1;
    const std::string out = RunCommand(command + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// The whole inflated content of a backup, by python's zlib.
inline std::string Inflated(const std::string &backFile, const std::string &scratch)
{
    Python("import sys, zlib; open(sys.argv[2], 'wb').write(zlib.decompress(open(sys.argv[1], 'rb').read()))",
           {backFile, scratch});
    return Bytes(scratch);
}

// The database a backup holds, inflated by python into file.
inline void InflateDatabase(const std::string &backFile, const std::string &file)
{
    Python("import sys, zlib; d = zlib.decompress(open(sys.argv[1], 'rb').read());"
           "assert d[:24].lower() == b'velqorsqlitedbbackupfile'; open(sys.argv[2], 'wb').write(d[24:])",
           {backFile, file});
}

// A zlib stream of head followed by the bytes of file (none when file is empty), made by python.
inline void PythonBackup(const std::string &head, const std::string &file, const std::string &backFile)
{
    Python("import sys, zlib; open(sys.argv[2], 'wb').write(zlib.compress(b'" + head +
               "' + (open(sys.argv[1], 'rb').read() if sys.argv[1] else b'')))",
           {file, backFile});
}

inline bool PlainHeader(const std::string &file)
{
    return Bytes(file).rfind(std::string("SQLite format 3\0", 16), 0) == 0;
}

// Temporary files of the program in folder: side files and the hidden files of exports.
inline int TempFiles(const std::string &folder)
{
    int n = 0;
    for (const auto &e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        n += name.find(".orvtmp-") != std::string::npos || (name[0] == '.' && name.find(".tmp-") != std::string::npos);
    }
    return n;
}

// The first value sql answers on an encrypted file, read by python through the project's engine with
// the key; the engine's error text when it cannot.
inline std::string KeyedAnswer(const std::string &file, const std::string &key, const std::string &sql)
{
    return Python(R"(import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
lib.sqlite3_errmsg.restype = ctypes.c_char_p
lib.sqlite3_column_text.restype = ctypes.c_char_p
db, st = ctypes.c_void_p(), ctypes.c_void_p()
lib.sqlite3_open(sys.argv[2].encode(), ctypes.byref(db))
k = sys.argv[3].encode()
if k: lib.sqlite3_key(db, k, len(k))
if lib.sqlite3_prepare_v2(db, sys.argv[4].encode(), -1, ctypes.byref(st), None) != 0 or lib.sqlite3_step(st) != 100:
    print(lib.sqlite3_errmsg(db).decode())
else:
    print(lib.sqlite3_column_text(st, 0).decode())
lib.sqlite3_finalize(st)
lib.sqlite3_close(db)
)",
                  {testsupport::ProjectEngine(), file, key, sql});
}

} // namespace backuptest
