// The XML and Excel exports against a dump of the same table.
//   bench_model_export [folder] [rows=1000000] [xlsRows=65000] [pairs=5]
//   bench_model_export --make DATABASE ROWS    makes the table alone
//   bench_model_export --xml DATABASE OUTFILE  one XML export of it in this process, to time from outside
//                                              against "bench_peer_dump DATABASE t OUTFILE"
// A table of integers, reals and short texts. The XML export of rows rows and the .xls export of xlsRows
// rows (read and written as the export commands do, without the windows) alternate with
// bench_peer_dump, which writes what the shell's ".dump" writes on the program's own engine library, each
// to a file in the same folder. Each export also runs once on a tenth of the rows: the peak memory of both
// sizes shows that memory does not grow with the rows.
#include "model/KvExcelExport.h"
#include "model/KvSqliteConPool.h"
#include "model/KvXmlExport.h"
#include "base/ProgramFolder.h"
#include "xls/XlsWorkbook.h"
#include "support/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
using bench::Clock;
using bench::ResetPeak;
using bench::Seconds;
using bench::StatusKb;

std::string Quote(const std::string &s)
{
    std::string r = "'";
    for (char c : s)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

void MakeFile(const std::string &file, long rows)
{
    fs::remove(file);
    const std::string fill = "create table t(id INTEGER, r REAL, s TEXT);"
                             "with recursive n(x) as (select 1 union all select x + 1 from n where x < " +
                             std::to_string(rows) +
                             ") insert into t select x, x * 0.37 + 1.0 / x, 'name ' || x from n;";
    if (std::system(("sqlite3 " + Quote(file) + " " + Quote(fill)).c_str()) != 0) {
        std::fprintf(stderr, "cannot make %s\n", file.c_str());
        std::exit(1);
    }
}

TKvSqliteDataBase *MakeDb(TKvSqliteConPool &pool, const std::string &folder, const std::string &name, long rows)
{
    const std::string file = folder + "/" + name + ".db";
    MakeFile(file, rows);
    TKvSqliteDataBase *db = pool.RegisterDb(file, name, "");
    db->RefreshTables();
    return db;
}

double Dump(TKvSqliteDataBase *db, const std::string &out)
{
    const std::string peer = ProgramFolder() + "bench_peer_dump";
    return bench::RunProcess({peer, db->DbFilePath(), "t", out});
}

struct Run {
    double Seconds;
    long PeakKb;
};

Run Xml(TKvSqliteDataBase *db, const std::string &out)
{
    ResetPeak();
    const auto started = Clock::now();
    TKvExportSource source(*db);
    KvWriteXmlExport(source, out, {}, {});
    return {Seconds(started), StatusKb("VmHWM:")};
}

Run Xls(TKvSqliteDataBase *db, const std::string &out)
{
    ResetPeak();
    const auto started = Clock::now();
    TKvExportSource source(*db);
    TXlsWorkbook book;
    KvFillExcelWorkbook(source, book, {});
    book.Save(out);
    return {Seconds(started), StatusKb("VmHWM:")};
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--make" && argc == 4) {
        MakeFile(argv[2], std::atol(argv[3]));
        return 0;
    }
    if (mode == "--xml" && argc == 4) {
        TKvSqliteConPool pool;
        pool.SetClientLibrary(ProgramFolder() + "libsqlite3.so");
        TKvSqliteDataBase *db = pool.RegisterDb(argv[2], "bench", "");
        db->RefreshTables();
        return Xml(db, argv[3]).Seconds > 0 ? 0 : 1;
    }
    const std::string folder = argc > 1 ? argv[1] : fs::temp_directory_path().string() + "/orv-export-bench";
    const long rows = argc > 2 ? std::atol(argv[2]) : 1000000;
    const long xlsRows = argc > 3 ? std::atol(argv[3]) : 65000;
    fs::create_directories(folder);
    TKvSqliteConPool pool;
    pool.SetClientLibrary((fs::path(argv[0]).parent_path() / "libsqlite3.so").string());

    const int pairs = argc > 4 ? std::atoi(argv[4]) : 5;
    std::printf("rows: XML %ld, xls %ld (integer, real, short text)\n", rows, xlsRows);
    for (const auto &[what, count, xml] : {std::tuple{"XML", rows, true}, std::tuple{".xls", xlsRows, false}}) {
        TKvSqliteDataBase *small = MakeDb(pool, folder, std::string(xml ? "xml" : "xls") + "_small", count / 10);
        TKvSqliteDataBase *large = MakeDb(pool, folder, std::string(xml ? "xml" : "xls") + "_large", count);
        const std::string out = folder + (xml ? "/out.xml" : "/out.xls"), dump = folder + "/dump.sql";
        const Run a = xml ? Xml(small, out) : Xls(small, out);
        const Run b = xml ? Xml(large, out) : Xls(large, out);
        bench::Pairs(
            std::string(what) + " export of " + std::to_string(count) + " rows", pairs,
            [&] { return (xml ? Xml(large, out) : Xls(large, out)).Seconds; }, "export",
            [&] { return Dump(large, dump); }, "dump");
        std::printf("      files: export %.1f MB, dump %.1f MB\n", fs::file_size(out) / 1e6, fs::file_size(dump) / 1e6);
        std::printf("      peak memory: %ld kB at %ld rows, %ld kB at %ld rows\n", a.PeakKb, count / 10, b.PeakKb,
                    count);
        pool.UnRegisterDb(small);
        pool.UnRegisterDb(large);
    }
    fs::remove_all(folder);
    return 0;
}
