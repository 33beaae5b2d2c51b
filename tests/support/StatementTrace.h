/*
 * Records the statement texts of engine connections by registering an auto extension with the
 * loaded engine library. The engine calls Attach on each connection opened afterwards. Attach
 * installs a statement trace whose callback appends the text to the instance in the static Current
 * pointer, so only the latest instance records. Count, StartingWith and Statements read that list
 * in the order the statements ran.
 */
#pragma once
// Records the statements the engine runs on every connection opened while it lives.
#include "sqlite/LiteCall.h"

#include <algorithm>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace testsupport {

class StatementTrace {
public:
    StatementTrace()
    {
        LoadEngineLibrary();
        Current = this;
        auto autoExtension =
            reinterpret_cast<int (*)(void (*)())>(::dlsym(EngineLibraryHandle(), "sqlite3_auto_extension"));
        autoExtension(reinterpret_cast<void (*)()>(&StatementTrace::Attach));
    }
    ~StatementTrace()
    {
        auto reset = reinterpret_cast<void (*)()>(::dlsym(EngineLibraryHandle(), "sqlite3_reset_auto_extension"));
        // sqlite3_reset_auto_extension drops every auto extension registered in the process, not
        // only Attach. Connections already traced keep their callback, which then finds Current
        // null and records nothing.
        reset();
        Current = nullptr;
    }
    StatementTrace(const StatementTrace &) = delete;
    StatementTrace &operator=(const StatementTrace &) = delete;

    int Count(const std::string &sql) const { return static_cast<int>(std::count(Seen.begin(), Seen.end(), sql)); }
    // The statements seen, in order, that begin with prefix (letter case counts).
    std::vector<std::string> StartingWith(const std::string &prefix) const
    {
        std::vector<std::string> r;
        for (const std::string &s : Seen)
            if (s.rfind(prefix, 0) == 0)
                r.push_back(s);
        return r;
    }
    const std::vector<std::string> &Statements() const { return Seen; }

private:
    static int Attach(::sqlite3 *db, char **, const void *)
    {
        using TraceV2 = int (*)(::sqlite3 *, unsigned, int (*)(unsigned, void *, void *, void *), void *);
        auto trace = reinterpret_cast<TraceV2>(::dlsym(EngineLibraryHandle(), "sqlite3_trace_v2"));
        trace(db, 1 /* statements */, &StatementTrace::OnStatement, nullptr);
        return 0;
    }
    static int OnStatement(unsigned, void *, void *, void *text)
    {
        if (Current)
            Current->Seen.emplace_back(static_cast<const char *>(text));
        return 0;
    }
    static inline StatementTrace *Current = nullptr;
    std::vector<std::string> Seen;
};

} // namespace testsupport
