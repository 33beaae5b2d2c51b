#pragma once
// Shared helpers for the tests: temporary folders, the engine files, and the sqlite3 shell as an
// independent reader.
#include "base/Exception.h"

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace testsupport {

// The project's own engine, with keys, in the program folder.
inline std::string ProjectEngine() { return std::string(ORV_PROGRAM_DIR) + "/libsqlite3.so"; }

// Debian's engine: everything but the key functions.
inline std::string SystemEngine()
{
    for (const char *p : {"/usr/lib/x86_64-linux-gnu/libsqlite3.so.0", "/usr/lib/aarch64-linux-gnu/libsqlite3.so.0",
                          "/usr/lib/libsqlite3.so.0"})
        if (std::filesystem::exists(p))
            return p;
    return "libsqlite3.so.0";
}

// A fresh folder under the system's temporary folder, removed when the object goes.
class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvtest-XXXXXX").string();
        char *made = ::mkdtemp(tmpl.data());
        FPath = made ? made : tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(FPath, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &Path() const { return FPath; }
    std::string File(const std::string &name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

// The process's working folder is folder while the object lives.
class TWorkingFolder {
public:
    explicit TWorkingFolder(const std::string &folder) : FSaved(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~TWorkingFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(FSaved, ec);
    }
    TWorkingFolder(const TWorkingFolder &) = delete;
    TWorkingFolder &operator=(const TWorkingFolder &) = delete;

private:
    std::filesystem::path FSaved;
};

// Runs a shell command and returns its standard output; exit status in *status when asked.
inline std::string RunCommand(const std::string &command, int *status = nullptr)
{
    std::string out;
    FILE *p = ::popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int rc = ::pclose(p);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

inline std::string ShellQuote(const std::string &s)
{
    std::string r = "'";
    for (char c : s)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// The sqlite3 shell's answer to sql on a database file (list mode, '|' between columns).
inline std::string Sqlite3Shell(const std::string &dbFile, const std::string &sql, int *status = nullptr)
{
    return RunCommand("sqlite3 -batch " + ShellQuote(dbFile) + " " + ShellQuote(sql) + " 2>&1", status);
}

// The message of the plain exception f raises, or "<no exception>".
inline std::string MessageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.Message();
    }
    return "<no exception>";
}

} // namespace testsupport
