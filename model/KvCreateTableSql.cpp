#include "model/KvCreateTableSql.h"

#include "model/KvFieldInfo.h"
#include "model/KvQuote.h"
#include "model/KvSqliteDataBase.h"
#include "sqlite/LiteParser.h"

namespace {
std::vector<TLiteToken> Tokens(const std::string &text)
{
    TLiteParserOptions options;
    options.SkipComments = false;
    options.RecognizeKeywords = false;
    TLiteParser parser(text, options);
    std::vector<TLiteToken> tokens;
    for (TLiteToken tok = parser.Next(); tok.Kind != TLiteTokenKind::End; tok = parser.Next())
        tokens.push_back(tok);
    return tokens;
}

bool IsSymbol(const TLiteToken &tok, std::string_view s) { return tok.Kind == TLiteTokenKind::Symbol && tok.Text == s; }

// "( ... )" whose first parenthesis closes at the very end, without comments or statement ends inside.
bool IsOneParenthesisedExpression(const std::vector<TLiteToken> &tokens)
{
    if (tokens.size() < 2 || !IsSymbol(tokens.front(), "(") || !IsSymbol(tokens.back(), ")"))
        return false;
    int depth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TLiteToken &tok = tokens[i];
        if (tok.Kind == TLiteTokenKind::Comment || IsSymbol(tok, ";"))
            return false;
        depth += IsSymbol(tok, "(") ? 1 : IsSymbol(tok, ")") ? -1 : 0;
        if (depth == 0 && i + 1 < tokens.size())
            return false;
    }
    return depth == 0;
}

bool IsStandAlone(const std::string &typed)
{
    const std::vector<TLiteToken> tokens = Tokens(typed);
    if (tokens.size() == 1) {
        // One word, name, number or literal cannot reach past the DEFAULT.
        const TLiteToken &tok = tokens.front();
        return tok.Kind != TLiteTokenKind::Comment && tok.Kind != TLiteTokenKind::Symbol && tok.Offset == 0 &&
               tok.Length == typed.size();
    }
    if (tokens.size() == 2 && (IsSymbol(tokens[0], "-") || IsSymbol(tokens[0], "+")) &&
        tokens[1].Kind == TLiteTokenKind::Number)
        return tokens[0].Offset == 0 && tokens[1].Offset + tokens[1].Length == typed.size();
    return IsOneParenthesisedExpression(tokens) && tokens.front().Offset == 0 &&
           tokens.back().Offset + tokens.back().Length == typed.size();
}
} // namespace

std::string KvDefaultSql(const std::string &typed)
{
    if (typed.empty())
        return {};
    return IsStandAlone(typed) ? typed : KvQuoteText(typed);
}

std::string KvCreateTableSql(const TKvSqliteDataBase &db, const std::string &name,
                             const std::vector<const TKvFieldInfo *> &columns)
{
    std::string sql = "Create Table " + (db.IsMainDb() ? "Main." + KvQuoteName(name) : db.QualifiedName(name)) + "(\r\n";
    std::string keys;
    for (size_t i = 0; i < columns.size(); ++i) {
        const TKvFieldInfo &c = *columns[i];
        sql += KvQuoteName(c.FieldName()) + " " + c.DataType();
        if (c.NotNull())
            sql += " NOT NULL";
        if (c.IsAutoAdd())
            sql += " PRIMARY KEY AUTOINCREMENT";
        if (c.isUnique())
            sql += " UNIQUE";
        const std::string def = KvDefaultSql(c.DefaultValue().AsString());
        if (!def.empty())
            sql += " DEFAULT " + def;
        if (i + 1 < columns.size())
            sql += ",";
        sql += "\r\n";
        if (c.IsPrimaryKey() && !c.IsAutoAdd())
            keys += (keys.empty() ? "" : ",") + KvQuoteName(c.FieldName());
    }
    if (!keys.empty())
        sql += ",PRIMARY KEY(" + keys + ")\r\n";
    return sql + ");";
}
