#include "model/KvCreateTableParser.h"

#include "model/KvSchemaTokens.h"
#include "sqlite/LiteParser.h"
#include "base/TextUtil.h"

#include <initializer_list>

namespace {
bool IsSymbol(const TLiteToken &tok, std::string_view symbol)
{
    return tok.Kind == TLiteTokenKind::Symbol && tok.Text == symbol;
}

bool IsOneOf(const std::string &word, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (word == w)
            return true;
    return false;
}

bool IsNameToken(const TLiteToken &tok)
{
    return tok.Kind == TLiteTokenKind::Ident || tok.Kind == TLiteTokenKind::String;
}

// The words that end a column's type: the start of a column constraint.
bool EndsType(const std::string &word)
{
    return IsOneOf(word, {"constraint", "primary", "not", "null", "unique", "check", "default", "collate", "references",
                          "generated", "as"});
}

// Reads the column definitions of a stored CREATE TABLE text the way the engine does: a column is a name,
// a type of one or more words with an optional size, then constraints; table constraints follow the
// columns (with or without commas between them) and are never columns. Every token is looked at once,
// so the time is linear in the text.
class TParser {
public:
    TParser(std::string_view ddl, TKvSqliteTable *owner) : FTokens(ddl, Options()), FOwner(owner) {}

    std::vector<std::unique_ptr<TKvFieldInfo>> Run()
    {
        if (!OpenList())
            return {};
        TLiteToken tok = FTokens.Next();
        while (tok.Kind != TLiteTokenKind::End && !IsSymbol(tok, ")")) {
            if (IsSymbol(tok, ",")) {
                tok = FTokens.Next();
                continue;
            }
            if (KvStartsTableConstraint(tok)) {
                tok = TableConstraints(tok);
                break;
            }
            tok = FVirtual ? ModuleArgument(tok) : Column(tok);
        }
        if (WithoutRowid(tok))
            for (auto &column : FColumns)
                if (column->IsPrimaryKey())
                    column->PutNotNull(true);
        return std::move(FColumns);
    }

private:
    static TLiteParserOptions Options()
    {
        TLiteParserOptions o;
        o.SkipBlanks = true;
        o.SkipComments = true;
        o.KeepStringQuotes = true;
        o.RecognizeKeywords = false;
        o.BracketQuotes = true;
        return o;
    }

    // Moves past the "(" that opens the column list; notes a virtual table on the way.
    bool OpenList()
    {
        for (TLiteToken tok = FTokens.Next(); tok.Kind != TLiteTokenKind::End; tok = FTokens.Next()) {
            if (TLiteParser::WordOf(tok) == "virtual")
                FVirtual = true;
            if (IsSymbol(tok, "("))
                return true;
        }
        return false;
    }

    // Skips a parenthesised group whose "(" was just read.
    void SkipGroup()
    {
        for (int depth = 1; depth > 0;) {
            const TLiteToken tok = FTokens.Next();
            if (tok.Kind == TLiteTokenKind::End)
                return;
            depth += IsSymbol(tok, "(") ? 1 : IsSymbol(tok, ")") ? -1 : 0;
        }
    }

    // One column definition starting at its name; returns the token that ended it ("," or ")").
    TLiteToken Column(const TLiteToken &name)
    {
        auto column = std::make_unique<TKvFieldInfo>(FOwner);
        column->PutFieldName(TLiteParser::NameOf(name));
        TLiteToken tok = FTokens.Next();
        column->PutDataType(TypeText(tok));
        while (tok.Kind != TLiteTokenKind::End && !IsSymbol(tok, ",") && !IsSymbol(tok, ")")) {
            const std::string word = TLiteParser::WordOf(tok);
            if (IsSymbol(tok, "(")) {
                SkipGroup(); // CHECK, DEFAULT, AS or REFERENCES columns
            } else if (word == "not") {
                if (TLiteParser::WordOf(FTokens.Peek()) == "null") { // not NOT DEFERRABLE
                    FTokens.Next();
                    column->PutNotNull(true);
                    column->AppendConstraintWord(" NOT NULL");
                }
            } else if (word == "primary") {
                if (TLiteParser::WordOf(FTokens.Peek()) == "key")
                    FTokens.Next();
                column->PutIsPrimaryKey(true);
                column->AppendConstraintWord(" PRIMARY KEY");
            } else if (word == "autoincrement") {
                column->PutIsAutoAdd(true);
                column->AppendConstraintWord(" AUTOINCREMENT");
            } else if (word == "unique") {
                column->PutisUnique(true);
                column->AppendConstraintWord(" UNIQUE");
            } else if (IsOneOf(word, {"constraint", "collate", "references", "default"})) {
                // The name, collation, table or value that follows is never a constraint word; a value in
                // parentheses is skipped as a group.
                if (!IsSymbol(FTokens.Peek(), "(") && !IsSymbol(FTokens.Peek(), ",") && !IsSymbol(FTokens.Peek(), ")"))
                    FTokens.Next();
            }
            tok = FTokens.Next();
        }
        if (!column->FieldName().empty())
            FColumns.push_back(std::move(column));
        return tok;
    }

    // The type: the words before the first constraint, and a size in parentheses. Words are lower-cased
    // and joined by one blank, the size written without blanks. tok is left on the first token after it.
    std::string TypeText(TLiteToken &tok)
    {
        std::string type;
        while (IsNameToken(tok) && !EndsType(TLiteParser::WordOf(tok))) {
            if (!type.empty())
                type += ' ';
            type += LowerCaseAscii(TLiteParser::NameOf(tok));
            tok = FTokens.Next();
        }
        if (type.empty() || !IsSymbol(tok, "("))
            return type;
        type += '(';
        for (tok = FTokens.Next(); tok.Kind != TLiteTokenKind::End && !IsSymbol(tok, ")"); tok = FTokens.Next())
            type += LowerCaseAscii(tok.Text);
        type += ')';
        tok = FTokens.Next();
        return type;
    }

    // One argument of a virtual table's module: "name = value" is an option of the module, anything else
    // a column named by its first token. Returns the token that ended the argument.
    TLiteToken ModuleArgument(const TLiteToken &first)
    {
        std::string type;
        bool option = false;
        TLiteToken tok = FTokens.Next();
        for (; tok.Kind != TLiteTokenKind::End && !IsSymbol(tok, ",") && !IsSymbol(tok, ")"); tok = FTokens.Next()) {
            if (IsSymbol(tok, "=")) {
                option = true;
            } else if (IsSymbol(tok, "(")) {
                SkipGroup();
            } else if (IsNameToken(tok)) {
                type += (type.empty() ? "" : " ") + LowerCaseAscii(TLiteParser::NameOf(tok));
            }
        }
        if (!option && IsNameToken(first)) {
            auto column = std::make_unique<TKvFieldInfo>(FOwner);
            column->PutFieldName(TLiteParser::NameOf(first));
            column->PutDataType(type);
            if (!column->FieldName().empty())
                FColumns.push_back(std::move(column));
        }
        return tok;
    }

    // The table constraints, tok being the first word of the first one. Returns the token after the list.
    TLiteToken TableConstraints(TLiteToken tok)
    {
        for (; tok.Kind != TLiteTokenKind::End && !IsSymbol(tok, ")"); tok = FTokens.Next()) {
            const std::string word = TLiteParser::WordOf(tok);
            if (word == "constraint") {
                FTokens.Next(); // its name, whatever it is spelled
            } else if (word == "primary" || word == "unique") {
                if (TLiteParser::WordOf(FTokens.Peek()) == "key")
                    FTokens.Next();
                if (IsSymbol(FTokens.Peek(), "(")) {
                    FTokens.Next();
                    KeyColumns(word == "primary");
                }
            } else if (IsSymbol(tok, "(")) {
                SkipGroup(); // CHECK expression, FOREIGN KEY and REFERENCES columns
            }
        }
        return FTokens.Next();
    }

    // The indexed columns of a table-level key, after its "(": the first token of each item names a
    // column; AUTOINCREMENT after a key column marks it.
    void KeyColumns(bool primary)
    {
        bool itemStart = true;
        TKvFieldInfo *current = nullptr;
        for (TLiteToken tok = FTokens.Next(); tok.Kind != TLiteTokenKind::End && !IsSymbol(tok, ")");
             tok = FTokens.Next()) {
            if (IsSymbol(tok, ",")) {
                itemStart = true;
                continue;
            }
            if (IsSymbol(tok, "(")) {
                SkipGroup(); // an expression
            } else if (itemStart) {
                current = Find(TLiteParser::NameOf(tok));
                if (current && primary)
                    current->PutIsPrimaryKey(true);
                else if (current)
                    current->PutisUnique(true);
            } else if (primary && current && TLiteParser::WordOf(tok) == "autoincrement") {
                current->PutIsAutoAdd(true);
            }
            itemStart = false;
        }
    }

    TKvFieldInfo *Find(const std::string &name)
    {
        for (auto &column : FColumns)
            if (SameTextAscii(column->FieldName(), name))
                return column.get();
        return nullptr;
    }

    // After the column list: WITHOUT ROWID among the table options (tok is the first token after ")").
    bool WithoutRowid(TLiteToken tok)
    {
        for (; tok.Kind != TLiteTokenKind::End; tok = FTokens.Next())
            if (TLiteParser::WordOf(tok) == "without" && TLiteParser::WordOf(FTokens.Peek()) == "rowid")
                return true;
        return false;
    }

    TLiteParser FTokens;
    TKvSqliteTable *FOwner;
    bool FVirtual = false;
    std::vector<std::unique_ptr<TKvFieldInfo>> FColumns;
};
} // namespace

std::vector<std::unique_ptr<TKvFieldInfo>> KvParseCreateTable(std::string_view ddl, TKvSqliteTable *owner)
{
    return TParser(ddl, owner).Run();
}
