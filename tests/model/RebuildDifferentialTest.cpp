// A differential test of the designer's rebuild: random tables with random designer edits, each rebuilt
// by the model and compared, through the sqlite3 shell, with the same table created directly from the
// intended definition. What the rebuild lists as lost is left out of the intended definition; nothing else
// may differ. An edit that must be refused leaves the file byte for byte as it was.
// ORV_REBUILD_CASES sets the number of cases (200 by default), ORV_REBUILD_SEED the seed.
#include "ModelFixture.h"
#include "model/KvSqliteDataBase.h"
#include "model/KvTableRebuild.h"
#include "base/Exception.h"

#include <cstdlib>
#include <fstream>
#include <random>

namespace {
std::string Q(const std::string &name) // a name as the generator writes it
{
    std::string r = "\"";
    for (char c : name)
        r += c == '"' ? std::string("\"\"") : std::string(1, c);
    return r + "\"";
}

std::string Lit(const std::string &text) { return "'" + text + "'"; } // texts of the generator have no quote

std::string Join(const std::vector<std::string> &items, const std::string &sep)
{
    std::string r;
    for (size_t i = 0; i < items.size(); ++i)
        r += (i ? sep : "") + items[i];
    return r;
}

// A default as written in CREATE TABLE, or typed in the column dialog, with the dflt_value the engine
// then stores.
struct TDefault {
    const char *Sql, *Stored;
};
const TDefault StoredDefaults[] = {
    {"5", "5"},
    {"-3", "-3"},
    {"+7", "+7"},
    {"1.5", "1.5"},
    {"'x'", "'x'"},
    {"'it''s'", "'it''s'"},
    {"NULL", "NULL"},
    {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
    {"CURRENT_DATE", "CURRENT_DATE"},
    {"(datetime('now'))", "datetime('now')"},
    {"(1+2)", "1+2"},
    {"(lower('AB'))", "lower('AB')"},
    {"X'00ff'", "X'00ff'"},
    {"abc", "abc"},
    {"TRUE", "TRUE"},
    {"('x' || 'y')", "'x' || 'y'"},
};
// Typed in the column dialog for a new column; none depends on the time of day.
const TDefault TypedDefaults[] = {
    {"7", "7"},
    {"-2.5", "-2.5"},
    {"(2*3)", "2*3"},
    {"'q'", "'q'"},
    {"O'Brien", "'O''Brien'"},
    {"two words", "'two words'"},
    {"'x", "'''x'"},
    {"1, b text", "'1, b text'"},
    {"NULL", "NULL"},
    {"(upper('a'))", "upper('a')"},
    {"NOT", "'NOT'"},
    {"zz", "zz"},
};
const char *const Types[] = {"INTEGER",     "TEXT",          "REAL",    "NUMERIC", "BLOB",
                             "VARCHAR(20)", "DECIMAL(10,2)", "CHAR(5)", ""};

struct TCol {
    int Id; // identity across edits
    std::string Name, Type;
    std::string Default, Stored; // as written / as the engine stores it; empty for none
    bool NotNull = false, Unique = false, Key = false, AutoInc = false;
    std::string Clause; // COLLATE, CHECK or REFERENCES of the column; lost by the rebuild
    bool Parent = false; // its values are keys of the parent table
};

// A table constraint over columns (by identity).
struct TConstraint {
    std::string Kind; // "PRIMARY KEY", "UNIQUE", "CHECK", "FOREIGN KEY"
    std::vector<int> Cols;
};

struct TCase {
    std::string Table = "t";
    std::vector<TCol> Cols;
    std::vector<TConstraint> Constraints;
    std::vector<int> IndexCols; // one index over these, when not empty
    int TriggerCol = -1; // a trigger on UPDATE OF this column; -1: on INSERT
    int ViewCol = -1; // a view selecting this column
    int ChildCol = -1; // child(ref) refers to this column; -1: no child
    int Rows = 0;

    const TCol *Find(int id) const
    {
        for (const TCol &c : Cols)
            if (c.Id == id)
                return &c;
        return nullptr;
    }
    std::string NameOf(int id) const { return Find(id) ? Find(id)->Name : "?"; }
    std::string Names(const std::vector<int> &ids) const
    {
        std::vector<std::string> n;
        for (int id : ids)
            n.push_back(Q(NameOf(id)));
        return Join(n, ", ");
    }
    bool Has(int id) const { return Find(id) != nullptr; }

    std::string CreateSql(bool withClauses) const
    {
        std::vector<std::string> items;
        for (const TCol &c : Cols) {
            std::string s = Q(c.Name) + (c.Type.empty() ? "" : " " + c.Type);
            if (c.NotNull)
                s += " NOT NULL";
            if (c.Key)
                s += c.AutoInc ? " PRIMARY KEY AUTOINCREMENT" : " PRIMARY KEY";
            if (c.Unique)
                s += " UNIQUE";
            if (!c.Default.empty())
                s += " DEFAULT " + c.Default;
            if (withClauses && !c.Clause.empty())
                s += " " + c.Clause;
            items.push_back(s);
        }
        for (const TConstraint &k : Constraints) {
            if (k.Kind == "CHECK")
                items.push_back("CHECK (" + Q(NameOf(k.Cols[0])) + " IS NOT NULL OR " + Q(NameOf(k.Cols[0])) +
                                " IS NULL)");
            else if (k.Kind == "FOREIGN KEY")
                items.push_back("FOREIGN KEY(" + Names(k.Cols) + ") REFERENCES parent(pid)");
            else
                items.push_back(k.Kind + "(" + Names(k.Cols) + ")");
        }
        return "CREATE TABLE " + Q(Table) + "(" + Join(items, ", ") + ");";
    }
    // The table's indexes, trigger, view and child, as they stand for the current names.
    std::string Dependants(bool child) const
    {
        std::string sql;
        if (!IndexCols.empty() && std::all_of(IndexCols.begin(), IndexCols.end(), [&](int id) { return Has(id); }))
            sql += "CREATE INDEX t_ix ON " + Q(Table) + "(" + Names(IndexCols) + ");";
        if (TriggerCol < 0 || Has(TriggerCol))
            sql += "CREATE TRIGGER t_tr AFTER " +
                   (TriggerCol < 0 ? std::string("INSERT") : "UPDATE OF " + Q(NameOf(TriggerCol))) + " ON " + Q(Table) +
                   " BEGIN SELECT 1; END;";
        if (child && ChildCol >= 0)
            sql += "CREATE TABLE child(cid INTEGER PRIMARY KEY, ref REFERENCES " + Q(Table) + "(" +
                   Q(NameOf(ChildCol)) + "));";
        return sql;
    }
};

// A value of column c in row r that keeps every constraint of the generated tables.
std::string Value(const TCol &c, int r)
{
    if (c.Parent)
        return std::to_string(1 + r % 3);
    const bool numeric =
        c.Type == "INTEGER" || c.Type == "REAL" || c.Type == "NUMERIC" || c.Type.rfind("DECIMAL", 0) == 0;
    if (numeric)
        return std::to_string(r * 10 + c.Id);
    return Lit("v" + std::to_string(r) + "_" + std::to_string(c.Id));
}

class TGenerator {
public:
    explicit TGenerator(unsigned seed) : FRandom(seed) {}
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FRandom); }
    bool Chance(int percent) { return Pick(100) < percent; }

    TCase Table()
    {
        TCase t;
        const int count = 2 + Pick(4);
        for (int i = 0; i < count; ++i) {
            TCol c;
            c.Id = i;
            c.Name = std::string(1, static_cast<char>('a' + i)) + (Chance(20) ? " x" : "");
            c.Type = Types[Pick(std::size(Types))];
            if (Chance(60)) {
                const TDefault &d = StoredDefaults[Pick(std::size(StoredDefaults))];
                c.Default = d.Sql;
                c.Stored = d.Stored;
            }
            c.NotNull = Chance(30);
            c.Unique = Chance(20);
            const int clause = Pick(10);
            if (clause == 0)
                c.Clause = "COLLATE NOCASE";
            else if (clause == 1)
                c.Clause = "CHECK (" + Q(c.Name) + " IS NOT NULL OR 1)";
            else if (clause == 2)
                c.Clause = "REFERENCES parent(pid)";
            t.Cols.push_back(c);
        }
        // The key: none, a column's own, or a table constraint over one or two columns in either order.
        const int key = Pick(4);
        if (key == 1) {
            TCol &c = t.Cols[Pick(count)];
            c.Key = true;
            if (Chance(50)) {
                c.Type = "INTEGER";
                c.AutoInc = Chance(50);
            }
        } else if (key >= 2) {
            std::vector<int> ids = {Pick(count)};
            if (key == 3 && count > 1)
                ids.push_back((ids[0] + 1 + Pick(count - 1)) % count);
            t.Constraints.push_back({"PRIMARY KEY", ids});
        }
        if (count > 1 && Chance(40)) {
            const int a = Pick(count);
            t.Constraints.push_back({"UNIQUE", {a, (a + 1 + Pick(count - 1)) % count}});
        }
        if (Chance(20))
            t.Constraints.push_back({"CHECK", {Pick(count)}});
        if (Chance(20))
            t.Constraints.push_back({"FOREIGN KEY", {Pick(count)}});
        for (TCol &c : t.Cols)
            if (c.Clause.find("REFERENCES") != std::string::npos || Foreign(t, c.Id))
                c.Type = "INTEGER", c.Unique = false, c.Parent = true;
        if (Chance(50)) {
            t.IndexCols = {Pick(count)};
            if (Chance(50))
                t.IndexCols.push_back(Pick(count));
            if (t.IndexCols.size() == 2 && t.IndexCols[0] == t.IndexCols[1])
                t.IndexCols.pop_back();
        }
        t.TriggerCol = Chance(50) ? Pick(count) : -1;
        t.ViewCol = Chance(50) ? Pick(count) : -1;
        std::vector<int> unique;
        for (const TCol &c : t.Cols)
            if (c.Unique)
                unique.push_back(c.Id);
        if (!unique.empty() && Chance(60))
            t.ChildCol = unique[Pick(static_cast<int>(unique.size()))];
        t.Rows = 1 + Pick(3); // parent keys 1 to 3 stay distinct
        return t;
    }
    static bool Foreign(const TCase &t, int id)
    {
        for (const TConstraint &k : t.Constraints)
            if (k.Kind == "FOREIGN KEY" && k.Cols[0] == id)
                return true;
        return false;
    }

    std::mt19937 FRandom;
};

struct TRowEdit {
    std::unique_ptr<TKvFieldInfo> Def;
    std::string Source;
    int Id;
};

// The parent table, and the engine's sequence table (a table with an AUTOINCREMENT makes it, a rebuild
// does not drop it).
const char *const Prelude = "CREATE TABLE parent(pid INTEGER PRIMARY KEY); INSERT INTO parent VALUES(1),(2),(3);"
                            "CREATE TABLE z(i INTEGER PRIMARY KEY AUTOINCREMENT); DROP TABLE z;";

// The shell's files need no durability.
const char *const Quick = ".output /dev/null\nPRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF;\n.output stdout\n";

class RebuildDifferential : public ModelTest {
protected:
    std::string Setup(const TCase &t)
    {
        std::string sql = std::string("PRAGMA foreign_keys=ON;") + Prelude + t.CreateSql(true);
        for (int r = 0; r < t.Rows; ++r) {
            std::vector<std::string> values;
            for (const TCol &c : t.Cols)
                values.push_back(Value(c, r));
            sql += "INSERT INTO " + Q(t.Table) + " VALUES(" + Join(values, ",") + ");";
        }
        sql += t.Dependants(true);
        if (t.ChildCol >= 0)
            sql += "INSERT INTO child(ref) SELECT " + Q(t.NameOf(t.ChildCol)) + " FROM " + Q(t.Table) + ";";
        if (t.ViewCol >= 0)
            sql += "CREATE VIEW t_v AS SELECT " + Q(t.NameOf(t.ViewCol)) + " FROM " + Q(t.Table) + ";";
        return sql;
    }

    // What the shell reads of the table in a schema: rows, columns, indexes, foreign keys both ways, the
    // other objects, the checks.
    static std::string Reads(const std::string &schema, const TCase &t)
    {
        std::vector<std::string> cols;
        for (const TCol &c : t.Cols)
            cols.push_back("quote(" + Q(c.Name) + ")");
        const std::string args = "(" + Lit(t.Table) + ", " + Lit(schema) + ")";
        return "select " + Join(cols, "||'|'||") + " from " + schema + "." + Q(t.Table) +
               " order by 1;"
               "select cid, name, type, \"notnull\", dflt_value, pk, hidden from pragma_table_xinfo" +
               args +
               ";"
               "select case when l.origin = 'c' then l.name else '' end, l.\"unique\", l.origin, l.partial,"
               " (select group_concat(x.name || ' ' || x.coll || ' ' || x.desc, ',') from pragma_index_xinfo(l.name, " +
               Lit(schema) + ") x where x.key) as k from pragma_index_list" + args +
               " l order by 1, 2, 3, 5;"
               "select \"table\", \"from\", \"to\", on_update, on_delete from pragma_foreign_key_list" +
               args +
               " order by 1, 2, 3;"
               "select \"table\", \"from\", \"to\" from pragma_foreign_key_list('child', " +
               Lit(schema) +
               ");"
               "select type, name, tbl_name from " +
               schema +
               ".sqlite_master where name not like 'sqlite_autoindex%' order by name;"
               "select * from " +
               schema +
               ".sqlite_sequence;"
               "pragma " +
               schema + ".integrity_check; pragma " + schema + ".foreign_key_check;";
    }
};
} // namespace

// Runs a script of the sqlite3 shell from a file: every case's files in one run of the shell.
std::string ShellScript(const std::string &file, const std::string &script)
{
    std::ofstream(file, std::ios::binary) << script;
    return testsupport::RunCommand("sqlite3 -batch < " + testsupport::ShellQuote(file) + " 2>&1");
}

// What the script printed for case n, between its mark and the next.
std::string Section(const std::string &out, int n)
{
    const std::string mark = "@@ case " + std::to_string(n) + "\n";
    const size_t from = out.find(mark);
    if (from == std::string::npos)
        return {};
    const size_t to = out.find("@@ case ", from + mark.size());
    return out.substr(from + mark.size(), to == std::string::npos ? std::string::npos : to - from - mark.size());
}

TEST_F(RebuildDifferential, RandomTablesAndEdits)
{
    const char *casesEnv = std::getenv("ORV_REBUILD_CASES");
    const char *seedEnv = std::getenv("ORV_REBUILD_SEED");
    const int cases = casesEnv ? std::atoi(casesEnv) : 200;
    TGenerator gen(seedEnv ? static_cast<unsigned>(std::atoi(seedEnv)) : 20261214u);

    // Every case's file, made by one run of the shell.
    std::vector<TCase> tables;
    std::string setup;
    for (int n = 0; n < cases; ++n) {
        tables.push_back(gen.Table());
        setup += ".open " + Dir.File("d" + std::to_string(n) + ".db") + "\n" + Quick + Setup(tables.back()) + "\n";
    }
    ASSERT_EQ(ShellScript(Dir.File("setup.sql"), setup), "");
    // One database stays open throughout, so that the engine library is loaded once.
    ASSERT_NE(Pool.RegisterDb(MakeDb("anchor.db"), "anchor", ""), nullptr);

    // Each case: the designer's edits, the rebuild, and what the shell must then find.
    std::vector<std::string> traces;
    std::vector<bool> threwAt(cases, false), unchangedAt(cases, false);
    std::string oracles;
    int refused = 0, differed = 0;
    for (int n = 0; n < cases; ++n) {
        const TCase &before = tables[n];
        const std::string file = Dir.File("d" + std::to_string(n) + ".db");
        const std::string bytes = FileBytes(file);
        TKvSqliteDataBase *db = Pool.RegisterDb(file, "d" + std::to_string(n), "");
        ASSERT_NE(db, nullptr);
        db->RefreshTables();
        ASSERT_TRUE(db->ExecSql("PRAGMA foreign_keys=ON"));
        ASSERT_TRUE(db->ExecSql("PRAGMA synchronous=OFF")); // these files need no durability
        TKvSqliteTable *table = db->Tables.Find(before.Table);
        ASSERT_NE(table, nullptr);
        table->RefreshTableInfo();

        // The designer's rows, and the same edits applied to the intended definition.
        std::vector<TRowEdit> rows;
        int id = 0;
        for (auto &copy : table->MakeWorkingCopies()) {
            const std::string source = copy->FieldName();
            rows.push_back({std::move(copy), source, before.Cols[id++].Id});
        }
        TCase after = before;
        bool mustRefuse = false;
        std::vector<std::string> what;
        const int edits = 1 + gen.Pick(3);
        for (int e = 0; e < edits; ++e) {
            const int kind = gen.Pick(7);
            const int at = gen.Pick(static_cast<int>(rows.size()));
            TCol *col = nullptr;
            for (TCol &c : after.Cols)
                if (c.Id == rows[at].Id)
                    col = &c;
            if (kind == 0) { // rename
                const std::string name = "n" + std::to_string(e) + (gen.Chance(30) ? " y" : "");
                rows[at].Def->PutFieldName(name);
                col->Name = name;
                what.push_back("rename " + rows[at].Source + " to " + name);
            } else if (kind == 1) { // add
                const int newId = 100 + e;
                const TDefault &d = TypedDefaults[gen.Pick(std::size(TypedDefaults))];
                const std::string type = Types[gen.Pick(std::size(Types))];
                auto def = std::make_unique<TKvFieldInfo>();
                def->PutFieldName("add" + std::to_string(e));
                def->PutDataType(type);
                def->PutDefaultValue(TVariant(std::string(d.Sql)));
                rows.push_back({std::move(def), "", newId});
                TCol c;
                c.Id = newId;
                c.Name = "add" + std::to_string(e);
                c.Type = type;
                c.Stored = d.Stored;
                c.Default = d.Stored[0] == '\'' || std::string(d.Stored) == d.Sql ? d.Stored
                                                                                  : "(" + std::string(d.Stored) + ")";
                after.Cols.push_back(c);
                what.push_back("add " + c.Name + " default " + d.Sql);
            } else if (kind == 2 && rows.size() > 1) { // delete
                what.push_back("delete " + col->Name);
                std::erase_if(after.Constraints, [&](const TConstraint &k) {
                    return std::count(k.Cols.begin(), k.Cols.end(), col->Id) > 0;
                });
                const int gone = col->Id;
                std::erase_if(after.Cols, [&](const TCol &c) { return c.Id == gone; });
                rows.erase(rows.begin() + at);
            } else if (kind == 3 && rows.size() > 1) { // move
                const int to = gen.Pick(static_cast<int>(rows.size()));
                std::swap(rows[at], rows[to]);
                std::vector<TCol> order;
                for (const TRowEdit &r : rows)
                    order.push_back(*after.Find(r.Id));
                after.Cols = order;
                what.push_back("swap " + std::to_string(at) + " and " + std::to_string(to));
            } else if (kind == 4) { // retype
                const std::string type = Types[gen.Pick(std::size(Types))];
                if (type.empty() || col->Parent || col->Id == after.ChildCol)
                    continue;
                rows[at].Def->PutDataType(type);
                col->Type = type;
                what.push_back("retype " + col->Name + " to " + type);
            } else if (kind == 5) { // rename the table, also in letter case only
                after.Table = gen.Chance(50) ? "T" : "t2";
                what.push_back("table to " + after.Table);
            } else if (kind == 6 && !col->AutoInc && col->Type != "INTEGER") { // AUTOINCREMENT on a non-INTEGER
                rows[at].Def->PutIsAutoAdd(true);
                rows[at].Def->PutIsPrimaryKey(true);
                what.push_back("autoincrement on " + col->Name);
                break;
            }
        }
        // Refused: an AUTOINCREMENT on a column that is no INTEGER, a deleted column the child refers to.
        for (const TRowEdit &r : rows)
            mustRefuse = mustRefuse || (r.Def->IsAutoAdd() && after.Find(r.Id)->Type != "INTEGER");
        mustRefuse = mustRefuse || (before.ChildCol >= 0 && !after.Has(before.ChildCol));
        // What the rebuild cannot express leaves the intended definition.
        for (TCol &c : after.Cols)
            c.Clause.clear();
        traces.push_back("case " + std::to_string(n) + ": " + before.CreateSql(true) + " edits: " + Join(what, "; "));
        SCOPED_TRACE(traces.back());

        std::vector<TKvColumnPlan> plan;
        for (const TRowEdit &r : rows)
            plan.push_back({r.Def.get(), r.Source});
        TKvTableRebuild rebuild(*table, after.Table, plan);
        Hooks.Errors.clear();
        bool threw = false;
        try {
            rebuild.Execute();
        } catch (const Exception &) {
            threw = true;
        }
        ASSERT_TRUE(Pool.UnRegisterDb(db));
        if (mustRefuse) {
            // Refused before any statement ran: no engine error, the file untouched.
            const bool ok = threw && Hooks.Errors.empty() && FileBytes(file) == bytes;
            EXPECT_TRUE(ok) << "threw " << threw << ", engine errors " << Hooks.Errors.size();
            refused += ok;
            differed += !ok;
            continue;
        }
        threwAt[n] = threw;
        unchangedAt[n] = FileBytes(file) == bytes;
        // The intended table, made directly from a copy of the file as it was, and both tables read.
        const std::string copy = Dir.File("c" + std::to_string(n) + ".db");
        std::ofstream(copy, std::ios::binary) << bytes;
        std::vector<std::string> into, from;
        for (const TRowEdit &r : rows)
            if (!r.Source.empty()) {
                into.push_back(Q(after.NameOf(r.Id)));
                from.push_back(Q(r.Source));
            }
        std::string sql = Prelude + after.CreateSql(false) + "ATTACH " + Lit(copy) + " AS o;";
        sql += into.empty() ? "INSERT INTO " + Q(after.Table) + "(rowid) SELECT NULL FROM o." + Q(before.Table) + ";"
                            : "INSERT INTO " + Q(after.Table) + "(" + Join(into, ",") + ") SELECT " + Join(from, ",") +
                                  " FROM o." + Q(before.Table) + ";";
        sql += after.Dependants(true);
        if (after.ChildCol >= 0)
            sql += "INSERT INTO child SELECT * FROM o.child;";
        if (before.ViewCol >= 0)
            sql += "CREATE VIEW t_v AS SELECT 1;";
        sql += "ATTACH " + Lit(file) + " AS r;" + Reads("main", after) + "\n.print =====\n" + Reads("r", after);
        oracles += ".print @@ case " + std::to_string(n) + "\n.open " + Dir.File("o" + std::to_string(n) + ".db") +
                   "\n" + Quick + sql + "\n";
    }

    const std::string out = ShellScript(Dir.File("oracle.sql"), oracles);
    int exact = 0, engineRefused = 0;
    for (int n = 0; n < cases; ++n) {
        if (oracles.find("@@ case " + std::to_string(n) + "\n") == std::string::npos)
            continue; // refused
        SCOPED_TRACE(traces[n]);
        const std::string section = Section(out, n);
        const size_t cut = section.find("=====\n");
        const std::string want = section.substr(0, cut), got = cut == std::string::npos ? "" : section.substr(cut + 6);
        if (want.find(" error near line ") != std::string::npos) {
            // The rows do not fit the intended definition (a key retyped to INTEGER holding texts): the
            // engine refuses the rebuild, which must leave the file as it was.
            const bool ok = threwAt[n] && unchangedAt[n];
            EXPECT_TRUE(ok) << want;
            engineRefused += ok;
            differed += !ok;
            continue;
        }
        EXPECT_FALSE(threwAt[n]);
        EXPECT_EQ(got, want);
        const bool ok = !threwAt[n] && got == want;
        exact += ok;
        differed += !ok;
    }
    std::printf("rebuild differential: %d cases, %d rebuilt exactly, %d refused before anything ran as they must be, "
                "%d refused by the engine with the file unchanged (the rows do not fit), %d differed\n",
                cases, exact, refused, engineRefused, differed);
}
