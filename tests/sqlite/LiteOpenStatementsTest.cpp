#include "sqlite/LiteOpenStatements.h"

#include <gtest/gtest.h>

namespace {

// The statements that must not run beside an open statement are found by their leading words as the
// engine reads them: comments, letter case, schema names and quoted pragma names included. A key change
// is found too, for a library without the key guard; with it, a key change by SQL never runs.
TEST(LiteOpenStatements, LeadingWordsDecide)
{
    struct Case {
        const char *sql;
        bool keyChange;
        bool needsNone;
    } cases[] = {
        {"PRAGMA rekey='x'", true, false},
        {"  -- new key\n pragma Main . ReKey = 'x';", true, false},
        {"/* c */ PRAGMA \"rekey\"('x')", true, false},
        {"PRAGMA [hexrekey] = '0102'", true, false},
        {"PRAGMA key = 'x'", true, false},
        {"pragma MAIN.\"HexKey\"('41')", true, false},
        {"PRAGMA keys", false, false},
        {"PRAGMA rekey_count", false, false},
        {"select 'pragma rekey=1'", false, false},
        {"VACUUM", false, true},
        {"vacuum main into 'x.db'", false, true},
        {"DROP TABLE IF EXISTS t", false, true},
        {"drop /* x */ index i", false, true},
        {"DROP VIEW v", false, false},
        {"drop trigger g", false, false},
        {"create table drop_table(a)", false, false},
        {"", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsKeyChangeStatement(c.sql), c.keyChange) << c.sql;
        EXPECT_EQ(NeedsNoOpenStatement(c.sql), c.needsNone) << c.sql;
    }
}

} // namespace
