/*
 * Decides from a statement's leading words, and from the handle's open statements, whether text
 * may be prepared now. RefuseKeyChangeWhileReading joins UnguardedKeyChange, which asks the
 * connection's key guard before any parsing, with HasOpenStatement. It must run before the text
 * reaches the engine.
 */
#include "sqlite/LiteOpenStatements.h"

#include "sqlite/LiteCall.h"
#include "sqlite/LiteError.h"
#include "sqlite/LiteConnection.h"
#include "sqlite/LiteParser.h"
#include "base/Exception.h"
#include "base/TextUtil.h"

bool IsKeyChangeStatement(std::string_view sql)
{
    TLiteParser parser(sql);
    TLiteToken first = parser.Next();
    while (first.Kind == TLiteTokenKind::Symbol && first.Text == ";")
        first = parser.Next();
    if (TLiteParser::WordOf(first) != "pragma")
        return false;
    TLiteToken name = parser.Next();
    if (parser.Peek().Text == ".") {
        parser.Next();
        name = parser.Next();
    }
    // The engine takes a quoted pragma name as the name.
    if (name.Kind != TLiteTokenKind::Ident && name.Kind != TLiteTokenKind::Keyword &&
        name.Kind != TLiteTokenKind::String)
        return false;
    const std::string word = LowerCaseAscii(TLiteParser::NameOf(name));
    return word == "key" || word == "hexkey" || word == "rekey" || word == "hexrekey";
}

bool NeedsNoOpenStatement(std::string_view sql)
{
    TLiteParser parser(sql);
    const std::string first = TLiteParser::WordOf(parser.Next());
    if (first == "vacuum")
        return true;
    if (first == "drop") {
        const std::string kind = TLiteParser::WordOf(parser.Next());
        return kind == "table" || kind == "index";
    }
    return false;
}

bool UnguardedKeyChange(const TLiteConnection &connection, std::string_view sql)
{
    // Asked before every prepare: a guarded handle, the usual one, needs no reading of the words.
    return !connection.KeyChangesGuarded() && IsKeyChangeStatement(sql);
}

bool HasOpenStatement(sqlite3 *handle)
{
    using TNext = sqlite3_stmt *(*)(sqlite3 *, sqlite3_stmt *);
    using TBusy = int (*)(sqlite3_stmt *);
    // Both entry points are looked up by name; a library lacking either, or a null handle, reports
    // no open statement.
    const auto next = EngineEntryPoint<TNext>("sqlite3_next_stmt");
    const auto busy = EngineEntryPoint<TBusy>("sqlite3_stmt_busy");
    if (!handle || !next || !busy)
        return false;
    for (sqlite3_stmt *s = next(handle, nullptr); s; s = next(handle, s))
        if (busy(s))
            return true;
    return false;
}

void RefuseKeyChangeWhileReading(const TLiteConnection &connection, std::string_view sql)
{
    if (UnguardedKeyChange(connection, sql) && HasOpenStatement(connection.SQLiteHandle()))
        throw Exception(LiteMsg::KeyChangeWhileReading);
}
