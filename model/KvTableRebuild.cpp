/*
 * Rebuilds a table into a planned column layout, and reports beforehand what would block it or be
 * lost. Execute refuses while a transaction is open, raises the first obstacle, turns foreign-key
 * enforcement off if it was on, and calls Run inside one transaction. Run renames carried columns
 * in place, copies the rows to a temp table, then drops and re-creates the table from Layout and
 * the surviving constraints. It then copies the rows back, restores the AUTOINCREMENT counter,
 * re-creates the kept indexes and triggers, and compares foreign_key_check with its earlier
 * result. The table object changes only after COMMIT.
 */
#include "model/KvTableRebuild.h"

#include "dac/DbConnection.h"
#include "dac/DbQuery.h"
#include "model/KvCreateTableSql.h"
#include "model/KvQuote.h"
#include "model/KvSchemaTokens.h"
#include "model/KvSqliteDataBase.h"
#include "base/Exception.h"
#include "sqlite/LiteParser.h"
#include "base/TextUtil.h"

#include <algorithm>
#include <set>

namespace {
// Membership with ASCII case ignored, the way the engine compares names.
bool Contains(const std::vector<std::string> &names, const std::string &name)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string &n) { return SameTextAscii(n, name); });
}

// Runs one query and returns every row, each field as text, in select order; empty when no row
// matches.
std::vector<std::vector<std::string>> Rows(TDbConnection &conn, const std::string &sql)
{
    TDbQuery q(&conn);
    q.SQL.Add(sql);
    q.Open();
    std::vector<std::vector<std::string>> rows;
    for (; !q.Eof(); q.Next()) {
        std::vector<std::string> row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row.push_back(q.Fields(i).AsString());
        rows.push_back(std::move(row));
    }
    q.Close();
    return rows;
}

std::string SchemaOf(const TKvSqliteDataBase &db) { return db.IsMainDb() ? std::string("main") : db.DbName(); }
} // namespace

namespace {
// A column definition with a clause the designer cannot express.
bool IsInexpressible(const TKvSourceItem &column)
{
    // Matched at the column's top level, so words inside a CHECK or DEFAULT expression do not
    // count; "as" covers GENERATED ALWAYS AS and the short AS form, "conflict" covers ON CONFLICT.
    static const char *const columnWords[] = {"check", "references", "collate", "generated", "as", "conflict"};
    return std::any_of(std::begin(columnWords), std::end(columnWords),
                       [&](const char *w) { return column.HasWord(w); });
}
} // namespace

// Each flagged column definition comes first, in column order; the table options, when present,
// come last.
std::vector<std::string> KvInexpressibleClauses(const std::string &createSql)
{
    const TKvTableSource source = KvReadTableSource(createSql);
    std::vector<std::string> clauses;
    for (const TKvSourceItem &column : source.Columns)
        if (IsInexpressible(column))
            clauses.push_back(column.Text);
    if (!source.Options.empty())
        clauses.push_back(source.Options);
    return clauses;
}

TKvTableRebuild::TKvTableRebuild(TKvSqliteTable &table, std::string newName, std::vector<TKvColumnPlan> columns)
    : FTable(table), FNewName(std::move(newName)), FColumns(std::move(columns))
{}

// Loaded columns that no plan carries, by SourceName with case ignored; for example, columns a, b,
// c with plans carrying a and c give ["b"].
std::vector<std::string> TKvTableRebuild::DeletedColumns() const
{
    std::vector<std::string> deleted;
    for (int i = 0; i < FTable.FieldCount(); ++i) {
        const std::string &name = FTable.FieldItems(i)->FieldName();
        const bool kept = std::any_of(FColumns.begin(), FColumns.end(),
                                      [&](const TKvColumnPlan &c) { return SameTextAscii(c.SourceName, name); });
        if (!kept)
            deleted.push_back(name);
    }
    return deleted;
}

// Every view of the database (a view may read this table without being tied to it), plus this
// table's own indexes and triggers; entries without SQL text, such as automatic indexes, are left
// out.
std::vector<TKvTableRebuild::TSchemaObject> TKvTableRebuild::Dependants(TDbConnection &conn) const
{
    std::vector<TSchemaObject> objects;
    const std::string sql =
        "select type, name, sql from " + FTable.Owner()->MasterTable() +
        " where sql is not null and (type = 'view' or (type in ('index','trigger') and tbl_name = " +
        KvQuoteText(FTable.TableName()) + " collate nocase)) order by rowid";
    for (auto &row : Rows(conn, sql))
        objects.push_back({row[0], row[1], row[2]});
    return objects;
}

// Works on identifier tokens alone. An index or trigger belongs to this table, so one deleted name
// is enough. A view must also name the table somewhere, so "select b from t2" does not count
// against a deleted b of another table.
bool TKvTableRebuild::UsesDeletedColumn(const TSchemaObject &object, const std::vector<std::string> &deleted) const
{
    bool usesColumn = false;
    bool namesTable = object.Type != "view";
    for (const TLiteToken &tok : KvSchemaTokens(object.Sql)) {
        if (tok.Kind != TLiteTokenKind::Ident)
            continue;
        const std::string name = TLiteParser::NameOf(tok);
        usesColumn = usesColumn || Contains(deleted, name);
        namesTable = namesTable || SameTextAscii(name, FTable.TableName());
    }
    return usesColumn && namesTable;
}

std::string TKvTableRebuild::TLoaded::StoredDefault(const std::string &column) const
{
    for (size_t i = 0; i < Names.size(); ++i)
        if (SameTextAscii(Names[i], column))
            return Defaults[i];
    return {};
}

TKvTableRebuild::TLoaded TKvTableRebuild::Load(TDbConnection &conn) const
{
    TLoaded loaded;
    loaded.Source = KvReadTableSource(FTable.DDLSql());
    for (const auto &row :
         Rows(conn, "select name, dflt_value, pk from pragma_table_xinfo(" + KvQuoteText(FTable.TableName()) + ", " +
                        KvQuoteText(SchemaOf(*FTable.Owner())) + ")")) {
        loaded.Names.push_back(row[0]);
        loaded.Defaults.push_back(row[1]);
        loaded.KeyPositions.push_back(std::atoi(row[2].c_str()));
    }
    return loaded;
}

// One flag per table constraint, in the same order as source.Constraints, so callers can index
// both together.
std::vector<bool> TKvTableRebuild::DroppedConstraints(const TKvTableSource &source) const
{
    const std::vector<std::string> deleted = DeletedColumns();
    std::vector<bool> dropped;
    for (const TKvSourceItem &c : source.Constraints)
        dropped.push_back(
            std::any_of(deleted.begin(), deleted.end(), [&](const std::string &d) { return c.Names(d); }));
    return dropped;
}

// True only when a table constraint with PRIMARY at its top level survives the deletions.
bool TKvTableRebuild::KeepsTableKey(const TKvTableSource &source) const
{
    const std::vector<bool> dropped = DroppedConstraints(source);
    for (size_t i = 0; i < dropped.size(); ++i)
        if (!dropped[i] && source.Constraints[i].HasWord("primary"))
            return true;
    return false;
}

// How each planned column is written. What the user did not change comes from the table as loaded: a
// default as the engine stores it, a UNIQUE only where the column's own definition has one (a UNIQUE over
// several columns stays a table constraint), and no key of the column's own where the table's key is a
// table constraint.
std::vector<TKvColumnSql> TKvTableRebuild::Layout(const TLoaded &loaded) const
{
    const bool tableKey = loaded.Source.HasTableKey();
    std::vector<TKvColumnSql> layout;
    for (const TKvColumnPlan &plan : FColumns) {
        const TKvFieldInfo &d = *plan.Definition;
        const TKvFieldInfo *was = plan.SourceName.empty() ? nullptr : FTable.FindField(plan.SourceName);
        TKvColumnSql c;
        c.Definition = &d;
        const std::string typed = d.DefaultValue().AsString();
        const std::string stored = was ? loaded.StoredDefault(plan.SourceName) : std::string();
        // An unchanged default keeps the engine's stored text; for example, a stored "0" with the
        // designer also showing "0" writes the stored form, and any other text goes through
        // KvDefaultSql.
        c.Default = !stored.empty() && typed == stored ? KvStoredDefaultSql(stored) : KvDefaultSql(typed);
        const TKvSourceItem *source = was ? loaded.Source.Column(plan.SourceName) : nullptr;
        // When the UNIQUE flag is unchanged, only a UNIQUE word in the column's own definition
        // counts, so a column covered by a multi-column UNIQUE constraint does not get one of its
        // own.
        c.Unique = was && d.isUnique() == was->isUnique() ? source && source->HasWord("unique") : d.isUnique();
        // A column that was already auto-add under a table PRIMARY KEY constraint gets no
        // AUTOINCREMENT of its own.
        c.AutoIncrement = d.IsAutoAdd() && !(tableKey && was && was->IsAutoAdd());
        // A column-level PRIMARY KEY is written only when no table constraint holds the key.
        c.Key = !tableKey && d.IsPrimaryKey() && !d.IsAutoAdd();
        layout.push_back(c);
    }
    return layout;
}

std::vector<std::string> TKvTableRebuild::Obstacles()
{
    TKvSqliteDataBase &db = *FTable.Owner();
    TDbConnection &conn = db.LiveConnection();
    const TLoaded loaded = Load(conn);
    std::vector<std::string> obstacles;
    // KvAutoIncrementProblem returns empty text when the layout raises no problem.
    const std::string autoIncrement = KvAutoIncrementProblem(Layout(loaded), KeepsTableKey(loaded.Source));
    if (!autoIncrement.empty())
        obstacles.push_back(autoIncrement);
    const std::vector<std::string> deleted = DeletedColumns();
    // The foreign-key checks below concern deleted columns only.
    if (deleted.empty())
        return obstacles;
    bool keyDeleted = false;
    // Set when any deleted column has a key position, which a foreign key naming no parent columns
    // would rely on.
    for (size_t i = 0; i < loaded.Names.size(); ++i)
        keyDeleted = keyDeleted || (loaded.KeyPositions[i] > 0 && Contains(deleted, loaded.Names[i]));
    // A foreign key names its parent's columns, or means the parent's key when it names none.
    const std::string schema = KvQuoteText(SchemaOf(db));
    // Every table of this database whose foreign keys point at this table, the table itself
    // included; there is one row per referenced column.
    for (const auto &row :
         Rows(conn, "select m.name, f.\"to\" from " + db.MasterTable() + " m, pragma_foreign_key_list(m.name, " +
                        schema + ") f where m.type = 'table' and f.\"table\" = " + KvQuoteText(FTable.TableName()) +
                        " collate nocase")) {
        const bool usesDeleted = row[1].empty() ? keyDeleted : Contains(deleted, row[1]);
        const std::string line = KvRebuildMsg::Table + row[0] + KvRebuildMsg::Referenced +
                                 (row[1].empty() ? std::string(KvRebuildMsg::Key) : row[1]);
        // A child table may refer to the same column through several foreign keys, so each line is
        // added once.
        if (usesDeleted && std::find(obstacles.begin(), obstacles.end(), line) == obstacles.end())
            obstacles.push_back(line);
    }
    return obstacles;
}

std::vector<std::string> TKvTableRebuild::Losses()
{
    std::vector<std::string> losses;
    const std::vector<std::string> deleted = DeletedColumns();
    const TKvTableSource source = KvReadTableSource(FTable.DDLSql());
    // A deleted column's clauses go with it.
    for (const TKvSourceItem &column : source.Columns)
        if (IsInexpressible(column) && !Contains(deleted, column.ColumnName))
            losses.push_back(KvRebuildMsg::Clause + column.Text);
    if (!source.Options.empty())
        losses.push_back(KvRebuildMsg::Clause + source.Options);
    if (deleted.empty())
        return losses;
    // Constraints can only be dropped when some column is deleted, so this is reached only then.
    const std::vector<bool> dropped = DroppedConstraints(source);
    for (size_t i = 0; i < dropped.size(); ++i)
        if (dropped[i])
            losses.push_back(KvRebuildMsg::Constraint + source.Constraints[i].Text + KvRebuildMsg::ConstraintDropped);
    for (const TSchemaObject &o : Dependants(FTable.Owner()->LiveConnection())) {
        if (!UsesDeletedColumn(o, deleted))
            continue;
        // The object's kind, as a readable prefix for the line.
        const std::string kind = o.Type == "index" ? "索引 " : o.Type == "trigger" ? "触发器 " : "视图 ";
        losses.push_back(kind + o.Name + (o.Type == "view" ? KvRebuildMsg::ViewBroken : KvRebuildMsg::IndexLost));
    }
    return losses;
}

// Any failed statement throws, which sends Execute through its rollback path.
void TKvTableRebuild::Exec(const std::string &sql)
{
    if (!FTable.Owner()->ExecSql(sql))
        throw Exception(KvRebuildMsg::Failed);
}

void TKvTableRebuild::Execute()
{
    TKvSqliteDataBase &db = *FTable.Owner();
    TDbConnection &conn = db.LiveConnection();
    // PRAGMA foreign_keys cannot change inside a transaction, and COMMIT would end someone else's work.
    if (conn.InTransaction())
        throw Exception(KvRebuildMsg::OpenTransaction);
    const std::vector<std::string> obstacles = Obstacles();
    if (!obstacles.empty())
        throw Exception(obstacles.front());
    const bool foreignKeys = Rows(conn, "PRAGMA foreign_keys").at(0).at(0) == "1";
    // Off, the DROP does not delete or refuse for the child rows of other tables.
    if (foreignKeys)
        Exec("PRAGMA foreign_keys=OFF");
    try {
        conn.StartTransaction();
        try {
            Run(conn);
            conn.Commit();
        } catch (...) {
            if (conn.InTransaction())
                conn.Rollback();
            throw;
        }
    } catch (...) {
        if (foreignKeys)
            Exec("PRAGMA foreign_keys=ON");
        throw;
    }
    if (foreignKeys)
        Exec("PRAGMA foreign_keys=ON");

    // The object follows the database only now that the change is committed.
    FTable.StoreTableName(FNewName);
    // Rereads the stored CREATE text under the new name, since the rename rewrote it.
    const auto ddl = Rows(conn, "select sql from " + db.MasterTable() +
                                    " where type = 'table' and name = " + KvQuoteText(FNewName) + " collate nocase");
    if (!ddl.empty())
        FTable.PutDDLSql(ddl.front().front());
    FTable.RefreshTableInfo();
    TKvSchemaRefresh refresh(db);
    FTable.RefreshIndexInfo();
    FTable.RefreshTriggers();
}

// Renames the carried columns whose name changes, by the engine, which carries the rename into the
// table's indexes and triggers, views and the foreign keys of other tables. Every such column first gets a
// free name, so that names may be swapped or taken over from a deleted column. The result: the current name
// of each planned column's data (empty for a new column).
std::vector<std::string> TKvTableRebuild::RenameColumns()
{
    // Qualified with the attached database's name where needed, so the renames reach the right
    // schema.
    const std::string table = FTable.Owner()->QualifiedName(FTable.TableName());
    std::vector<std::string> taken;
    // Old and new names are both reserved, so a parked name collides with neither.
    for (int i = 0; i < FTable.FieldCount(); ++i)
        taken.push_back(FTable.FieldItems(i)->FieldName());
    for (const TKvColumnPlan &c : FColumns)
        taken.push_back(c.Definition->FieldName());
    int counter = 0;
    // The counter runs across calls, so the names go orv_column_1, orv_column_2 and onward,
    // skipping any that are taken.
    auto freeName = [&] {
        std::string name;
        do
            name = "orv_column_" + std::to_string(++counter);
        while (Contains(taken, name));
        taken.push_back(name);
        return name;
    };
    auto rename = [&](const std::string &from, const std::string &to) {
        Exec("ALTER TABLE " + table + " RENAME COLUMN " + KvQuoteName(from) + " TO " + KvQuoteName(to));
    };

    std::vector<std::string> sources;
    std::vector<size_t> renamed;
    for (size_t i = 0; i < FColumns.size(); ++i) {
        sources.push_back(FColumns[i].SourceName);
        // A plain comparison, so a change of case alone (a to A) also goes through a parked name.
        if (!sources[i].empty() && sources[i] != FColumns[i].Definition->FieldName()) {
            const std::string parked = freeName();
            rename(sources[i], parked);
            sources[i] = parked;
            renamed.push_back(i);
        }
    }
    // Without a rename, no name can clash with a deleted column.
    if (renamed.empty())
        return sources;
    // A deleted column whose name a carried column takes steps aside.
    for (const std::string &gone : DeletedColumns())
        for (size_t i : renamed)
            if (SameTextAscii(gone, FColumns[i].Definition->FieldName())) {
                // One free name is enough for each deleted column.
                rename(gone, freeName());
                break;
            }
    // Second pass, after all columns are parked: swapping a and b goes a to orv_column_1, b to
    // orv_column_2, then orv_column_1 to b and orv_column_2 to a.
    for (size_t i : renamed) {
        rename(sources[i], FColumns[i].Definition->FieldName());
        sources[i] = FColumns[i].Definition->FieldName();
    }
    return sources;
}

// An index or trigger text of an attached database, with its name qualified by that database, so that the
// engine does not create it in the main database.
std::string TKvTableRebuild::InSchema(const std::string &createSql) const
{
    const TKvSqliteDataBase &db = *FTable.Owner();
    if (db.IsMainDb())
        return createSql;
    // The name follows the first INDEX or TRIGGER word, so CREATE UNIQUE INDEX is covered too.
    const std::vector<TLiteToken> tokens = KvSchemaTokens(createSql);
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!KvIsWord(tokens[i], "index") && !KvIsWord(tokens[i], "trigger"))
            continue;
        size_t n = i + 1;
        if (n < tokens.size() && KvIsWord(tokens[n], "if"))
            n += 3; // IF NOT EXISTS
        // A name that is already qualified (the next token is ".") or missing leaves the text
        // unchanged.
        if (n >= tokens.size() || (n + 1 < tokens.size() && KvIsSymbol(tokens[n + 1], ".")))
            return createSql;
        // Inserts the quoted database name and a dot right before the name token, keeping the rest
        // of the text byte for byte.
        return createSql.substr(0, tokens[n].Offset) + KvQuoteName(db.DbName()) + "." +
               createSql.substr(tokens[n].Offset);
    }
    return createSql;
}

void TKvTableRebuild::Run(TDbConnection &conn)
{
    TKvSqliteDataBase &db = *FTable.Owner();
    const std::string schema = db.IsMainDb() ? std::string("main") : KvQuoteName(db.DbName());
    const std::string pragma = "PRAGMA " + schema + ".";
    // Violations that already existed; only new ones fail the rebuild, compared as whole rows.
    const auto before = Rows(conn, pragma + "foreign_key_check");
    const std::set<std::vector<std::string>> known(before.begin(), before.end());

    const TLoaded loaded = Load(conn);
    const std::vector<TKvColumnSql> layout = Layout(loaded);
    const std::vector<bool> dropped = DroppedConstraints(loaded.Source);
    const std::vector<std::string> deleted = DeletedColumns();
    // Views are not re-created: DROP TABLE leaves them in the schema as text. Indexes and triggers
    // go with the table, so the usable ones are kept for re-creation.
    std::vector<TSchemaObject> keep;
    for (const TSchemaObject &o : Dependants(conn))
        if (o.Type != "view" && !UsesDeletedColumn(o, deleted))
            keep.push_back(o);
    // The renames must run before the texts are read again below, so the kept objects are
    // re-created with the new column names.
    const std::vector<std::string> sources = RenameColumns();
    // The table constraints as the renames left them.
    std::vector<std::string> constraints;
    const auto renamed = Rows(conn, "select sql from " + db.MasterTable() + " where type = 'table' and name = " +
                                        KvQuoteText(FTable.TableName()) + " collate nocase");
    // Falls back to the object's CREATE text when the schema row is not found.
    const TKvTableSource now = KvReadTableSource(renamed.empty() ? FTable.DDLSql() : renamed.front().front());
    // Renames change names, not the number of constraints, so position i still lines up with
    // dropped[i].
    for (size_t i = 0; i < now.Constraints.size() && i < dropped.size(); ++i)
        if (!dropped[i])
            constraints.push_back(now.Constraints[i].Text);
    // The texts as the renames left them.
    std::vector<TSchemaObject> texts;
    // Matched by type and name to the objects chosen before the renames, now with their rewritten
    // texts.
    for (const TSchemaObject &o : Dependants(conn))
        for (const TSchemaObject &k : keep)
            if (o.Type == k.Type && o.Name == k.Name)
                texts.push_back(o);

    const std::string table = db.QualifiedName(FTable.TableName());
    // The AUTOINCREMENT counter goes with the DROP; the new table must not hand out used keys again.
    const std::string sequence = schema + ".sqlite_sequence";
    const std::string ownRow = " where name = " + KvQuoteText(FTable.TableName()) + " collate nocase";
    std::string counter;
    // sqlite_sequence exists only once some table has used AUTOINCREMENT; reading it otherwise
    // would fail.
    if (!Rows(conn, "select 1 from " + db.MasterTable() + " where name = 'sqlite_sequence'").empty())
        for (const auto &row : Rows(conn, "select seq from " + sequence + ownRow))
            counter = row.at(0);
    // The copy keeps the column names as the renames left them, which sources refers to.
    const std::string copy = "temp." + KvQuoteName(FTable.UnusedName("orv_rebuild_"));
    Exec("CREATE TEMP TABLE " + copy + " AS SELECT * FROM " + table);
    Exec("DROP TABLE " + table);
    // Created under the old name; the rename to FNewName comes last.
    Exec(KvCreateTableText(db, FTable.TableName(), layout, constraints));
    std::string into, from;
    // Only carried columns are listed, so new columns take their defaults; for example, carried a
    // and new n give INSERT INTO t("a") SELECT "a" FROM the copy.
    for (size_t i = 0; i < FColumns.size(); ++i) {
        if (sources[i].empty())
            continue;
        into += (into.empty() ? "" : ",") + KvQuoteName(FColumns[i].Definition->FieldName());
        from += (from.empty() ? "" : ",") + KvQuoteName(sources[i]);
    }
    // Without a carried column every row still comes back, with the new columns' defaults.
    Exec(into.empty() ? "INSERT INTO " + table + "(rowid) SELECT NULL FROM " + copy
                      : "INSERT INTO " + table + "(" + into + ") SELECT " + from + " FROM " + copy);
    const bool autoIncrement =
        std::any_of(FColumns.begin(), FColumns.end(), [](const TKvColumnPlan &c) { return c.Definition->IsAutoAdd(); });
    if (!counter.empty() && autoIncrement) {
        // The counter is read back as text; "+0" turns the quoted value into a number again.
        const std::string value = KvQuoteText(counter) + "+0";
        // max keeps whichever counter is larger if the insert above already wrote a row for the
        // table.
        Exec("UPDATE " + sequence + " SET seq = max(seq, " + value + ")" + ownRow);
        Exec("INSERT INTO " + sequence + "(name, seq) SELECT " + KvQuoteText(FTable.TableName()) + ", " + value +
             " WHERE NOT EXISTS (SELECT 1 FROM " + sequence + ownRow + ")");
    }
    // Re-created only after the rows are back, so a trigger does not fire on the copy.
    for (const TSchemaObject &o : texts)
        Exec(InSchema(o.Sql));
    Exec("DROP TABLE " + copy);
    // The table is renamed after its indexes and triggers exist again, so the rename carries them
    // along.
    if (FNewName != FTable.TableName())
        for (const std::string &sql : FTable.RenameSql(FNewName))
            Exec(sql);

    // A new violation throws inside the transaction, and Execute then rolls everything back.
    for (const auto &row : Rows(conn, pragma + "foreign_key_check"))
        if (!known.count(row))
            throw Exception(KvRebuildMsg::ForeignKeyCheck);
}
