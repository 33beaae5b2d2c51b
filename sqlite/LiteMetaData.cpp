/*
 * Answers schema-metadata requests for a connection by reading the text stored in the database's
 * schema table and parsing it again. GetMetaData normalizes the requested kind, picks a fixed
 * column layout and fills a row store through TAnswer, whose destructor signals the store once
 * every row is in. Tables come straight from the schema table. Columns and indexes come from
 * ParseCreateTable, which turns a CREATE TABLE text into column names, declared types, defaults,
 * key column lists and the row id alias, and from ParseIndexColumns, which resolves an index's
 * columns against that same parse. Restrictions arrive as "NAME=value" lines, and TABLE_NAME is
 * required for columns, indexes and index columns.
 */
#include "sqlite/LiteMetaData.h"

#include "sqlite/LiteConnection.h"
#include "sqlite/LiteError.h"
#include "sqlite/LiteParser.h"
#include "base/TextUtil.h"

#include <cstdio>

namespace {
// The schema-text reading: blanks and comments skipped, strings kept with their quotes, the short
// keyword list. Quoted names in any style ("x", [x], `x`) are single name tokens, compared unquoted.
TLiteParserOptions SchemaTextOptions()
{
    TLiteParserOptions o;
    o.SkipBlanks = true;
    o.SkipComments = true;
    o.KeepStringQuotes = true;
    o.RecognizeKeywords = false; // a column named full or lock is a name like any other
    o.BracketQuotes = true;
    return o;
}

// Both the Symbol kind and the exact text must match, so a word or string token never counts as
// punctuation.
bool IsSymbol(const TLiteToken &t, const char *s) { return t.Kind == TLiteTokenKind::Symbol && t.Text == s; }

// The comparison is exact, so the listed words, all lower case, match only text that is already
// lower case.
bool IsWord(const std::string &lower, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (lower == w)
            return true;
    return false;
}

// Compares case-insensitively in ASCII, and the first match wins. Returns -1 when no column has
// the name, which callers treat as "not a column" rather than as an error.
int FindColumn(const TTableMembers &m, const std::string &name)
{
    for (size_t i = 0; i < m.Columns.size(); ++i)
        if (SameTextAscii(m.Columns[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

// Reads a key's column list up to its ")" into key; the current token was "(". Only the first token of
// each item names a column: COLLATE, ASC or AUTOINCREMENT after it never does.
void ReadKeyColumns(TLiteParser &p, const TTableMembers &m, TIndexInfo &key)
{
    // itemStart holds only until an item's first token has been seen, and any token clears it, an
    // opening parenthesis included. Example: "(a COLLATE nocase, b DESC)" gives the indexes of a
    // and b. "(a, lower(b))" gives only a, because "lower" is looked up as a column name and b
    // sits inside parentheses.
    bool itemStart = true;
    int depth = 0;
    for (TLiteToken t = p.Next(); t.Kind != TLiteTokenKind::End; t = p.Next()) {
        if (IsSymbol(t, "(")) {
            ++depth;
        } else if (IsSymbol(t, ")")) {
            // The post-decrement tests the depth before leaving a nesting level: at depth 0 this
            // ")" closes the list itself.
            if (depth-- == 0)
                return;
        } else if (IsSymbol(t, ",") && depth == 0) {
            itemStart = true;
            continue;
        } else if (itemStart && depth == 0) {
            // A name not found among the table's columns is dropped without notice, so a key can
            // be shorter than its list.
            const int col = FindColumn(m, TLiteParser::NameOf(t));
            if (col >= 0)
                key.push_back(col);
        }
        itemStart = false;
    }
}

// Consumes tokens up to and including the symbol. Returns false, with the parser at the end, when
// the text never has it.
bool AdvanceTo(TLiteParser &p, const char *symbol)
{
    for (TLiteToken t = p.Next(); t.Kind != TLiteTokenKind::End; t = p.Next())
        if (IsSymbol(t, symbol))
            return true;
    return false;
}

enum class TListStep { Inside, ItemEnd, ListEnd };

// Follows the parentheses inside one item of the column list: a ',' at the item's own level ends the
// item, the ')' that closes the list ends the list.
TListStep FollowList(const TLiteToken &t, int &depth)
{
    if (IsSymbol(t, "(")) {
        ++depth;
    } else if (IsSymbol(t, ")")) {
        if (depth == 0)
            return TListStep::ListEnd;
        --depth;
    } else if (IsSymbol(t, ",") && depth == 0) {
        return TListStep::ItemEnd;
    }
    return TListStep::Inside;
}

bool IsTableConstraintWord(const std::string &w)
{
    return IsWord(w, {"constraint", "primary", "foreign", "check", "unique"});
}

// The table constraints, t being the first token of the first one. Constraints may follow each other
// without a comma, as the engine allows. Returns the table-level primary key, if any.
TIndexInfo ParseTableConstraints(TLiteParser &p, TLiteToken t, TTableMembers &m)
{
    TIndexInfo primaryKey;
    // Commas between constraints, and words such as CHECK, FOREIGN and KEY, fall through every
    // branch and are skipped; only their parenthesized parts need handling.
    for (; t.Kind != TLiteTokenKind::End; t = p.Next()) {
        const std::string w = TLiteParser::WordOf(t);
        // The ")" that closes the column list ends the constraints, leaving the parser just past
        // it, where WITHOUT ROWID may follow.
        if (IsSymbol(t, ")"))
            break;
        if (w == "constraint") {
            p.Next(); // the constraint's name, whatever it is spelled
        } else if (w == "primary" || w == "unique") {
            if (!AdvanceTo(p, "("))
                break;
            m.Indexes.emplace_back();
            ReadKeyColumns(p, m, m.Indexes.back());
            // This is a copy: the primary key also stays in m.Indexes, so it is reported among the
            // table's indexes too.
            if (w == "primary")
                primaryKey = m.Indexes.back();
        } else if (IsSymbol(t, "(")) {
            // a CHECK expression, a FOREIGN KEY or REFERENCES column list
            for (int depth = 1; depth > 0;) {
                const TLiteToken u = p.Next();
                // Unbalanced text ends the parse with whatever key was found so far.
                if (u.Kind == TLiteTokenKind::End)
                    return primaryKey;
                depth += IsSymbol(u, "(") ? 1 : IsSymbol(u, ")") ? -1 : 0;
            }
        }
    }
    return primaryKey;
}

// True when the text after the column list makes the table WITHOUT ROWID.
bool WithoutRowid(TLiteParser &p)
{
    // Scans everything left in the text, so it only sees the table options once the column list
    // has been consumed. Peek leaves "rowid" unread.
    for (TLiteToken t = p.Next(); t.Kind != TLiteTokenKind::End; t = p.Next())
        if (TLiteParser::WordOf(t) == "without" && TLiteParser::WordOf(p.Peek()) == "rowid")
            return true;
    return false;
}
} // namespace

void ParseCreateTable(const std::string &sql, TTableMembers &m)
{
    // Both lists are rebuilt from scratch; for text with no "(" they stay empty.
    m.Columns.clear();
    m.Indexes.clear();
    TLiteParser p(sql, SchemaTextOptions());
    if (!AdvanceTo(p, "("))
        return;
    // The row id alias: an INTEGER column that alone is the key, except with a descending column key.
    int rowidAlias = -1;
    for (bool listOpen = true; listOpen;) {
        TLiteToken t = p.Next();
        // A token that cannot start a column, such as the ")" of an empty list, ends the list.
        if (t.Kind != TLiteTokenKind::Ident && t.Kind != TLiteTokenKind::String && t.Kind != TLiteTokenKind::Keyword)
            break;
        // Once a table constraint starts, no further column can follow, so the rest of the list is
        // handed over whole.
        if (IsTableConstraintWord(TLiteParser::WordOf(t))) {
            const TIndexInfo key = ParseTableConstraints(p, t, m);
            // Only a one-column key whose declared type is exactly INTEGER, in any case, aliases
            // the row id; INT or BIGINT do not. key[0] came from FindColumn, so it indexes a real
            // column.
            if (key.size() == 1 && SameTextAscii(m.Columns[static_cast<size_t>(key[0])].DataType, "integer"))
                rowidAlias = key[0];
            listOpen = false;
            break;
        }
        const int index = static_cast<int>(m.Columns.size());
        m.Columns.push_back(TColumnInfo{TLiteParser::NameOf(t), {}, 0, {}});
        // typeMode collects the declared type until the first constraint word, and defaultMode
        // takes the single token after DEFAULT.
        bool typeMode = true, defaultMode = false;
        int depth = 0;
        for (;;) {
            t = p.Next();
            // Text that ends inside a column keeps the columns read so far and never marks a row
            // id alias.
            if (t.Kind == TLiteTokenKind::End)
                return;
            TColumnInfo &col = m.Columns[static_cast<size_t>(index)];
            // Words count only at the column's own level, so words inside CHECK (...) or a type's
            // (10, 2) cannot switch modes.
            const std::string w = depth == 0 ? TLiteParser::WordOf(t) : std::string();
            bool defaultWord = false;
            if (w == "primary" || w == "unique") {
                // Every column-level PRIMARY KEY or UNIQUE becomes a one-column key in m.Indexes,
                // in column order.
                m.Indexes.push_back(TIndexInfo{index});
                typeMode = false;
                // Example: "id INTEGER PRIMARY KEY DESC" consumes KEY, sees DESC and clears the
                // alias. With ASC or nothing after KEY, the alias is set to this column.
                if (w == "primary" && SameTextAscii(col.DataType, "integer")) {
                    p.Next(); // KEY
                    rowidAlias = TLiteParser::WordOf(p.Peek()) == "desc" ? -1 : index;
                }
            } else if (IsWord(w, {"constraint", "not", "null", "check", "references", "collate", "generated", "as",
                                  "autoincrement"})) {
                typeMode = false;
            } else if (w == "default") {
                defaultMode = true;
                typeMode = false;
                defaultWord = true;
            } else if (typeMode && depth == 0 && t.Kind == TLiteTokenKind::Ident) {
                if (!col.DataType.empty())
                    col.DataType += ' ';
                col.DataType += t.Text;
            }
            // The DEFAULT word itself must reach neither the value capture nor FollowList; the
            // next token is the value.
            if (defaultWord)
                continue;
            if (defaultMode) {
                // Under these parser options strings keep their quotes, so DEFAULT 'n/a' gives
                // "'n/a'".
                col.DefaultValue = t.Text;
                // A signed number is one value: DEFAULT -1 gives "-1", not "-".
                if ((t.Text == "-" || t.Text == "+") && p.Peek().Kind == TLiteTokenKind::Number)
                    col.DefaultValue += p.Next().Text;
                defaultMode = false;
            }
            // Every token, including the value and the type's own parentheses, goes through the
            // depth tracking, so only a top-level comma or ")" ends the item.
            const TListStep step = FollowList(t, depth);
            if (step == TListStep::ListEnd) {
                listOpen = false;
                break;
            }
            if (step == TListStep::ItemEnd)
                break;
        }
    }
    // The alias is applied last, once WITHOUT ROWID has been ruled out. IsAutoInc is what the
    // columns answer reports as not nullable.
    if (rowidAlias >= 0 && !WithoutRowid(p))
        m.Columns[static_cast<size_t>(rowidAlias)].IsAutoInc = 1;
}

bool ParseIndexColumns(const std::string &sql, TTableMembers &m)
{
    // Only the keys are replaced. m.Columns must already hold the indexed table's columns from
    // ParseCreateTable, or every name is dropped.
    m.Indexes.clear();
    TLiteParser p(sql, SchemaTextOptions());
    // In CREATE INDEX ... ON t(a, b) the first "(" opens the column list. A WHERE clause after it
    // is never read, because ReadKeyColumns stops at the list's ")".
    if (!AdvanceTo(p, "("))
        return false;
    m.Indexes.emplace_back();
    ReadKeyColumns(p, m, m.Indexes.back());
    return true;
}

namespace {
// One output column: its name, its field type and, for strings, a length; the other types use 0.
struct TColumnSpec {
    const char *Name;
    int DataType;
    int Length;
};

constexpr int kStr = fdtString, kInt = fdtInteger, kMemo = fdtMemo;

// Kinds are matched in lower case. An unknown kind gives an empty layout, which GetMetaData turns
// into an error before it touches the caller's fields.
std::vector<TColumnSpec> LayoutOf(const std::string &kind)
{
    if (kind == "tables")
        return {{"TABLE_CATALOG", kStr, 100},
                {"TABLE_SCHEMA", kStr, 100},
                {"TABLE_NAME", kStr, 100},
                {"TABLE_TYPE", kStr, 50}};
    if (kind == "columns")
        return {{"TABLE_CATALOG", kStr, 100}, {"TABLE_SCHEMA", kStr, 100}, {"TABLE_NAME", kStr, 100},
                {"COLUMN_NAME", kStr, 100},   {"POSITION", kInt, 0},       {"DATA_TYPE", kStr, 50},
                {"DATA_LENGTH", kInt, 0},     {"DATA_PRECISION", kInt, 0}, {"DATA_SCALE", kInt, 0},
                {"NULLABLE", kInt, 0},        {"DEFAULT_VALUE", kMemo, 0}};
    if (kind == "procedures")
        return {{"PROCEDURE_CATALOG", kStr, 100},
                {"PROCEDURE_SCHEMA", kStr, 100},
                {"PROCEDURE_NAME", kStr, 100},
                {"PROCEDURE_TYPE", kStr, 50}};
    if (kind == "procedureparameters")
        return {{"PROCEDURE_CATALOG", kStr, 100}, {"PROCEDURE_SCHEMA", kStr, 100}, {"PROCEDURE_NAME", kStr, 100},
                {"PARAMETER_NAME", kStr, 100},    {"POSITION", kInt, 0},           {"DIRECTION", kStr, 10},
                {"DATA_TYPE", kStr, 50},          {"DATA_LENGTH", kInt, 0},        {"DATA_PRECISION", kInt, 0},
                {"DATA_SCALE", kInt, 0}};
    if (kind == "indexes")
        return {{"TABLE_CATALOG", kStr, 100}, {"TABLE_SCHEMA", kStr, 100}, {"TABLE_NAME", kStr, 100},
                {"INDEX_CATALOG", kStr, 100}, {"INDEX_SCHEMA", kStr, 100}, {"INDEX_NAME", kStr, 100},
                {"UNIQUE", kInt, 0}};
    if (kind == "indexcolumns")
        return {{"TABLE_CATALOG", kStr, 100}, {"TABLE_SCHEMA", kStr, 100},  {"TABLE_NAME", kStr, 100},
                {"INDEX_CATALOG", kStr, 100}, {"INDEX_SCHEMA", kStr, 100},  {"INDEX_NAME", kStr, 100},
                {"COLUMN_NAME", kStr, 100},   {"COLUMN_POSITION", kInt, 0}, {"SORT_ORDER", kStr, 4}};
    if (kind == "constraints")
        return {{"TABLE_CATALOG", kStr, 100},   {"TABLE_SCHEMA", kStr, 100},    {"TABLE_NAME", kStr, 100},
                {"CONSTRAINT_NAME", kStr, 100}, {"CONSTRAINT_TYPE", kStr, 100}, {"INDEX_CATALOG", kStr, 100},
                {"INDEX_SCHEMA", kStr, 100},    {"INDEX_NAME", kStr, 100}};
    if (kind == "metadatakinds")
        return {{"METAINFO_NAME", kStr, 100}};
    if (kind == "restrictions")
        return {{"METAINFO_NAME", kStr, 100}, {"RESTRICTION_NAME", kStr, 100}};
    return {};
}

// Builds the answer: one field per layout column, rows with cells set by field name.
class TAnswer {
public:
    // Clears the caller's field list and resets the row store to this layout before any row
    // exists; FieldNo counts from 1.
    TAnswer(const std::string &kind, std::vector<TLiteFieldDesc> &fields, TLiteRowStore &rows)
        : FRows(rows), FLayout(LayoutOf(kind))
    {
        fields.clear();
        for (size_t i = 0; i < FLayout.size(); ++i) {
            TLiteFieldDesc d;
            d.FieldNo = d.ActualFieldNo = static_cast<int>(i) + 1;
            d.Name = FLayout[i].Name;
            d.DataType = FLayout[i].DataType;
            d.Length = FLayout[i].Length;
            d.Size = FieldSizeOf(d.DataType, d.Length);
            d.Fixed = true;
            fields.push_back(d);
        }
        FRows.Reset(static_cast<int>(FLayout.size()));
        FBlock = &FRows.AddBlock(1);
    }
    // Runs when GetMetaData returns or throws, so the store hears of its block once, after the
    // last row.
    ~TAnswer() { FRows.BlockChanged(); }
    // Text and Int write to the row added last; before the first AddRow, FRow is -1.
    void AddRow() { FRow = FBlock->AddRow(); }
    void Text(const char *field, const std::string &v)
    {
        FBlock->SetBytes(FRow, Index(field), ckText, v.data(), v.size());
    }
    void Int(const char *field, int64_t v) { FBlock->SetInt(FRow, Index(field), v); }

private:
    // A linear search by exact, case-sensitive name; a field name missing from the layout throws.
    int Index(const char *field) const
    {
        for (size_t i = 0; i < FLayout.size(); ++i)
            if (std::string_view(FLayout[i].Name) == field)
                return static_cast<int>(i);
        throw Exception(std::string("Field '") + field + "' not found");
    }
    TLiteRowStore &FRows;
    std::vector<TColumnSpec> FLayout;
    TLiteRowBlock *FBlock;
    int FRow = -1;
};

// Example: the line " table_name = Orders " answers TABLE_NAME with "Orders". The name is compared
// case-insensitively after trimming, the first matching line wins, and an absent restriction and
// an empty value both give "".
std::string Restriction(const std::vector<std::string> &lines, const char *name)
{
    for (const std::string &line : lines) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && SameTextAscii(TrimText(line.substr(0, eq)), name))
            return TrimText(line.substr(eq + 1));
    }
    return {};
}

std::string RequireTableName(const std::vector<std::string> &restrictions)
{
    std::string name = Restriction(restrictions, "TABLE_NAME");
    if (name.empty()) {
        // snprintf cuts a long message to the buffer rather than writing past it.
        char buf[96];
        std::snprintf(buf, sizeof buf, LiteMsg::RestrictionMustBeSet, "TABLE_NAME");
        throw Exception(buf);
    }
    return name;
}

// The schema table of the database named by TABLE_SCHEMA: an attached database answers for itself.
std::string MasterOf(const std::vector<std::string> &restrictions)
{
    const std::string schema = Restriction(restrictions, "TABLE_SCHEMA");
    // Only the schema name is spliced into the query text, quoted; table names are always bound as
    // parameters.
    return schema.empty() ? std::string("sqlite_master") : QuoteSqlName(schema) + ".sqlite_master";
}

// Each dot-separated part loses surrounding double quotes.
std::string NormalizeName(const std::string &name)
{
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t dot = name.find('.', start);
        std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Example: "main"."Orders" becomes main.Orders, while a part quoted on one side only keeps
        // its quote.
        if (part.size() >= 2 && part.front() == '"' && part.back() == '"')
            part = part.substr(1, part.size() - 2);
        out += part;
        if (dot == std::string::npos)
            return out;
        out += '.';
        start = dot + 1;
    }
}

// Runs one schema query, read completely; rows of text values (NULL as empty).
class TSchemaQuery {
public:
    explicit TSchemaQuery(TLiteConnection *c)
    {
        // FetchAll makes Open read every row, which Run relies on to copy the whole result before
        // Close.
        FRecordSet.SetConnection(c);
        FRecordSet.FetchAll = true;
        FRecordSet.FlatBuffers = false;
    }
    std::vector<std::vector<std::string>> Run(const std::string &sql, const std::vector<std::string> &params = {})
    {
        FRecordSet.Command().SetSQL(sql);
        auto &list = FRecordSet.Command().Params();
        // Parameters are bound by position and as strings; surplus values or surplus parameters
        // are left alone.
        for (size_t i = 0; i < list.size() && i < params.size(); ++i) {
            list[i].DataType = fdtString;
            list[i].Value = params[i];
        }
        FRecordSet.Open();
        std::vector<std::vector<std::string>> rows;
        const TLiteRowStore &store = FRecordSet.Rows();
        for (int r = 0; r < store.RowCount(); ++r) {
            std::vector<std::string> row;
            for (int f = 0; f < store.FieldCount(); ++f) {
                const TLiteCell c = store.Get(r, f);
                // Integer cells become decimal text; every other kind is read through its bytes.
                row.push_back(c.Kind == ckInteger ? std::to_string(c.Int) : std::string(c.Bytes));
            }
            rows.push_back(std::move(row));
        }
        // Closing lets the same record set run the next query.
        FRecordSet.Close();
        return rows;
    }

private:
    TLiteRecordSet FRecordSet;
};

std::string CreateTableText(TSchemaQuery &q, const std::string &master, const std::string &table)
{
    // The match is case-insensitive on both sides: the name column is lowered in SQL and the
    // parameter in code. The first row wins, and a table with no row gives "".
    const auto rows =
        q.Run("SELECT sql FROM " + master + " WHERE Lower(name) = :name AND type = 'table'", {LowerCaseAscii(table)});
    return rows.empty() ? std::string() : rows.front()[0];
}

std::vector<std::vector<std::string>> IndexTexts(TSchemaQuery &q, const std::string &master, const std::string &table)
{
    // The engine's automatic indexes have no SQL text, so only indexes made by CREATE INDEX come
    // back; the keys made by constraints are rebuilt from the table text instead.
    return q.Run("SELECT name, sql FROM " + master +
                     " WHERE Lower(tbl_name) = :name AND type = 'index' AND sql is not null",
                 {LowerCaseAscii(table)});
}

// CREATE UNIQUE INDEX ...: the second word, not any "unique" in a name.
bool HasUnique(const std::string &sql)
{
    // The first token is CREATE, and the second word is UNIQUE only for unique indexes, so "CREATE
    // INDEX unique_x" is not unique.
    TLiteParser p(sql, SchemaTextOptions());
    p.Next();
    return TLiteParser::WordOf(p.Next()) == "unique";
}
} // namespace

TLiteMetaData::TLiteMetaData(TLiteConnection *connection) : FConnection(connection) {}

std::vector<std::string> TLiteMetaData::MetaDataKinds()
{
    // This order is the row order of the MetaDataKinds and Restrictions answers.
    return {"MetaDataKinds",       "Restrictions", "Tables",       "Columns",    "Procedures",
            "ProcedureParameters", "Indexes",      "IndexColumns", "Constraints"};
}

std::vector<std::string> TLiteMetaData::RestrictionsOf(const std::string &kind)
{
    const std::string k = LowerCaseAscii(TrimText(kind));
    if (k == "tables")
        return {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"};
    if (k == "columns")
        return {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"};
    if (k == "indexes" || k == "indexcolumns")
        return {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_NAME"};
    if (k == "constraints")
        return {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "CONSTRAINT_NAME", "CONSTRAINT_TYPE"};
    if (k == "procedures")
        return {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PROCEDURE_TYPE"};
    if (k == "procedureparameters")
        return {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PARAMETER_NAME"};
    if (k == "restrictions")
        return {"METAINFO_NAME"};
    return {};
}

void TLiteMetaData::GetMetaData(const std::string &kindName, const std::vector<std::string> &restrictions,
                                std::vector<TLiteFieldDesc> &fields, TLiteRowStore &rows)
{
    // The checks before TAnswer matter: its constructor clears the caller's fields and resets the
    // rows. An unsupported kind or a missing TABLE_NAME therefore throws with both left as they
    // were.
    const std::string kind = LowerCaseAscii(TrimText(kindName));
    if (LayoutOf(kind).empty())
        throw Exception("Unsupported metadata kind");
    if (kind == "columns" || kind == "indexes" || kind == "indexcolumns")
        RequireTableName(restrictions);
    TAnswer answer(kind, fields, rows);
    TSchemaQuery q(FConnection);
    const std::string master = MasterOf(restrictions);

    if (kind == "metadatakinds") {
        for (const std::string &k : MetaDataKinds()) {
            answer.AddRow();
            answer.Text("METAINFO_NAME", k);
        }
    } else if (kind == "restrictions") {
        // METAINFO_NAME filters case-insensitively, and an empty value lists every kind. A kind
        // with no restrictions contributes no rows.
        const std::string only = Restriction(restrictions, "METAINFO_NAME");
        for (const std::string &k : MetaDataKinds()) {
            if (!only.empty() && !SameTextAscii(only, k))
                continue;
            for (const std::string &r : RestrictionsOf(k)) {
                answer.AddRow();
                answer.Text("METAINFO_NAME", k);
                answer.Text("RESTRICTION_NAME", r);
            }
        }
    } else if (kind == "tables") {
        const std::string name = Restriction(restrictions, "TABLE_NAME");
        const std::string types = Restriction(restrictions, "TABLE_TYPE");
        std::vector<std::string> selected;
        // Example: TABLE_TYPE = "VIEW, table" selects both. "index" selects neither, and the list
        // becomes '' so that IN ('') stays valid SQL and matches nothing.
        for (const char *candidate : {"table", "view"}) {
            bool take = types.empty();
            size_t start = 0;
            // The test start <= size still examines the empty item after a trailing comma.
            while (!take && start <= types.size()) {
                const size_t comma = types.find(',', start);
                const std::string item =
                    TrimText(types.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                take = SameTextAscii(item, candidate);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
            if (take)
                selected.push_back(QuoteSqlText(candidate));
        }
        std::string list;
        for (const std::string &s : selected)
            list += (list.empty() ? "" : ", ") + s;
        if (list.empty())
            list = "''";
        std::vector<std::string> params;
        std::string nameClause;
        if (!name.empty()) {
            nameClause = "name = :name AND ";
            // The name is compared exactly here, unlike the case-insensitive table lookups of the
            // other kinds.
            params.push_back(NormalizeName(name));
        }
        for (const auto &row :
             q.Run("SELECT name, type FROM " + master + " WHERE " + nameClause + "type IN (" + list + ") ORDER BY name",
                   params)) {
            answer.AddRow();
            answer.Text("TABLE_NAME", row[0]);
            answer.Text("TABLE_TYPE", row[1]);
        }
    } else if (kind == "columns") {
        const std::string table = RequireTableName(restrictions);
        const std::string column = Restriction(restrictions, "COLUMN_NAME");
        const std::string sql = CreateTableText(q, master, table);
        TTableMembers m;
        if (!sql.empty())
            ParseCreateTable(sql, m);
        // POSITION is the 1-based place in the parsed column list. An unknown table gives no rows,
        // since m stays empty.
        for (size_t i = 0; i < m.Columns.size(); ++i) {
            const TColumnInfo &c = m.Columns[i];
            if (!column.empty() && LowerCaseAscii(column) != LowerCaseAscii(c.Name))
                continue;
            answer.AddRow();
            answer.Text("TABLE_NAME", table);
            answer.Text("COLUMN_NAME", c.Name);
            answer.Int("POSITION", static_cast<int64_t>(i) + 1);
            answer.Text("DATA_TYPE", c.DataType);
            // NULLABLE derives only from IsAutoInc: the row id alias gets 0 and every other column
            // gets 1.
            answer.Int("NULLABLE", c.IsAutoInc ? 0 : 1);
            answer.Text("DEFAULT_VALUE", c.DefaultValue);
        }
    } else if (kind == "indexes" || kind == "indexcolumns") {
        const std::string table = RequireTableName(restrictions);
        // Only index columns honour a UNIQUE restriction, and only "0" or "1" filters; any other
        // value is ignored.
        const std::string unique = kind == "indexcolumns" ? Restriction(restrictions, "UNIQUE") : std::string();
        const std::string sql = CreateTableText(q, master, table);
        TTableMembers m;
        if (!sql.empty())
            ParseCreateTable(sql, m);
        // The constraint-made keys are all unique, so UNIQUE=0 skips them. Example: "id INTEGER
        // PRIMARY KEY, code TEXT UNIQUE" gives autoindex0 on id and autoindex1 on code, numbered
        // by their place in m.Indexes.
        if (unique != "0") {
            for (size_t k = 0; k < m.Indexes.size(); ++k) {
                const std::string indexName = "autoindex" + std::to_string(k);
                if (kind == "indexes") {
                    answer.AddRow();
                    answer.Text("TABLE_NAME", table);
                    answer.Text("INDEX_NAME", indexName);
                    answer.Int("UNIQUE", 1);
                    continue;
                }
                for (size_t p = 0; p < m.Indexes[k].size(); ++p) {
                    answer.AddRow();
                    answer.Text("TABLE_NAME", table);
                    answer.Text("INDEX_NAME", indexName);
                    answer.Text("COLUMN_NAME", m.Columns[static_cast<size_t>(m.Indexes[k][p])].Name);
                    answer.Int("COLUMN_POSITION", static_cast<int64_t>(p) + 1);
                    answer.Text("SORT_ORDER", "ASC");
                }
            }
        }
        // This loop must follow the constraint keys, because ParseIndexColumns replaces m.Indexes
        // and keeps only m.Columns for resolving names.
        for (const auto &row : IndexTexts(q, master, table)) {
            const std::string &indexSql = row[1];
            if (indexSql.empty())
                continue;
            if ((unique == "0" && HasUnique(indexSql)) || (unique == "1" && !HasUnique(indexSql)))
                continue;
            // An index text with no "(" is skipped rather than reported as empty.
            if (!ParseIndexColumns(indexSql, m))
                continue;
            if (kind == "indexes") {
                answer.AddRow();
                answer.Text("TABLE_NAME", table);
                answer.Text("INDEX_NAME", row[0]);
                answer.Int("UNIQUE", HasUnique(indexSql) ? 1 : 0);
                continue;
            }
            // COLUMN_POSITION counts only the columns the parse could resolve, and SORT_ORDER is
            // always ASC because the parse keeps no direction.
            const TIndexInfo &key = m.Indexes.front();
            for (size_t p = 0; p < key.size(); ++p) {
                answer.AddRow();
                answer.Text("TABLE_NAME", table);
                answer.Text("INDEX_NAME", row[0]);
                answer.Text("COLUMN_NAME", m.Columns[static_cast<size_t>(key[p])].Name);
                answer.Int("COLUMN_POSITION", static_cast<int64_t>(p) + 1);
                answer.Text("SORT_ORDER", "ASC");
            }
        }
    }
    // Procedures, procedure parameters and constraints: the layout without rows.
}
