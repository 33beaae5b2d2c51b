#pragma once
// Readers for backup files and databases that do not go through the model: python's zlib, the sqlite3
// shell, and python driving the project's engine library for encrypted files (the shell has no keys).
#include "ModelFixture.h"
#include "model/AtomicFile.h"
#include "model/KvTempFile.h"

#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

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
        n += KvIsTempFileName(name) || name.find(".orvandel-tmp-") != std::string::npos;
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

// "ok" (or the engine's findings) and what values answers, after a blank, read as KeyedAnswer reads.
inline std::string IntegrityAnd(const std::string &file, const std::string &key,
                                const std::string &values = "(select count(*) from t)")
{
    return KeyedAnswer(file, key,
                       "select (select group_concat(integrity_check) from pragma_integrity_check) || ' ' || " + values);
}

// A started child process: its pid, the read end of its standard output and, when asked for, the write
// end of its standard input (closing it ends the child's input).
struct TChild {
    pid_t Pid = -1;
    FILE *Out = nullptr;
    int In = -1;
};

// Starts argv[0] (looked up on PATH) with its standard output, and its standard input when withInput,
// on pipes.
inline TChild Start(std::vector<std::string> argv, bool withInput = false)
{
    int out[2], in[2] = {-1, -1};
    EXPECT_EQ(::pipe(out), 0);
    if (withInput) {
        EXPECT_EQ(::pipe(in), 0);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (withInput) {
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
    }
    std::vector<char *> args;
    for (std::string &a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    TChild child;
    EXPECT_EQ(posix_spawnp(&child.Pid, args[0], &actions, nullptr, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (withInput)
        ::close(in[0]);
    child.Out = ::fdopen(out[0], "r");
    child.In = in[1];
    return child;
}

// Waits for the child's next line to be line; false when it said something else or ended first.
inline bool WaitForLine(TChild &child, const std::string &line)
{
    char said[64] = {};
    return std::fgets(said, sizeof said, child.Out) && said == line;
}

// Closes the child's input, reaps it; true when it exited by itself with 0.
inline bool Reap(TChild &child)
{
    if (child.In >= 0)
        ::close(child.In);
    int status = 0;
    ::waitpid(child.Pid, &status, 0);
    std::fclose(child.Out);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Another program on a keyed database (python through the project's engine, with key) until its input
// ends: hold "read" keeps a read transaction open, "exclusive" the whole file. Returns once it holds it.
inline TChild StartKeyedHolder(const std::string &file, const std::string &key, const std::string &hold)
{
    static const char *const Holder = R"py(import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
db = ctypes.c_void_p()
lib.sqlite3_open(sys.argv[2].encode(), ctypes.byref(db))
lib.sqlite3_key(db, sys.argv[3].encode(), len(sys.argv[3]))
begin = b'begin exclusive' if sys.argv[4] == 'exclusive' else b'begin; select count(*) from sqlite_master;'
assert lib.sqlite3_exec(db, begin, None, None, None) == 0
print('ready', flush=True)
sys.stdin.read()
lib.sqlite3_exec(db, b'rollback', None, None, None)
lib.sqlite3_close(db)
)py";
    TChild child = Start({"python3", "-c", Holder, testsupport::ProjectEngine(), file, key, hold}, true);
    EXPECT_TRUE(WaitForLine(child, "ready\n"));
    return child;
}

} // namespace backuptest
