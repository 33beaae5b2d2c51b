/* The stop benchmark's peer: the engine's own stop of the statement the editor's stop is timed on, on the
 * engine library it is linked with (the program's own). The statement runs with a progress handler every
 * thousand steps, as an editor's run does; another thread asks for the stop once the statement has run
 * for a while, and the milliseconds from that request to the statement's end are printed.
 *   bench_peer_stop DATABASE */
#include "sqlite3.h"

#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <time.h>

static const char *const LongCount =
    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 4000000000) SELECT count(*) FROM c";

static atomic_int Running;
static atomic_int StopAsked;
static struct timespec AskedAt;

static int Tick(void *unused)
{
    (void)unused;
    atomic_store(&Running, 1);
    return atomic_load(&StopAsked);
}

static void *Stopper(void *unused)
{
    const struct timespec nap = {0, 1000000L}, runFor = {0, 200000000L};
    (void)unused;
    while (!atomic_load(&Running))
        nanosleep(&nap, NULL);
    nanosleep(&runFor, NULL);
    clock_gettime(CLOCK_MONOTONIC, &AskedAt);
    atomic_store(&StopAsked, 1);
    return NULL;
}

int main(int argc, char **argv)
{
    sqlite3 *db;
    sqlite3_stmt *stmt = NULL;
    pthread_t stopper;
    struct timespec ended;
    int rc;
    if (argc != 2 || sqlite3_open(argv[1], &db) != SQLITE_OK ||
        sqlite3_prepare_v2(db, LongCount, -1, &stmt, NULL) != SQLITE_OK)
        return 2;
    sqlite3_progress_handler(db, 1000, Tick, NULL);
    if (pthread_create(&stopper, NULL, Stopper, NULL) != 0)
        return 2;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
    clock_gettime(CLOCK_MONOTONIC, &ended);
    pthread_join(stopper, NULL);
    if (rc != SQLITE_INTERRUPT) {
        fprintf(stderr, "the statement ended with %d, not stopped\n", rc);
        return 1;
    }
    printf("%.3f\n", (double)(ended.tv_sec - AskedAt.tv_sec) * 1e3 + (double)(ended.tv_nsec - AskedAt.tv_nsec) / 1e6);
    sqlite3_finalize(stmt);
    return sqlite3_close(db) == SQLITE_OK ? 0 : 1;
}
