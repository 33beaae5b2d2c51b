/* The peer of the fetch benchmark: the engine loop a careful reader writes, in a process of its own, on the
 * engine library it is linked with (the program's own). The storage class of every value is asked (NULL
 * must not read as 0), texts and bytes are copied into buffers reused from row to row, and the statement
 * is finalized at the end. Prints the same totals as the benchmark's query side.
 *   bench_peer_fetch DATABASE SELECT */
#include "sqlite3.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int Keep(char **buffer, size_t *room, const void *data, size_t size)
{
    if (size > *room) {
        char *grown = realloc(*buffer, size);
        if (!grown)
            return 0;
        *buffer = grown;
        *room = size;
    }
    if (size)
        memcpy(*buffer, data, size);
    return 1;
}

int main(int argc, char **argv)
{
    sqlite3 *db;
    sqlite3_stmt *stmt;
    char *buffer = NULL;
    size_t room = 0;
    long rows = 0, nulls = 0;
    long long ints = 0, bytes = 0;
    double reals = 0;
    if (argc != 3 || sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK)
        return 2;
    if (sqlite3_prepare_v2(db, argv[2], -1, &stmt, NULL) != SQLITE_OK)
        return 1;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int n = sqlite3_column_count(stmt);
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                ints += sqlite3_column_int64(stmt, i);
                break;
            case SQLITE_FLOAT:
                reals += sqlite3_column_double(stmt, i);
                break;
            case SQLITE_TEXT: {
                const unsigned char *t = sqlite3_column_text(stmt, i);
                const size_t size = (size_t)sqlite3_column_bytes(stmt, i);
                if (!Keep(&buffer, &room, t, size))
                    return 1;
                bytes += (long long)size;
                break;
            }
            case SQLITE_BLOB: {
                const void *b = sqlite3_column_blob(stmt, i);
                const size_t size = (size_t)sqlite3_column_bytes(stmt, i);
                if (!Keep(&buffer, &room, b, size))
                    return 1;
                bytes += (long long)size;
                break;
            }
            default:
                ++nulls;
                break;
            }
        }
        ++rows;
    }
    if (sqlite3_finalize(stmt) != SQLITE_OK)
        return 1;
    sqlite3_close(db);
    free(buffer);
    printf("%ld rows, %ld NULL, integers %lld, reals %.17g, %lld bytes\n", rows, nulls, ints, reals, bytes);
    return 0;
}
