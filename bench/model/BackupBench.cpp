// Backup and restore against gzip on the same file, in one run.
//   bench_model_backup [folder] [megabytes=200] [pairs=5]
// A database of the given size (text that compresses like real rows, with some random bytes) is backed
// up and restored through the model; `gzip -9` compresses the same file and `gzip -d` inflates the
// result. Reports the times, their ratios and the peak memory of each model operation, also for a
// database a tenth of the size, to show that memory does not grow with the file. Processor times are
// reported beside the wall-clock times, since those stretch when other programs share the processors.
#include "dac/DbConnection.h"
#include "model/KvSqliteConPool.h"
#include "base/ProgramFolder.h"
#include "support/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
using bench::Clock;
using bench::CpuSeconds;
using bench::ResetPeak;
using bench::Seconds;
using bench::StatusKb;

std::string Quote(const std::string &s) { return "'" + s + "'"; }

// Wall-clock seconds of a shell command; its processor seconds in *cpu.
double Timed(const std::string &command, double *cpu)
{
    const auto started = Clock::now();
    const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    *cpu = CpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    return Seconds(started);
}

void Fill(TKvSqliteDataBase &db, long megabytes)
{
    db.ExecSql("create table t(id INTEGER PRIMARY KEY, name TEXT, note TEXT, amount REAL, b BLOB)");
    // About 280 bytes a row on disk.
    const long rows = megabytes * 1024 * 1024 / 280;
    db.ExecSql("with recursive n(x) as (select 1 union all select x + 1 from n where x < " + std::to_string(rows) +
               ") insert into t select x, printf('customer %08d', x), printf('order %d of %s, item %d, shipped %s', "
               "x % 97, date('2020-01-01', '+' || (x % 1500) || ' days'), x * 7 % 1000, "
               "case x % 3 when 0 then 'by sea' when 1 then 'by air' else 'by road' end) || "
               "substr('lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut "
               "labore et dolore magna aliqua ut enim ad minim veniam quis nostrud exercitation', 1 + x % 60, 200), "
               "x * 0.25, randomblob(40) from n");
}

struct Figures {
    double backup, gzip, restore, gunzip;
    double backupCpu, gzipCpu, restoreCpu, gunzipCpu;
    long backupPeakKb, restorePeakKb;
    uintmax_t dbBytes, backBytes;
};

Figures Run(TKvSqliteConPool &pool, const std::string &folder, long megabytes)
{
    const std::string file = folder + "/bench" + std::to_string(megabytes) + ".db";
    const std::string back = file + ".bak";
    fs::remove(file);
    TKvSqliteDataBase *db = pool.CreateDb(file, "bench" + std::to_string(megabytes), "");
    Fill(*db, megabytes);
    Figures f{};
    f.dbBytes = fs::file_size(file);

    long base = StatusKb("VmRSS:");
    ResetPeak();
    auto started = Clock::now();
    double cpu = CpuSeconds();
    db->BackupDb(back);
    f.backup = Seconds(started);
    f.backupCpu = CpuSeconds() - cpu;
    f.backupPeakKb = StatusKb("VmHWM:") - base;
    f.backBytes = fs::file_size(back);
    f.gzip = Timed("gzip -9 -c " + Quote(file) + " > " + Quote(file + ".gz"), &f.gzipCpu);

    base = StatusKb("VmRSS:");
    ResetPeak();
    started = Clock::now();
    cpu = CpuSeconds();
    db->RestoreDb(back);
    f.restore = Seconds(started);
    f.restoreCpu = CpuSeconds() - cpu;
    f.restorePeakKb = StatusKb("VmHWM:") - base;
    f.gunzip = Timed("gzip -d -c " + Quote(file + ".gz") + " > " + Quote(file + ".out"), &f.gunzipCpu);

    pool.UnRegisterDb(db);
    for (const std::string &s : {file, back, file + ".gz", file + ".out"})
        fs::remove(s);
    return f;
}

void Print(const char *what, const Figures &f)
{
    std::printf("%s: database %.1f MB, backup file %.1f MB\n", what, f.dbBytes / 1048576.0, f.backBytes / 1048576.0);
    std::printf("  backup  %7.2f s   gzip -9 %7.2f s   ratio %.2f   peak memory %ld kB\n", f.backup, f.gzip,
                f.backup / f.gzip, f.backupPeakKb);
    std::printf("          cpu %5.2f s       cpu %5.2f s   ratio %.2f\n", f.backupCpu, f.gzipCpu,
                f.backupCpu / f.gzipCpu);
    std::printf("  restore %7.2f s   gzip -d %7.2f s   ratio %.2f   peak memory %ld kB\n", f.restore, f.gunzip,
                f.restore / f.gunzip, f.restorePeakKb);
    std::printf("          cpu %5.2f s       cpu %5.2f s   ratio %.2f\n", f.restoreCpu, f.gunzipCpu,
                f.restoreCpu / f.gunzipCpu);
}

// The restore against the same work by peers, pair by pair: `gzip -d` of the database, then the sqlite3
// shell's `.restore` of that file into the database.
void RestorePairs(TKvSqliteConPool &pool, const std::string &folder, long megabytes, int pairs)
{
    const std::string file = folder + "/pairs" + std::to_string(megabytes) + ".db";
    const std::string back = file + ".bak", gz = file + ".gz", inflated = file + ".out";
    fs::remove(file);
    TKvSqliteDataBase *db = pool.CreateDb(file, "pairs" + std::to_string(megabytes), "");
    Fill(*db, megabytes);
    db->BackupDb(back);
    double cpu = 0;
    Timed("gzip -9 -c " + Quote(file) + " > " + Quote(gz), &cpu);
    bench::Pairs(
        "restore " + std::to_string(megabytes) + " MB", pairs,
        [&] {
            const auto started = Clock::now();
            if (!db->RestoreDb(back))
                std::exit(1);
            return Seconds(started);
        },
        "program",
        [&] {
            return Timed("gzip -d -c " + Quote(gz) + " > " + Quote(inflated) + " && sqlite3 " + Quote(file) + " " +
                             Quote(".restore " + inflated),
                         &cpu);
        },
        "gzip -d + sqlite3 .restore");
    pool.UnRegisterDb(db);
    for (const std::string &s : {file, back, gz, inflated})
        fs::remove(s);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string folder = argc > 1 ? argv[1] : fs::temp_directory_path().string();
    const long megabytes = argc > 2 ? std::atol(argv[2]) : 200;
    TKvSqliteConPool pool;
    pool.SetClientLibrary(ProgramFolder() + "libsqlite3.so");
    Print("small", Run(pool, folder, std::max(1L, megabytes / 10)));
    Print("full", Run(pool, folder, megabytes));
    const int pairs = argc > 3 ? std::atoi(argv[3]) : 5;
    if (pairs > 0) {
        RestorePairs(pool, folder, std::max(1L, megabytes / 4), pairs);
        RestorePairs(pool, folder, megabytes, pairs);
    }
    return 0;
}
