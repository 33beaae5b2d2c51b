/*
 * Checks KvSplitSqlStatements, which cuts a SQL script into its statements without a connection,
 * first against hand-written cases with their exact pieces and then against the engine itself. For
 * the engine comparison, TScriptGenerator builds random scripts from tricky tokens.
 * EngineStatements feeds each script to TLiteBatch on a fresh in-memory database, keeps each
 * prepared statement's text as KvSqlStatementText gives it, and runs that statement. The split of
 * the same script must equal that list. A short table checks that both sides leave out the line
 * breaks before a statement.
 */
#include "TestSupport.h"
#include "model/KvSqlSplitter.h"
#include "sqlite/LiteBatch.h"
#include "sqlite/LiteConnection.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <random>

namespace {

using Stmts = std::vector<std::string>;

TEST(SqlSplitter, StatementsOfATextOrASelection)
{
    struct {
        const char *name;
        std::string text;
        Stmts statements;
    } const cases[] = {
        {"no semicolon", "select 1", {"select 1"}},
        {"two on a line", "select 1; select 2;", {"select 1", " select 2"}},
        {"one per line (LF)", "select 1;\nselect 2", {"select 1", "select 2"}},
        {"one per line (CR LF)", "select 1;\r\nselect 2;\r\n", {"select 1", "select 2"}},
        {"three lines joined by CR LF", "select a,\nb\nfrom t;", {"select a,\r\nb\r\nfrom t"}},
        {"CR LF kept", "select a,\r\nb;", {"select a,\r\nb"}},
        {"ends with an empty line", "select 1\n", {"select 1"}},
        {"blanks between semicolons", "select 1; ;  ;\n;select 2", {"select 1", "select 2"}},
        {"only blanks", " \n\t", {}},
        {"semicolon in a string", "insert into t values('a;b');select 2", {"insert into t values('a;b')", "select 2"}},
        {"doubled quote in a string", "select 'it''s;';select 2", {"select 'it''s;'", "select 2"}},
        {"double-quoted name", "select \"a;b\" from t;x", {"select \"a;b\" from t", "x"}},
        {"doubled double quote", "select \"a\"\";\" from t", {"select \"a\"\";\" from t"}},
        {"bracketed name", "select [a;b] from t;x", {"select [a;b] from t", "x"}},
        {"bracket holds a quote", "select [a'b] from t; select 'c'", {"select [a'b] from t", " select 'c'"}},
        {"backquoted name", "select `a;b` from t;x", {"select `a;b` from t", "x"}},
        {"comment marks in a string", "select '--', '/*';select 2", {"select '--', '/*'", "select 2"}},
        {"line comment holds a semicolon", "select 1 -- a;b\n, 2;", {"select 1 -- a;b\r\n, 2"}},
        {"line comment at a line start", "-- head\nselect 1;", {"-- head\r\nselect 1"}},
        {"last line ends in a comment", "select 1; select 2 -- done", {"select 1", " select 2 -- done"}},
        {"comment after the last semicolon", "select 1; -- done\n/* end */", {"select 1"}},
        {"block comment holds a semicolon", "select /* a;b */ 1;", {"select /* a;b */ 1"}},
        {"block comment over lines", "select 1 /* a;\nb; */ + 2;x", {"select 1 /* a;\r\nb; */ + 2", "x"}},
        {"block comments do not nest", "select /* a /* b */ 1; c */", {"select /* a /* b */ 1", " c */"}},
        {"unclosed block comment keeps what is before",
         "select 1; select 2 /* x;\ny;",
         {"select 1", " select 2 /* x;\r\ny;"}},
        {"unclosed string runs to the end", "select 'a;b", {"select 'a;b"}},
        {"trigger body",
         "CREATE TRIGGER g AFTER INSERT ON t BEGIN INSERT INTO l VALUES(1); DELETE FROM l; END; select 1",
         {"CREATE TRIGGER g AFTER INSERT ON t BEGIN INSERT INTO l VALUES(1); DELETE FROM l; END", " select 1"}},
        {"temporary trigger with CASE",
         "create temp trigger g before update on t begin\n select case when 1 then 2 end; select 3;\nend;\nselect 4;",
         {"create temp trigger g before update on t begin\r\n select case when 1 then 2 end; select 3;\r\nend",
          "select 4"}},
        {"a word BEGIN outside a trigger", "BEGIN; select 1; COMMIT;", {"BEGIN", " select 1", " COMMIT"}},
        {"a table named trigger",
         "create table trigger_log(x); select 1",
         {"create table trigger_log(x)", " select 1"}},
        {"Chinese text", "select '中;文' as 列;select 2", {"select '中;文' as 列", "select 2"}},
        {"trigger body with a column named end",
         "CREATE TRIGGER g AFTER INSERT ON q BEGIN UPDATE q SET end = 1 WHERE end IS NULL; DELETE FROM queue; END;x",
         {"CREATE TRIGGER g AFTER INSERT ON q BEGIN UPDATE q SET end = 1 WHERE end IS NULL; DELETE FROM queue; END",
          "x"}},
        {"trigger body with a column named begin and CASE ... END",
         "create trigger g after update on q begin select case begin when 1 then 2 end; end;x",
         {"create trigger g after update on q begin select case begin when 1 then 2 end; end", "x"}},
        {"END after a semicolon inside a comment or a string of a body",
         "create trigger g after insert on q begin select ';end;' /* ; end; */; -- ;end;\nend;x",
         {"create trigger g after insert on q begin select ';end;' /* ; end; */; -- ;end;\r\nend", "x"}},
        {"a name with $ in a trigger body",
         "create trigger g after insert on q begin update q set end$ = 1; end$x = 2; end;x",
         {"create trigger g after insert on q begin update q set end$ = 1; end$x = 2; end", "x"}},
        {"begin used as a name outside a trigger",
         "update q set begin = 1; delete from log",
         {"update q set begin = 1", " delete from log"}},
        {"a lone CR does not end a line comment",
         "delete from a -- note\r; delete from log;\nselect 1; x",
         {"delete from a -- note\r\n; delete from log;\r\nselect 1", " x"}},
        {"END TRANSACTION ends nothing but itself",
         "begin transaction; end transaction; select 1",
         {"begin transaction", " end transaction", " select 1"}},
    };
    // The case name rides on the failure message, so a mismatch names its case.
    for (const auto &c : cases)
        EXPECT_EQ(KvSplitSqlStatements(c.text), c.statements) << c.name;
}

// A script generator for the differential below: statements that use end, begin and case as names, names
// with $ and ;, strings and comments holding ;, END; and --, lone CRs between statements and inside line
// comments, triggers with such bodies, blank statements and a last statement without its ;.
class TScriptGenerator {
public:
    // mt19937 is fully fixed by its seed, so the same seed gives the same scripts on every run.
    explicit TScriptGenerator(unsigned seed) : FRandom(seed) {}

    // Two CREATE TABLE statements come first so every later statement names tables that exist.
    // Then come 3 to 9 random statements and a last one whose ending may be a ;, nothing at all,
    // or a comment holding ; or END, which tests how the end of the text is read.
    std::string Next()
    {
        // q's columns are every odd name the statements use, so none of them is refused for naming
        // an unknown column.
        std::string s = "CREATE TABLE q(end, begin, \"case\", [x;y], a$b, \"w\"\"z;\")" + Terminator();
        s += "CREATE TABLE log(a$b, end$)" + Terminator();
        const int n = Pick(3, 9);
        for (int i = 0; i < n; ++i)
            s += Statement(i) + Terminator();
        s += Pick(0, 1) ? "SELECT count(*) FROM log" : "DELETE FROM log";
        static const char *const endings[] = {";", "", " -- last; one", ";\n-- done;", "; /* ; END; */", ";\r\n"};
        return s + endings[Pick(0, 5)];
    }

private:
    // Both bounds are included: Pick(0, 1) is a coin toss, Pick(3, 9) has seven outcomes.
    int Pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(FRandom); }
    // N is deduced from the array, also from a braced list at the call, and the index runs from 0
    // to N - 1, so every item can come up.
    template <size_t N> const char *OneOf(const char *const (&items)[N]) { return items[Pick(0, N - 1)]; }

    std::string Gap()
    {
        // In " -- lone\rCR; DELETE FROM q\n" the lone CR does not end the comment, so the DELETE
        // is comment text; the split must make no statement of it, as the engine makes none.
        static const char *const gaps[] = {" ",
                                           "\n",
                                           "\r\n",
                                           "\r",
                                           "\t",
                                           "  \n ",
                                           " -- a; b\n",
                                           " -- lone\rCR; DELETE FROM q\n",
                                           " /* ; END; */ ",
                                           "\n-- ;END;\n",
                                           " /* multi\nline; */\n"};
        return OneOf(gaps);
    }
    std::string Terminator()
    {
        // The entry with two semicolons leaves an empty statement between them, which both sides
        // must skip.
        static const char *const t[] = {";", ";\n", ";\r\n", " ;", "; ;\n", ";\n\n", ";  -- after; it\n"};
        return OneOf(t) + Gap();
    }
    std::string Text()
    {
        static const char *const texts[] = {"'a;b'",   "'it''s; --'", "'/* ; */'", "'END;'",
                                            "';end;'", "'begin'",     "'中;文'",   "x'3b'"};
        return OneOf(texts);
    }
    std::string Column()
    {
        static const char *const columns[] = {"end", "begin", "\"case\"", "[x;y]", "a$b", "\"w\"\"z;\"", "`end`"};
        return OneOf(columns);
    }
    // Statements for a trigger body. They use end and begin as column names and CASE ... END, none
    // of which may be taken for the END that closes the trigger, and they hold strings with ; or
    // END; inside.
    std::string BodyStatement()
    {
        switch (Pick(0, 5)) {
        case 0:
            return "UPDATE q SET end = NEW.end" + Gap() + "WHERE begin = NEW.begin";
        case 1:
            return "INSERT INTO log(a$b, end$) VALUES(" + Text() + "," + Gap() + "NEW." + Column() + ")";
        case 2:
            return "SELECT CASE NEW.end WHEN 1 THEN " + Text() + " ELSE 'end' END";
        case 3:
            return "DELETE FROM log WHERE a$b = " + Text() + Gap();
        case 4:
            return "UPDATE q SET begin = 1 WHERE 1 = end";
        default:
            return "SELECT end, begin" + Gap() + "FROM q WHERE " + Column() + " IS NOT NULL";
        }
    }
    // i keeps trigger and view names distinct within a script, since creating tr0 twice would make
    // the engine refuse the script.
    std::string Statement(int i)
    {
        switch (Pick(0, 8)) {
        case 0:
        case 1: {
            std::string body;
            // Each body statement gets its ;, and the body ends with END without one, since
            // Terminator adds the trigger's own ;.
            for (int k = Pick(1, 3); k > 0; --k)
                body += BodyStatement() + ";" + Gap();
            return std::string(Pick(0, 1) ? "CREATE TRIGGER" : "create temp trigger") + " tr" + std::to_string(i) +
                   " AFTER " + OneOf({"INSERT", "UPDATE OF end", "DELETE"}) + " ON q" + Gap() + "BEGIN" + Gap() + body +
                   OneOf({"END", "end", "END\n"});
        }
        case 2:
            return "INSERT INTO q VALUES(" + Text() + ", " + Text() + "," + Gap() + "NULL, 2, 3, 4)";
        case 3:
            return "UPDATE q SET end = end + 1, begin = " + Text() + " WHERE \"case\" IS NULL";
        case 4:
            return "SELECT " + Column() + ", CASE WHEN end > 0 THEN " + Text() + " ELSE \"x;y\" END FROM q";
        case 5:
            return "DELETE FROM log WHERE a$b = " + Text();
        case 6:
            // BEGIN here starts a transaction, not a trigger body, so its ; ends it; END, COMMIT
            // and end transaction each close that transaction.
            return std::string(OneOf({"BEGIN", "begin transaction"})) + ";" + Gap() + "INSERT INTO log VALUES(" +
                   Text() + ", 1);" + Gap() + OneOf({"END", "COMMIT", "end transaction"});
        case 7:
            return "CREATE VIEW v" + std::to_string(i) + " AS SELECT " + Text() + " AS \"a;b\", end FROM q";
        default:
            return "INSERT INTO q(end) VALUES(" + std::to_string(i) + ")";
        }
    }

    // The one source of randomness: every Pick draws from it, so the order of the calls fixes the
    // script.
    std::mt19937 FRandom;
};

// The statements of a script as the engine reads and runs them, one by one on a fresh database; empty
// when the engine refused one (the generator then made a mistake).
std::vector<std::string> EngineStatements(const std::string &script, std::string &error)
{
    // A fresh in-memory database per script, so tables and triggers of one script never meet the
    // next.
    TLiteConnection c;
    c.Database = ":memory:";
    c.ClientLibrary = testsupport::ProjectEngine();
    c.Connect();
    std::vector<std::string> statements;
    TLiteBatch batch(script);
    // Next prepares the following statement; bsEnd means the text is used up and bsRefused that
    // the engine would not prepare it.
    while (true) {
        const TLiteBatch::TStep step = batch.Next(c);
        if (step == TLiteBatch::bsEnd)
            break;
        if (step == TLiteBatch::bsRefused) {
            error = batch.ErrorMessage();
            return {};
        }
        statements.push_back(KvSqlStatementText(batch.Statement()));
        batch.Release();
        std::string msg;
        // Each statement is run before the next is prepared, since later statements name tables
        // and triggers the earlier ones create and would be refused otherwise.
        if (!TLiteBatch::RunQuietly(c, std::string(batch.Span()), msg)) {
            error = msg;
            return {};
        }
    }
    c.Disconnect();
    return statements;
}

// The log leaves out the line breaks before a statement, whatever their kind (LF, CR LF, a lone CR), both
// where the engine reads the statements and where the split does.
TEST(SqlSplitter, LineBreaksBeforeAStatementAreLeftOut)
{
    // Everything up to the last line break before a statement goes, and blanks after it stay: in "
    // \r  select 2" the two blanks before the CR go and the two after it remain.
    struct {
        const char *name;
        std::string text;
        Stmts statements;
    } const cases[] = {
        {"LF", "select 1;\nselect 2;\n", {"select 1", "select 2"}},
        {"CR LF", "select 1;\r\n\r\nselect 2;", {"select 1", "select 2"}},
        {"lone CR", "select 1;\rselect 2;\r", {"select 1", "select 2"}},
        {"lone CRs and blanks", "\r \r\tselect 1;  \r  select 2", {"\tselect 1", "  select 2"}},
        {"mixed", "select 1;\n\r\r\nselect 2;\r\n\rselect 3", {"select 1", "select 2", "select 3"}},
        {"inside a statement a lone CR stays a line end", "\rselect 1,\r2;", {"select 1,\r\n2"}},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_EQ(EngineStatements(c.text, error), c.statements) << c.name << error;
        EXPECT_EQ(KvSplitSqlStatements(c.text), c.statements) << c.name;
    }
}

// The split made without a connection against the statements the engine prepares and runs, on generated
// scripts. A fixed seed runs here; ORV_SPLIT_SCRIPTS=n runs n scripts.
TEST(SqlSplitter, AgreesWithTheEngineOnGeneratedScripts)
{
    const char *env = std::getenv("ORV_SPLIT_SCRIPTS");
    const int count = env ? std::atoi(env) : 300;
    // A fixed seed makes a failing script come back on every run.
    TScriptGenerator generator(20261214);
    int disagreements = 0, refused = 0;
    for (int i = 0; i < count; ++i) {
        const std::string script = generator.Next();
        std::string error;
        const std::vector<std::string> engine = EngineStatements(script, error);
        // Every script holds at least two statements, so an empty list can only mean a refusal.
        if (engine.empty()) {
            ++refused;
            ADD_FAILURE() << "the engine refused a generated script (" << error << "):\n" << script;
            continue;
        }
        const std::vector<std::string> split = KvSplitSqlStatements(script);
        if (split != engine) {
            ++disagreements;
            // Only the first three differing scripts are printed; the count covers them all.
            if (disagreements <= 3)
                ADD_FAILURE() << "split differs from the engine on:\n" << script;
        }
    }
    std::cout << "generated scripts: " << count << ", refused: " << refused << ", disagreements: " << disagreements
              << "\n";
    EXPECT_EQ(disagreements, 0);
}

} // namespace
