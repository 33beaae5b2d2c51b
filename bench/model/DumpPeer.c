/* The peer of the export benchmarks: what the sqlite3 shell's ".dump TABLE" writes, by the engine library
 * it is linked with (the program's own), to a file: the CREATE statement, then one INSERT per row with
 * each value as the engine's quote() writes it, in one transaction.
 *   bench_peer_dump DATABASE TABLE OUTFILE */
#include "sqlite3.h"

#include <stdio.h>
#include <string.h>

static void Append(char *sql, size_t size, const char *text) { strncat(sql, text, size - strlen(sql) - 1); }

int main(int argc, char **argv)
{
    sqlite3 *db;
    sqlite3_stmt *stmt;
    FILE *out;
    char select[8192];
    int columns = 0;
    if (argc != 4 || sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK)
        return 2;
    out = fopen(argv[3], "w");
    if (!out)
        return 2;
    {
        char *head = sqlite3_mprintf("SELECT 'INSERT INTO %q VALUES(' || ", argv[2]);
        snprintf(select, sizeof select, "%s", head);
        sqlite3_free(head);
    }
    fputs("PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\n", out);
    sqlite3_prepare_v2(db, "select sql from sqlite_schema where name = ?1", -1, &stmt, NULL);
    sqlite3_bind_text(stmt, 1, argv[2], -1, SQLITE_STATIC);
    if (sqlite3_step(stmt) == SQLITE_ROW)
        fprintf(out, "%s;\n", (const char *)sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_prepare_v2(db, "select name from pragma_table_info(?1)", -1, &stmt, NULL);
    sqlite3_bind_text(stmt, 1, argv[2], -1, SQLITE_STATIC);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        char *part = sqlite3_mprintf("%squote(\"%w\")", columns++ ? " || ',' || " : "",
                                     (const char *)sqlite3_column_text(stmt, 0));
        Append(select, sizeof select, part);
        sqlite3_free(part);
    }
    sqlite3_finalize(stmt);
    Append(select, sizeof select, " || ')' FROM ");
    {
        char *name = sqlite3_mprintf("\"%w\"", argv[2]);
        Append(select, sizeof select, name);
        sqlite3_free(name);
    }
    if (sqlite3_prepare_v2(db, select, -1, &stmt, NULL) != SQLITE_OK)
        return 1;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        fwrite(sqlite3_column_text(stmt, 0), 1, (size_t)sqlite3_column_bytes(stmt, 0), out);
        fputs(";\n", out);
    }
    sqlite3_finalize(stmt);
    fputs("COMMIT;\n", out);
    sqlite3_close(db);
    return fclose(out) == 0 ? 0 : 1;
}
