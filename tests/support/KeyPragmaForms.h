#pragma once
// Key pragmas as a user might type them: behind EXPLAIN and EXPLAIN QUERY PLAN, with comments between the
// words, quoted, bracketed and schema-qualified names, in any letter case. The engine changes or swaps a
// key while it prepares each of them.
inline const char *const KeyPragmaForms[] = {
    "explain pragma rekey='x'",
    "explain query plan pragma main.hexrekey='41'",
    "/*c*/ EXPLAIN pragma \"rekey\"='x'",
    "EXPLAIN/**/QUERY--c\nPLAN PRAGMA [main].[rekey]('x')",
    "pragma rekey='x'",
    "PRAGMA key='x'",
    "pragma hexkey='41424344'",
    "PRAGMA main.key=''",
    "explain pragma key='x'",
    "/*c*/ PRAGMA \"KEY\"('x')",
    "PRAGMA [Key]('x')",
};
