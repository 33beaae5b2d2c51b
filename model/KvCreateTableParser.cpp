#include "model/KvCreateTableParser.h"

#include "sqlite/LiteParser.h"
#include "sqlite/TextUtil.h"

namespace {
bool IsQuotedName(const TLiteToken &tok) { return tok.Kind == TLiteTokenKind::Ident && tok.Quoted; }
// A bare word: only these can be the words NOT, PRIMARY, UNIQUE, ...; a quoted name or a string never is.
bool IsWord(const TLiteToken &tok) { return tok.Kind == TLiteTokenKind::Ident && !tok.Quoted; }
// List punctuation; a quoted name or a string spelled "(", ")" or "," is none.
bool IsSymbol(const TLiteToken &tok, std::string_view symbol)
{
    return tok.Kind == TLiteTokenKind::Symbol && tok.Text == symbol;
}

std::string NameOf(const TLiteToken &tok)
{
    if (IsQuotedName(tok))
        return TLiteParser::UnquoteName(tok.Text);
    // A plain name spelled like one of the tokenizer's short keyword list is stored in upper case, as
    // the system always showed it.
    return TLiteParser::IsShortListKeyword(tok.Text) ? UpperCaseAscii(tok.Text) : tok.Text;
}

bool StartsTableConstraint(std::string_view t)
{
    return t == "constraint" || t == "primary" || t == "unique" || t == "check" || t == "foreign";
}

class TParser {
public:
    TParser(std::string_view ddl, TKvSqliteTable *owner) : FTokens(ddl, Options()), FOwner(owner) {}

    std::vector<std::unique_ptr<TKvFieldInfo>> Run()
    {
        bool inList = false;
        for (TLiteToken tok = FTokens.Next(); tok.Kind != TLiteTokenKind::End; tok = FTokens.Next()) {
            const std::string t = LowerCaseAscii(TrimText(IsQuotedName(tok) ? TLiteParser::UnquoteName(tok.Text) : tok.Text));
            if (t.empty())
                continue;
            if (!inList) {
                if (IsSymbol(tok, "(")) {
                    inList = true;
                    FColumn = std::make_unique<TKvFieldInfo>(FOwner);
                }
                continue;
            }
            if (FInConstraints ? !TableConstraint(tok, t) : !ColumnToken(tok, t))
                break;
        }
        Finish();
        return std::move(FColumns);
    }

private:
    static TLiteParserOptions Options()
    {
        TLiteParserOptions o;
        o.SkipBlanks = true;
        o.SkipComments = true;
        o.KeepStringQuotes = false;
        o.RecognizeKeywords = false;
        return o;
    }

    void Finish()
    {
        if (FColumn && !FColumn->FieldName().empty())
            FColumns.push_back(std::move(FColumn));
        FColumn.reset();
    }

    void Append(const std::string &t) { FColumn->PutDataType(FColumn->DataType() + t); }

    // One token of a column definition; false once the column list has ended.
    bool ColumnToken(const TLiteToken &tok, const std::string &t)
    {
        if (FDepth > 0) {
            // A parenthesised part (type size, CHECK, DEFAULT, REFERENCES columns) joins the type.
            FDepth += IsSymbol(tok, "(") ? 1 : IsSymbol(tok, ")") ? -1 : 0;
            Append(t);
            return true;
        }
        if (!FSkipWord.empty()) {
            const bool expected = IsWord(tok) && t == FSkipWord;
            FSkipWord.clear();
            if (expected)
                return true;
        }
        if (IsSymbol(tok, "(")) {
            FDepth = 1;
            Append(t);
            return true;
        }
        if (IsSymbol(tok, ")")) {
            Finish();
            return false;
        }
        if (IsSymbol(tok, ",")) {
            Finish();
            FColumn = std::make_unique<TKvFieldInfo>(FOwner);
            return true;
        }
        if (FColumn->FieldName().empty()) {
            if (IsWord(tok) && StartsTableConstraint(t)) {
                FColumn.reset();
                FInConstraints = true;
                return TableConstraint(tok, t);
            }
            FColumn->PutFieldName(NameOf(tok));
        } else if (FColumn->DataType().empty()) {
            FColumn->PutDataType(t);
        }
        if (!IsWord(tok))
            return true;
        if (t == "not") {
            FColumn->PutNotNull(true);
            FColumn->AppendConstraintWord(" NOT NULL");
            FSkipWord = "null";
        } else if (t == "primary") {
            FColumn->PutIsPrimaryKey(true);
            FColumn->AppendConstraintWord(" PRIMARY KEY");
            FSkipWord = "key";
        } else if (t == "autoincrement") {
            FColumn->PutIsAutoAdd(true);
            FColumn->AppendConstraintWord(" AUTOINCREMENT");
        } else if (t == "unique") {
            FColumn->PutisUnique(true);
            FColumn->AppendConstraintWord(" UNIQUE");
        }
        return true;
    }

    // One token of the table constraints after the columns; false once the column list has ended.
    bool TableConstraint(const TLiteToken &tok, const std::string &t)
    {
        if (FDepth == 0) {
            if (t == "primary")
                FMode = Mode::Key;
            else if (t == "unique")
                FMode = Mode::Unique;
            else if (IsSymbol(tok, ","))
                FMode = Mode::None;
            else if (IsSymbol(tok, ")"))
                return false;
            else if (IsSymbol(tok, "(")) {
                FDepth = 1;
                FExpectName = true;
            }
            return true;
        }
        if (IsSymbol(tok, "(")) {
            ++FDepth;
        } else if (IsSymbol(tok, ")")) {
            --FDepth;
        } else if (IsSymbol(tok, ",") && FDepth == 1) {
            FExpectName = true;
            return true;
        } else if (FExpectName && FDepth == 1 && FMode != Mode::None && tok.Kind == TLiteTokenKind::Ident) {
            Mark(NameOf(tok));
        }
        FExpectName = false;
        return true;
    }

    void Mark(const std::string &name)
    {
        for (auto &column : FColumns)
            if (SameTextAscii(column->FieldName(), name)) {
                if (FMode == Mode::Key)
                    column->PutIsPrimaryKey(true);
                else
                    column->PutisUnique(true);
            }
    }

    enum class Mode { None, Key, Unique };

    TLiteParser FTokens;
    TKvSqliteTable *FOwner;
    std::vector<std::unique_ptr<TKvFieldInfo>> FColumns;
    std::unique_ptr<TKvFieldInfo> FColumn;
    int FDepth = 0;
    std::string FSkipWord;
    bool FInConstraints = false;
    Mode FMode = Mode::None;
    bool FExpectName = false;
};
} // namespace

std::vector<std::unique_ptr<TKvFieldInfo>> KvParseCreateTable(std::string_view ddl, TKvSqliteTable *owner)
{
    return TParser(ddl, owner).Run();
}
