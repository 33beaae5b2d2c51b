/*
 * Runs one SQL text as a single prepared statement on a connection, binding the parsed parameter
 * list to the engine's parameters by position. SetSQL collects the ":name" markers into FParams
 * when parameter checking is on, and Prepare compiles the text under the connection's lock.
 * ExecuteStep resets, binds and steps once, then records the last rowid and the change count. A
 * statement that ExecuteStep prepares itself is finalized before it returns. One prepared by an
 * explicit Prepare stays for reuse until Unprepare, a new text or another connection. Every engine
 * code other than OK goes to the connection's RaiseEngineError.
 */
#include "sqlite/LiteCommand.h"
#include "sqlite/LiteOpenStatements.h"

#include "base/DateTimeUtil.h"
#include "sqlite/LiteConnection.h"
#include "sqlite/LiteParser.h"
#include "base/TextUtil.h"

#include <cstdio>
#include <mutex>
#include <optional>

namespace {

// The connection's mutex is recursive, so ExecuteStep can hold it while Prepare and Unprepare lock
// it again; with no connection nothing is locked.
std::optional<std::unique_lock<std::recursive_mutex>> LockOf(TLiteConnection *c)
{
    if (!c)
        return std::nullopt;
    return std::unique_lock<std::recursive_mutex>(c->Lock());
}
} // namespace

TLiteCommand::TLiteCommand() = default;

TLiteCommand::~TLiteCommand() { Unprepare(); }

void TLiteCommand::SetSQL(const std::string &sql)
{
    // Only a changed text drops the prepared statement. A reparse still rebuilds FParams with
    // every value empty.
    if (sql != FSQL)
        Unprepare();
    FSQL = sql;
    if (FParamCheck)
        ParseParams(FSQL, FParams);
}

void TLiteCommand::SetParamCheck(bool value)
{
    FParamCheck = value;
    if (FParamCheck && !FSQL.empty())
        ParseParams(FSQL, FParams);
}

TLiteParamDesc *TLiteCommand::FindParam(const std::string &name)
{
    for (auto &p : FParams)
        if (SameTextAscii(p.Name, name))
            return &p;
    return nullptr;
}

void TLiteCommand::SetConnection(TLiteConnection *connection)
{
    if (connection == FConnection)
        return;
    Unprepare();
    FConnection = connection;
}

sqlite3 *TLiteCommand::Handle() const { return FConnection ? FConnection->SQLiteHandle() : nullptr; }

void TLiteCommand::Prepare()
{
    if (IsPrepared())
        return;
    if (!FConnection)
        throw Exception(LiteMsg::NoConnection);
    // A text of blanks only is refused before the lock is taken.
    if (TrimText(FSQL).empty())
        throw Exception(LiteMsg::NoSql);
    auto lock = LockOf(FConnection);
    if (!Handle())
        throw Exception(LiteMsg::NotConnected);
    RefuseKeyChangeWhileReading(*FConnection, FSQL);
    sqlite3_stmt *stmt = nullptr;
    // With no tail pointer asked for, only the first statement of the text is compiled and
    // anything after it is left unrun.
    CheckResult(Lite.prepare_v2(Handle(), FSQL.data(), static_cast<int>(FSQL.size()), &stmt, nullptr));
    // A text of comments only prepares to nothing; stepping nothing would be a misuse of the engine.
    if (!stmt)
        throw Exception(LiteMsg::CouldNotPrepare);
    FStmt = stmt;
    FCursorState = csPrepared;
}

void TLiteCommand::Unprepare()
{
    if (!FStmt)
        return;
    auto lock = LockOf(FConnection);
    Lite.finalize(FStmt);
    FStmt = nullptr;
    FCursorState = csInactive;
}

void TLiteCommand::Execute() { ExecuteStep({}); }

void TLiteCommand::ExecuteStep(const std::function<void()> &beforeUnprepare)
{
    // Any cursor state past csPrepared makes execution do nothing.
    if (FCursorState > csPrepared)
        return;
    auto lock = LockOf(FConnection);
    bool preparedHere = false;
    try {
        preparedHere = !IsPrepared();
        if (preparedHere)
            Prepare();
        // Reset comes before binding, so a statement stepped by an earlier call can be bound and
        // run again.
        Lite.reset(FStmt);
        BindParams();
        FLastStepResult = Lite.step(FStmt);
        // SQLITE_ROW counts as success: only the first row is produced, and the hook can read it
        // from FStmt.
        if (FLastStepResult != SQLITE_ROW_CODE && FLastStepResult != SQLITE_DONE_CODE)
            CheckResult(FLastStepResult);
        FConnection->LastInsertId = Lite.last_insert_rowid(Handle());
        FRowsAffected = Lite.changes(Handle());
        // The hook runs while the statement and its current row are still alive, before a
        // statement prepared here is finalized.
        if (beforeUnprepare)
            beforeUnprepare();
        if (preparedHere)
            Unprepare();
    } catch (...) {
        if (preparedHere)
            Unprepare();
        if (!InsideOpen && AfterExecute)
            AfterExecute(false);
        throw;
    }
    if (!InsideOpen && AfterExecute)
        AfterExecute(true);
}

void TLiteCommand::ExecProc() { throw Exception(LiteMsg::NoStoredProcs); }

TVariant TLiteCommand::GetProperty(int prop) const
{
    if (prop == prRowsAffected)
        return FRowsAffected;
    return {};
}

uint8_t TLiteCommand::ReadEncodeType()
{
    // Replaces the command's own text. A missing row or any other encoding name leaves UTF-8; for
    // example "UTF-16le" gives encUtf16le.
    SetSQL("PRAGMA encoding;");
    if (FCursorState > csPrepared)
        return encUtf8;
    uint8_t result = encUtf8;
    ExecuteStep([&] {
        if (FLastStepResult != SQLITE_ROW_CODE)
            return;
        const unsigned char *text = Lite.column_text(FStmt, 0);
        const std::string name = text ? reinterpret_cast<const char *>(text) : "";
        if (SameTextAscii(name, "UTF-16"))
            result = encUtf16;
        else if (SameTextAscii(name, "UTF-16le"))
            result = encUtf16le;
        else if (SameTextAscii(name, "UTF-16be"))
            result = encUtf16be;
    });
    return result;
}

void TLiteCommand::CheckResult(int code)
{
    if (code == SQLITE_OK_CODE)
        return;
    if (!FConnection)
        throw Exception(LiteMsg::NoConnection);
    FConnection->RaiseEngineError(code, Component);
}

void TLiteCommand::BindParams()
{
    const int n = Lite.bind_parameter_count(FStmt);
    // The engine gives one index to each distinct name, so ":a, :b, :a" counts 2, matching the
    // deduplicated list. With parameter checking off, the list is empty and any parameter in the
    // text raises here.
    if (n != static_cast<int>(FParams.size())) {
        char buf[128];
        std::snprintf(buf, sizeof buf, LiteMsg::ParamCount, n, static_cast<int>(FParams.size()));
        throw Exception(buf);
    }
    for (int i = 1; i <= n; ++i) {
        const TLiteParamDesc &p = FParams[static_cast<size_t>(i - 1)];
        // An empty or null value binds NULL whatever its DataType says.
        if (p.Value.IsEmptyOrNull()) {
            CheckResult(Lite.bind_null(FStmt, i));
            continue;
        }
        switch (p.DataType) {
        case fdtInt8:
        case fdtSmallint:
        case fdtInteger:
        case fdtWord:
        case fdtBoolean:
        case fdtLargeint:
        case fdtUInt32:
            // Every integer kind, booleans and unsigned ones included, is bound as a 64-bit
            // integer.
            CheckResult(Lite.bind_int64(FStmt, i, p.Value.AsInt64()));
            break;
        case fdtFloat:
        case fdtCurrency:
        case fdtBcd:
        case fdtFmtBcd:
            CheckResult(Lite.bind_double(FStmt, i, p.Value.AsDouble()));
            break;
        case fdtDate:
        case fdtTime:
        case fdtDateTime:
        case fdtTimeStamp: {
            // Date and time values are bound as text in the fixed ISO forms. A date parameter
            // gives "yyyy-mm-dd" and a time gives "hh:nn:ss".
            const TDateTime dt = p.Value.AsDateTime();
            const std::string text = p.DataType == fdtDate   ? FormatIsoDate(dt)
                                     : p.DataType == fdtTime ? FormatIsoTime(dt)
                                                             : FormatIsoDateTime(dt);
            // The text is local to this call, so the copy marker makes the engine keep its own
            // copy.
            CheckResult(Lite.bind_text(FStmt, i, text.data(), static_cast<int>(text.size()), SQLITE_COPY_MARKER));
            break;
        }
        case fdtBlob:
        case fdtBytes:
        case fdtFixedBytes:
            BindBlobParam(i, p.Value);
            break;
        default:
            BindTextParam(i, p.Value);
            break;
        }
    }
}

void TLiteCommand::BindBlobParam(int index, const TVariant &value)
{
    // Gives a non-null pointer for empty data, so a zero length binds an empty blob rather than
    // NULL.
    static const char kEmpty[1] = {0};
    if (const TBytes *bytes = value.Bytes()) {
        const void *data = bytes->empty() ? static_cast<const void *>(kEmpty) : bytes->data();
        CheckResult(Lite.bind_blob(FStmt, index, data, static_cast<int>(bytes->size()), SQLITE_COPY_MARKER));
        return;
    }
    if (const auto *blob = value.Blob()) {
        // The blob object outlives the execution, so the engine may read it in place. A null pointer
        // would bind NULL: an empty blob binds a zero-length value instead.
        const TBlobData *data = blob->get();
        const bool empty = !data || data->Data.empty();
        const void *p = empty ? static_cast<const void *>(kEmpty) : data->Data.data();
        const int size = empty ? 0 : static_cast<int>(data->Data.size());
        CheckResult(Lite.bind_blob(FStmt, index, p, size, SQLITE_INPLACE_MARKER));
        return;
    }
    // Other objects cannot be bound. Any remaining value is bound as the bytes of its string form.
    if (value.Object())
        throw Exception(LiteMsg::CannotConvert);
    const std::string text = value.AsString();
    CheckResult(Lite.bind_blob(FStmt, index, text.empty() ? kEmpty : text.data(), static_cast<int>(text.size()),
                               SQLITE_COPY_MARKER));
}

void TLiteCommand::BindTextParam(int index, const TVariant &value)
{
    if (value.Object())
        throw Exception(LiteMsg::CannotConvert);
    const std::string text = value.AsString(); // a blob object gives its contents
    CheckResult(Lite.bind_text(FStmt, index, text.data(), static_cast<int>(text.size()), SQLITE_COPY_MARKER));
}

void TLiteCommand::ParseParams(const std::string &text, std::vector<TLiteParamDesc> &list)
{
    list.clear();
    TLiteParserOptions options;
    options.DecimalSeparator = '.';
    TLiteParser parser(text, options);
    // A parameter is a ':' symbol followed by an identifier, a number or a keyword: ":id" gives
    // "id" and ":1" gives "1". A ':' followed by anything else is skipped.
    for (TLiteToken t = parser.Next(); t.Kind != TLiteTokenKind::End; t = parser.Next()) {
        if (t.Kind != TLiteTokenKind::Symbol || t.Text != ":")
            continue;
        const TLiteToken nameToken = parser.Next();
        if (nameToken.Kind != TLiteTokenKind::Ident && nameToken.Kind != TLiteTokenKind::Number &&
            nameToken.Kind != TLiteTokenKind::Keyword)
            continue;
        std::string name = nameToken.Text;
        // A quoted name loses its surrounding double quotes, so :"my name" is listed as my name.
        if (!name.empty() && name.front() == '"') {
            name.erase(0, 1);
            if (!name.empty() && name.back() == '"')
                name.pop_back();
        }
        bool known = false;
        for (const auto &p : list)
            known = known || SameTextAscii(p.Name, name);
        // Names already listed are skipped, so each name appears once, in the order it first
        // occurs.
        if (!known)
            list.push_back(TLiteParamDesc{name, fdtUnknown, TVariant()});
    }
}
