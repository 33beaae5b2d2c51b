#include "sqlite/LiteBatch.h"
#include "sqlite/LiteOpenStatements.h"

#include "sqlite/LiteConnection.h"
#include "sqlite/LiteStatementEnd.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Reads over the empty statements (lone ';') from `from` while they end before limit; answers the piece
// that stopped it.
TLiteStatementEnd SkipEmpty(const std::string &text, size_t &from, size_t limit)
{
    TLiteStatementEnd e;
    while ((e = LiteStatementEnd(text, from)).Empty && e.Semicolon && e.End < limit)
        from = e.End;
    return e;
}

} // namespace

TLiteBatch::TLiteBatch(std::string text) : FText(std::move(text)) {}

TLiteBatch::~TLiteBatch() { Release(); }

void TLiteBatch::Release()
{
    if (!FStmt)
        return;
    Lite.finalize(FStmt);
    FStmt = nullptr;
}

TLiteBatch::TStep TLiteBatch::Next(TLiteConnection &connection)
{
    std::lock_guard guard(connection.Lock());
    Release();
    sqlite3 *handle = connection.SQLiteHandle();
    if (!handle)
        throw Exception(LiteMsg::NotConnected);
    const char *base = FText.data();
    const size_t n = FText.size();
    size_t pos = FEnd;
    while (pos < n) {
        // Without the key guard, the engine changes the key while it prepares the pragma: refused first,
        // where a statement is open or nothing may run.
        const std::string_view rest(base + pos, n - pos);
        if (UnguardedKeyChange(connection, rest) && (CheckOnly || HasOpenStatement(handle))) {
            FErrorCode = 0;
            FErrorMessage = CheckOnly ? LiteMsg::KeyChangeNotChecked : LiteMsg::KeyChangeWhileReading;
            FBegin = pos;
            const TLiteStatementEnd e = SkipEmpty(FText, FBegin, SIZE_MAX);
            FEnd = std::min(n, e.End);
            FSemicolon = e.Semicolon;
            return bsRefused;
        }
        const char *tail = nullptr;
        sqlite3_stmt *stmt = nullptr;
        // The length counts the text's closing NUL: given a length without one, the engine copies the whole
        // rest of the text for every statement, which makes a long batch quadratic.
        const int rc = Lite.prepare_v2(handle, base + pos, static_cast<int>(n - pos + 1), &stmt, &tail);
        const size_t after = tail && tail > base + pos ? static_cast<size_t>(tail - base) : n;
        if (rc != SQLITE_OK_CODE) {
            if (stmt)
                Lite.finalize(stmt);
            FErrorCode = rc;
            FErrorMessage = GetEngineErrorText(handle);
            // Empty statements before it are read over by the engine; the statement is the next piece.
            FBegin = pos;
            const TLiteStatementEnd e = SkipEmpty(FText, FBegin, SIZE_MAX);
            FEnd = std::min(n, std::max(e.End, after));
            FSemicolon = FEnd == e.End && e.Semicolon;
            return bsRefused;
        }
        if (!stmt) {
            // Blanks, comments or a lone ';'.
            pos = after;
            continue;
        }
        FStmt = stmt;
        FBegin = pos;
        FEnd = after;
        // The engine reads the ';' of an empty statement as a part of the next one; it belongs to none.
        const TLiteStatementEnd e = SkipEmpty(FText, FBegin, FEnd);
        // Only a last statement can end without its ';'; a ';' inside its trailing comment does not count.
        FSemicolon = FEnd < n || (FText[FEnd - 1] == ';' && (FBegin > pos || e.Semicolon));
        FErrorCode = 0;
        FErrorMessage.clear();
        return bsPrepared;
    }
    FBegin = FEnd = n;
    FSemicolon = false;
    return bsEnd;
}

bool TLiteBatch::HasResult() const { return FStmt && Lite.column_count(FStmt) > 0; }

void TLiteBatch::Execute(TLiteConnection &connection)
{
    std::lock_guard guard(connection.Lock());
    struct Releaser {
        TLiteBatch &Batch;
        ~Releaser() { Batch.Release(); }
    } releaser{*this};
    if (!FStmt)
        throw Exception(LiteMsg::CouldNotPrepare);
    const int rc = Lite.step(FStmt);
    if (rc != SQLITE_DONE_CODE && rc != SQLITE_ROW_CODE)
        connection.CheckResult(rc);
    connection.LastInsertId = Lite.last_insert_rowid(connection.SQLiteHandle());
}

void TLiteBatch::RaiseRefusal(TLiteConnection &connection)
{
    // Refused before the engine saw it.
    if (FErrorCode == 0)
        throw Exception(FErrorMessage);
    connection.RaiseEngineError(FErrorCode, connection.Component);
}

bool TLiteBatch::RunQuietly(TLiteConnection &connection, const std::string &sql, std::string &msg)
{
    std::lock_guard guard(connection.Lock());
    sqlite3 *handle = connection.SQLiteHandle();
    if (!handle) {
        msg = LiteMsg::NoDatabase;
        return false;
    }
    TLiteBatch batch(sql);
    while (true) {
        const TStep step = batch.Next(connection);
        if (step == bsEnd)
            return true;
        if (step == bsRefused) {
            msg = batch.ErrorMessage();
            return false;
        }
        int rc;
        while ((rc = Lite.step(batch.FStmt)) == SQLITE_ROW_CODE) {}
        if (rc != SQLITE_DONE_CODE) {
            msg = GetEngineErrorText(handle);
            return false;
        }
    }
}

namespace {
using TProgressEntry = void (*)(sqlite3 *, int, int (*)(void *), void *);

TProgressEntry ProgressEntry() { return EngineEntryPoint<TProgressEntry>("sqlite3_progress_handler"); }

// Steps of the engine's virtual machine between two ticks: a few microseconds of work.
constexpr int TickInstructions = 1000;

thread_local int g_ticking = 0;

// The ticks wanted on each handle. The engine keeps one progress handler per handle, so one handler
// calls the ticks of the thread whose statement is running: a run and a read on other threads of the
// same connection each keep theirs. Installing waits for the handle's own mutex, so it happens outside
// the lock that the handler takes.
std::mutex g_installing;
std::mutex g_ticksLock;
std::map<sqlite3 *, std::vector<TLiteProgress *>> g_ticks;
} // namespace

TLiteProgress::TLiteProgress(sqlite3 *handle, TTick tick, void *context)
    : FHandle(handle), FTick(tick), FContext(context), FThread(std::this_thread::get_id())
{
    TProgressEntry entry = FHandle ? ProgressEntry() : nullptr;
    if (!entry)
        return;
    std::lock_guard installing(g_installing);
    bool first = false;
    {
        std::lock_guard guard(g_ticksLock);
        std::vector<TLiteProgress *> &ticks = g_ticks[FHandle];
        first = ticks.empty();
        ticks.push_back(this);
    }
    if (first)
        entry(FHandle, TickInstructions, &TLiteProgress::Callback, FHandle);
}

TLiteProgress::~TLiteProgress()
{
    TProgressEntry entry = FHandle ? ProgressEntry() : nullptr;
    if (!entry)
        return;
    std::lock_guard installing(g_installing);
    bool last = false;
    {
        std::lock_guard guard(g_ticksLock);
        std::vector<TLiteProgress *> &ticks = g_ticks[FHandle];
        std::erase(ticks, this);
        last = ticks.empty();
        if (last)
            g_ticks.erase(FHandle);
    }
    if (last)
        entry(FHandle, 0, nullptr, nullptr);
}

bool TLiteProgress::InTick() { return g_ticking > 0; }

int TLiteProgress::Callback(void *handle)
{
    // Only this thread's ticks: they belong to scopes around the statement running here, so they live.
    std::vector<TLiteProgress *> mine;
    {
        std::lock_guard guard(g_ticksLock);
        const auto it = g_ticks.find(static_cast<sqlite3 *>(handle));
        if (it != g_ticks.end())
            for (TLiteProgress *p : it->second)
                if (p->FThread == std::this_thread::get_id())
                    mine.push_back(p);
    }
    ++g_ticking;
    struct Leave {
        ~Leave() { --g_ticking; }
    } leave;
    bool stop = false;
    for (TLiteProgress *p : mine) {
        try {
            stop = p->FTick(p->FContext) || stop;
        } catch (...) {
            // Nothing may unwind through the engine.
        }
    }
    return stop ? 1 : 0;
}
