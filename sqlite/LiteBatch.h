#pragma once
// An SQL text run statement by statement as the engine reads it: each statement is prepared where the
// last one ended and the next one begins at the tail the engine returns, so quoting, comments and trigger
// bodies are the engine's business. A statement the engine refuses ends where the engine's completeness
// rule ends it (LiteStatementEnd), since the engine gives no tail for it.
#include "sqlite/LiteCall.h"

#include <string>
#include <string_view>
#include <thread>

class TLiteConnection;

class TLiteBatch {
public:
    enum TStep { bsEnd, bsPrepared, bsRefused };

    explicit TLiteBatch(std::string text);
    // Statements are prepared to be checked, never run: a key change, which the engine makes while it
    // prepares, is then refused unprepared.
    bool CheckOnly = false;
    ~TLiteBatch();
    TLiteBatch(const TLiteBatch &) = delete;
    TLiteBatch &operator=(const TLiteBatch &) = delete;

    // Prepares the next statement on the connection; nothing runs yet. bsEnd once only blanks and
    // comments are left; bsRefused, with the engine's code and message, when the engine refuses it (code 0
    // and the layer's message for a key change refused before the engine saw it).
    TStep Next(TLiteConnection &connection);
    // The statement's bytes in the text: from just after the one before it to just after its ';'.
    std::string_view Span() const { return std::string_view(FText).substr(FBegin, FEnd - FBegin); }
    // The statement without the ';' that closed it.
    std::string_view Statement() const { return Span().substr(0, FEnd - FBegin - (FSemicolon ? 1 : 0)); }
    const std::string &ErrorMessage() const { return FErrorMessage; }

    // The prepared statement has result columns.
    bool HasResult() const;
    // Steps the prepared statement to its end and releases it; an engine error takes the connection's
    // error path.
    void Execute(TLiteConnection &connection);
    // Releases the prepared statement unrun.
    void Release();
    // The refusal of the last Next, through the connection's error path.
    [[noreturn]] void RaiseRefusal(TLiteConnection &connection);

    // Runs every statement of sql, result rows read and dropped, and stops at the first engine error,
    // whose message then goes to msg: no error box, nothing raised.
    static bool RunQuietly(TLiteConnection &connection, const std::string &sql, std::string &msg);

private:
    std::string FText;
    size_t FBegin = 0;
    size_t FEnd = 0;
    bool FSemicolon = false;
    sqlite3_stmt *FStmt = nullptr;
    int FErrorCode = 0;
    std::string FErrorMessage;
};

// While one lives, the engine calls tick every few thousand steps of a statement that the thread which
// made it runs on the handle, and a tick answering true interrupts that statement. Several may live on
// one handle (on one thread or on several). Does nothing when the library has no progress handler.
class TLiteProgress {
public:
    using TTick = bool (*)(void *context);
    TLiteProgress(sqlite3 *handle, TTick tick, void *context);
    ~TLiteProgress();
    TLiteProgress(const TLiteProgress &) = delete;
    TLiteProgress &operator=(const TLiteProgress &) = delete;
    // A tick is running on this thread: whatever it lets happen must not use that handle meanwhile.
    static bool InTick();

private:
    static int Callback(void *handle);
    sqlite3 *FHandle;
    TTick FTick;
    void *FContext;
    std::thread::id FThread;
};
