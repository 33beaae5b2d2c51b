// A text run statement by statement as the engine reads it: where each statement begins and ends, what a
// refused statement covers, and the engine's call-back that can stop a running statement.
#include "LiteTestHelpers.h"
#include "sqlite/LiteBatch.h"
#include "sqlite/LiteStatementEnd.h"

#include <gtest/gtest.h>
#include <vector>

using testsupport::ProjectEngine;
using testsupport::TempDir;

namespace {

// One statement as the batch reports it, and whether the engine refused it; equality compares
// both, so whole step lists can be checked with EXPECT_EQ.
struct TStep {
    std::string Statement;
    bool Refused;
    bool operator==(const TStep &o) const { return Statement == o.Statement && Refused == o.Refused; }
};

// Lets gtest print a step in failure messages, marking refused ones.
std::ostream &operator<<(std::ostream &os, const TStep &s)
{
    return os << (s.Refused ? "refused: " : "") << s.Statement;
}

// Each statement as the batch gives it; those prepared are also run, so later ones see their effects.
std::vector<TStep> Walk(TLiteConnection &c, const std::string &text)
{
    std::vector<TStep> steps;
    TLiteBatch batch(text);
    while (true) {
        // Each call moves to the next statement; bsEnd means the text is used up.
        const TLiteBatch::TStep step = batch.Next(c);
        if (step == TLiteBatch::bsEnd)
            break;
        // The text is kept exactly as cut, with the whitespace after the previous semicolon and
        // without its own semicolon, as in " insert into q values(1, 2)".
        steps.push_back({std::string(batch.Statement()), step == TLiteBatch::bsRefused});
        // Queries are only prepared, and refused statements are never run. Running the rest is
        // what lets the insert in the first case see table q and lets the trigger exist
        // afterwards.
        if (step == TLiteBatch::bsPrepared && !batch.HasResult())
            batch.Execute(c);
    }
    return steps;
}

TEST(LiteBatch, StatementsAsTheEngineReadsThem)
{
    TempDir dir;
    // A file database in a temporary folder, opened through the project's engine library.
    auto c = MakeConnection(dir.File("a.db"), ProjectEngine());
    c->Connect();
    struct {
        const char *name;
        std::string text;
        std::vector<TStep> steps;
    } const cases[] = {
        {"a table made and then filled",
         "create table q(end, begin); insert into q values(1, 2)",
         {{"create table q(end, begin)", false}, {" insert into q values(1, 2)", false}}},
        {"a trigger body with a column named end",
         "CREATE TRIGGER g AFTER INSERT ON q BEGIN UPDATE q SET end = 0 WHERE end IS NULL; DELETE FROM q WHERE begin = 9; END;\n"
         "select 1;",
         {{"CREATE TRIGGER g AFTER INSERT ON q BEGIN UPDATE q SET end = 0 WHERE end IS NULL; DELETE FROM q WHERE begin = 9; END",
           false},
          {"\nselect 1", false}}},
        {"blank statements and a last comment are none", "; ;\nselect 1; -- done;", {{"\nselect 1", false}}},
        {"a lone CR inside a line comment",
         "select 1 -- note\r; select 2;\n+ 1; select 3",
         {{"select 1 -- note\r; select 2;\n+ 1", false}, {" select 3", false}}},
        {"a refused statement ends at its own semicolon",
         "selct 1; select 2",
         {{"selct 1", true}, {" select 2", false}}},
        {"a refused trigger ends at ; END ;",
         "create trigger h after insert on q begin updat q set end = 1; select 2; end; select 3",
         {{"create trigger h after insert on q begin updat q set end = 1; select 2; end", true}, {" select 3", false}}},
        {"a trigger without END takes the rest",
         "create trigger h after insert on q begin select 1; select 2",
         {{"create trigger h after insert on q begin select 1; select 2", true}}},
        {"an unclosed string takes the rest", "select 'a; select 2", {{"select 'a; select 2", true}}},
        {"a statement naming a missing table is refused alone",
         "select * from nope; select 4",
         {{"select * from nope", true}, {" select 4", false}}},
    };
    // All cases share one connection, in order, so table q from the first case is there for the
    // trigger and missing-table cases.
    for (const auto &k : cases)
        EXPECT_EQ(Walk(*c, k.text), k.steps) << k.name;
    // Trigger g from the second case was executed and exists once; refused trigger h was never
    // created.
    EXPECT_EQ(RawValue(*c, "select count(*) from sqlite_master where name = 'g'"), "1");
    c->Disconnect();
}

TEST(LiteBatch, RunQuietlyStopsAtTheFirstErrorWithTheEngineWords)
{
    TempDir dir;
    auto c = MakeConnection(dir.File("a.db"), ProjectEngine());
    c->Connect();
    bool hooked = false;
    // Records any call of the error hook, which must stay uncalled.
    c->ErrorHook = [&](ESQLiteError &, bool &) { hooked = true; };
    std::string msg;
    // A three-statement text that runs cleanly returns true.
    EXPECT_TRUE(TLiteBatch::RunQuietly(*c, "create table t(a); insert into t values(1); select * from t;", msg));
    // The second insert fails, so the third is never reached, while the first stays applied.
    EXPECT_FALSE(TLiteBatch::RunQuietly(
        *c, "insert into t values(2); insert into nope values(3); insert into t values(4)", msg));
    EXPECT_EQ(msg, "no such table: nope");
    // Only 1 and 2 are stored: 4 comes after the failing statement.
    EXPECT_EQ(RawValue(*c, "select group_concat(a) from t"), "1,2");
    EXPECT_FALSE(hooked);
    c->Disconnect();
}

TEST(LiteBatch, ATickAnsweringTrueInterruptsTheRunningStatement)
{
    TempDir dir;
    auto c = MakeConnection(dir.File("a.db"), ProjectEngine());
    c->Connect();
    struct TCount {
        int Ticks = 0;
        bool InTick = false;
    } count;
    // Counting toward four billion rows would take very long, so only the interruption ends the
    // statement.
    TLiteBatch batch("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000000000) "
                     "SELECT count(*) FROM n");
    // Prepared but not yet stepped, so no tick has happened.
    ASSERT_EQ(batch.Next(*c), TLiteBatch::bsPrepared);
    // Outside any callback, InTick reports false.
    EXPECT_FALSE(TLiteProgress::InTick());
    {
        // The callback is set on the connection's handle while this object lives; its 50th call
        // returns true and asks for the interrupt.
        TLiteProgress progress(
            c->SQLiteHandle(),
            [](void *p) {
                auto *n = static_cast<TCount *>(p);
                // Records that InTick reports true while inside the callback.
                n->InTick = TLiteProgress::InTick();
                return ++n->Ticks >= 50;
            },
            &count);
        // The hook sets its flag, and the test then expects the interrupt to surface as an
        // ESQLiteError carrying the interrupt code.
        c->ErrorHook = [](ESQLiteError &, bool &fail) { fail = true; };
        try {
            batch.Execute(*c);
            ADD_FAILURE() << "not interrupted";
        } catch (const ESQLiteError &e) {
            EXPECT_EQ(e.ErrorCode(), SQLITE_INTERRUPT_CODE);
        }
    }
    // Exactly 50 ticks: none come after the one that answered true.
    EXPECT_EQ(count.Ticks, 50);
    EXPECT_TRUE(count.InTick);
    // Once it is gone, nothing calls back.
    EXPECT_EQ(RawValue(*c, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                           "SELECT count(*) FROM n"),
              "100000");
    // The count is unchanged, so the progress object's destruction removed the callback.
    EXPECT_EQ(count.Ticks, 50);
    c->Disconnect();
}

} // namespace
