/*
 * Builds the CREATE TABLE text for the table designer and decides how default values and type
 * texts may appear in it. Every decision comes from tokenizing with TLiteParser and checking the
 * shape of the tokens. Tokens feeds three shape tests: one literal, a sign plus a number, or one
 * balanced parenthesised expression. KvDefaultSql and KvStoredDefaultSql use them to choose
 * between writing a value as it is and quoting it as a text. KvCreateTableText checks each type
 * with KvIsTypeName before writing it, and KvColumnsAsTyped turns field infos into the rows
 * KvCreateTableSql writes.
 */
#include "model/KvCreateTableSql.h"

#include "model/KvFieldInfo.h"
#include "model/KvQuote.h"
#include "model/KvSchemaTokens.h"
#include "model/KvSqliteDataBase.h"
#include "base/Exception.h"
#include "sqlite/LiteParser.h"
#include "base/TextUtil.h"

#include <algorithm>

namespace {
// Every token of text, comments included; blanks left out.
std::vector<TLiteToken> Tokens(const std::string &text)
{
    TLiteParserOptions options;
    // Comments stay as tokens, so a default like "5 -- note" has two tokens, fails every shape
    // test and is quoted.
    options.SkipComments = false;
    options.RecognizeKeywords = false;
    TLiteParser parser(text, options);
    std::vector<TLiteToken> tokens;
    for (TLiteToken tok = parser.Next(); tok.Kind != TLiteTokenKind::End; tok = parser.Next())
        tokens.push_back(tok);
    return tokens;
}

bool Covers(const std::vector<TLiteToken> &tokens, const std::string &text)
{
    // Blanks are not tokens, so a text with a leading or trailing blank fails here. For "5 " the
    // last token ends at 1, but the size is 2.
    return !tokens.empty() && tokens.front().Offset == 0 && tokens.back().Offset + tokens.back().Length == text.size();
}

bool AnyUnterminated(const std::vector<TLiteToken> &tokens)
{
    return std::any_of(tokens.begin(), tokens.end(), [](const TLiteToken &t) { return t.Unterminated; });
}

// "( ... )" whose first parenthesis closes at the very end, without statement ends inside; comments inside
// are closed ones.
bool IsOneParenthesisedExpression(const std::vector<TLiteToken> &tokens)
{
    // An unterminated string or comment could swallow the closing parenthesis, so any such token
    // rejects the text.
    if (tokens.size() < 2 || !KvIsSymbol(tokens.front(), "(") || !KvIsSymbol(tokens.back(), ")") ||
        AnyUnterminated(tokens))
        return false;
    int depth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TLiteToken &tok = tokens[i];
        // A ";" anywhere, even nested, rejects the text.
        if (KvIsSymbol(tok, ";"))
            return false;
        depth += KvIsSymbol(tok, "(") ? 1 : KvIsSymbol(tok, ")") ? -1 : 0;
        // Depth back at 0 before the last token means the first parenthesis closed early.
        // "(1)+(2)" returns to 0 at its third token of seven.
        if (depth == 0 && i + 1 < tokens.size())
            return false;
    }
    return depth == 0;
}

// A number with an optional sign, from t[i] on; i ends after it.
bool IsSignedNumberText(const std::vector<TLiteToken> &t, size_t &i)
{
    if (i < t.size() && (KvIsSymbol(t[i], "-") || KvIsSymbol(t[i], "+")))
        ++i;
    // For "-5", i moves from 0 past the sign to 1, then past the number to 2.
    return i < t.size() && t[i++].Kind == TLiteTokenKind::Number;
}

// A sign and a number, and nothing else.
bool IsSignedNumber(const std::vector<TLiteToken> &tokens)
{
    size_t i = 0;
    // A bare "5" is a single token and is accepted by IsOneLiteral instead.
    return tokens.size() == 2 && IsSignedNumberText(tokens, i) && i == 2;
}

// One literal or word that cannot reach past the DEFAULT: a closed string, blob literal or quoted name, a
// number, or a bare word that is no keyword but NULL or CURRENT_*.
bool IsOneLiteral(const std::vector<TLiteToken> &tokens)
{
    if (tokens.size() != 1 || tokens[0].Unterminated)
        return false;
    const TLiteToken &tok = tokens[0];
    if (tok.Kind == TLiteTokenKind::String || tok.Kind == TLiteTokenKind::Number)
        return true;
    if (tok.Kind != TLiteTokenKind::Ident)
        return false;
    if (tok.Quoted)
        return true;
    // These keywords are read by the engine as values, so they stay bare.
    for (const char *w : {"null", "current_time", "current_date", "current_timestamp"})
        if (KvIsWord(tok, w))
            return true;
    // Any other keyword, such as SELECT, is rejected here and so gets quoted by KvDefaultSql.
    return !TLiteParser::IsKeyword(tok.Text);
}

bool IsStandAlone(const std::string &text)
{
    const std::vector<TLiteToken> tokens = Tokens(text);
    return Covers(tokens, text) &&
           (IsOneLiteral(tokens) || IsSignedNumber(tokens) || IsOneParenthesisedExpression(tokens));
}
} // namespace

std::string KvDefaultSql(const std::string &typed)
{
    if (typed.empty())
        return {};
    // "abc def" is two words, fits no shape, and is written as a quoted text.
    return IsStandAlone(typed) ? typed : KvQuoteText(typed);
}

std::string KvStoredDefaultSql(const std::string &stored)
{
    if (stored.empty())
        return {};
    const std::vector<TLiteToken> tokens = Tokens(stored);
    // The stored form has no outer parentheses, so a literal or signed number goes back unchanged.
    if (Covers(tokens, stored) && (IsOneLiteral(tokens) || IsSignedNumber(tokens)))
        return stored;
    const std::string wrapped = "(" + stored + ")";
    // The engine stored an expression it parsed; one that would still not stand alone is kept as its text.
    return IsOneParenthesisedExpression(Tokens(wrapped)) ? wrapped : KvQuoteText(stored);
}

bool KvIsTypeName(const std::string &type)
{
    const std::vector<TLiteToken> t = Tokens(type);
    // No tokens: accepted only when the text is blank.
    if (t.empty())
        return TrimText(type).empty();
    size_t i = 0;
    // This reads the leading run of type words: bare non-keywords, quoted names or strings. It
    // stops at the first unterminated token.
    while (i < t.size() && !t[i].Unterminated &&
           ((t[i].Kind == TLiteTokenKind::Ident && (t[i].Quoted || !TLiteParser::IsKeyword(t[i].Text))) ||
            t[i].Kind == TLiteTokenKind::String))
        ++i;
    if (i == 0)
        return false;
    if (i == t.size())
        return true;
    // After the words only "(n)" or "(n, m)" may follow. For "VARCHAR(50)", i is 1 after the word,
    // then 3 after "(" and 50, and t[3] is the final ")".
    if (!KvIsSymbol(t[i++], "(") || !IsSignedNumberText(t, i))
        return false;
    // The pre-increment steps over the comma before the second number is read.
    if (i < t.size() && KvIsSymbol(t[i], ",") && !IsSignedNumberText(t, ++i))
        return false;
    return i + 1 == t.size() && KvIsSymbol(t[i], ")");
}

std::string KvAutoIncrementProblem(const std::vector<TKvColumnSql> &columns, bool otherKey)
{
    // Counts every column that declares a key, either in the key list or through AUTOINCREMENT.
    const auto keys =
        std::count_if(columns.begin(), columns.end(), [](const TKvColumnSql &c) { return c.Key || c.AutoIncrement; });
    for (const TKvColumnSql &c : columns)
        if (c.AutoIncrement && !SameTextAscii(TrimText(c.Definition->DataType()), "integer"))
            return KvCreateTableMsg::AutoIncrement + c.Definition->FieldName();
    for (const TKvColumnSql &c : columns)
        if (c.AutoIncrement && (otherKey || keys > 1))
            return KvCreateTableMsg::AutoIncrement + c.Definition->FieldName();
    return {};
}

std::string KvCreateTableText(const TKvSqliteDataBase &db, const std::string &name,
                              const std::vector<TKvColumnSql> &columns, const std::vector<std::string> &constraints)
{
    std::string sql =
        "Create Table " + (db.IsMainDb() ? "Main." + KvQuoteName(name) : db.QualifiedName(name)) + "(\r\n";
    std::string keys;
    for (size_t i = 0; i < columns.size(); ++i) {
        const TKvColumnSql &c = columns[i];
        const TKvFieldInfo &d = *c.Definition;
        // The type text is appended raw, so it is checked first. An invalid type throws and no
        // statement is returned.
        if (!KvIsTypeName(d.DataType()))
            throw Exception(KvCreateTableMsg::BadType + d.DataType());
        sql += KvQuoteName(d.FieldName()) + " " + d.DataType();
        if (d.NotNull())
            sql += " NOT NULL";
        if (c.AutoIncrement)
            sql += " PRIMARY KEY AUTOINCREMENT";
        if (c.Unique)
            sql += " UNIQUE";
        if (!c.Default.empty())
            sql += " DEFAULT " + c.Default;
        // Only the last column line lacks a comma, because the key list and constraint lines bring
        // their own leading comma.
        if (i + 1 < columns.size())
            sql += ",";
        sql += "\r\n";
        if (c.Key)
            keys += (keys.empty() ? "" : ",") + KvQuoteName(d.FieldName());
    }
    if (!keys.empty())
        sql += ",PRIMARY KEY(" + keys + ")\r\n";
    for (const std::string &constraint : constraints)
        sql += "," + constraint + "\r\n";
    return sql + ");";
}

std::vector<TKvColumnSql> KvColumnsAsTyped(const std::vector<const TKvFieldInfo *> &columns)
{
    std::vector<TKvColumnSql> written;
    for (const TKvFieldInfo *c : columns)
        written.push_back({c, KvDefaultSql(c->DefaultValue().AsString()), c->isUnique(), c->IsAutoAdd(),
                           c->IsPrimaryKey() && !c->IsAutoAdd()});
    return written;
}

std::string KvCreateTableSql(const TKvSqliteDataBase &db, const std::string &name,
                             const std::vector<const TKvFieldInfo *> &columns)
{
    // Written with no table constraints.
    return KvCreateTableText(db, name, KvColumnsAsTyped(columns));
}
