/* The SQL-run benchmark's peer: what the sqlite3 shell does with a batch fed to it that prints nothing, on
 * the engine library it is linked with (the program's own): the statements one after another, each
 * prepared where the last one ended, stepped to its end and finalized; an error ends the run.
 *   bench_peer_batch DATABASE [SQLFILE] */
#include "sqlite3.h"

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    sqlite3 *db;
    char *text = NULL;
    long n = 0;
    const char *p, *tail;
    if (argc < 2 || argc > 3 || sqlite3_open(argv[1], &db) != SQLITE_OK)
        return 2;
    if (argc == 3) {
        FILE *f = fopen(argv[2], "rb");
        if (!f || fseek(f, 0, SEEK_END) != 0 || (n = ftell(f)) < 0 || fseek(f, 0, SEEK_SET) != 0)
            return 2;
        text = malloc((size_t)n + 1);
        if (!text || fread(text, 1, (size_t)n, f) != (size_t)n)
            return 2;
        text[n] = 0;
        fclose(f);
    }
    for (p = text; p && *p; p = tail) {
        sqlite3_stmt *stmt = NULL;
        if (sqlite3_prepare_v2(db, p, -1, &stmt, &tail) != SQLITE_OK) {
            fprintf(stderr, "%s\n", sqlite3_errmsg(db));
            return 1;
        }
        if (!stmt)
            continue;
        while (sqlite3_step(stmt) == SQLITE_ROW) {}
        if (sqlite3_finalize(stmt) != SQLITE_OK) {
            fprintf(stderr, "%s\n", sqlite3_errmsg(db));
            return 1;
        }
    }
    free(text);
    return sqlite3_close(db) == SQLITE_OK ? 0 : 1;
}
