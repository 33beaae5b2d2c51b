// The XML and Excel exports against `sqlite3 db .dump` of the same table, in one run.
//   bench_model_export [folder] [rows=1000000] [xlsRows=65000]
// A table of integers, reals and short texts. The XML export of rows rows and the .xls export of xlsRows
// rows (read and written as the export commands do, without the windows) are timed against the shell's
// dump of the same table to /dev/null; each also runs on a tenth of the rows, and the peak memory of
// both sizes shows that memory does not grow with the rows.
#include "model/KvExcelExport.h"
#include "model/KvSqliteConPool.h"
#include "model/KvXmlExport.h"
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
using bench::Seconds;
using bench::StatusKb;
using bench::ResetPeak;

std::string Quote(const std::string &s)
{
    std::string r = "'";
    for (char c : s)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

TKvSqliteDataBase *MakeDb(TKvSqliteConPool &pool, const std::string &folder, const std::string &name, long rows)
{
    const std::string file = folder + "/" + name + ".db";
    fs::remove(file);
    const std::string fill = "create table t(id INTEGER, r REAL, s TEXT);"
                             "with recursive n(x) as (select 1 union all select x + 1 from n where x < " +
                             std::to_string(rows) +
                             ") insert into t select x, x * 0.37 + 1.0 / x, 'name ' || x from n;";
    if (std::system(("sqlite3 " + Quote(file) + " " + Quote(fill)).c_str()) != 0) {
        std::fprintf(stderr, "cannot make %s\n", file.c_str());
        std::exit(1);
    }
    TKvSqliteDataBase *db = pool.RegisterDb(file, name, "");
    db->RefreshTables();
    return db;
}

double Dump(TKvSqliteDataBase *db)
{
    const auto started = Clock::now();
    if (std::system(("sqlite3 " + Quote(db->DbFilePath()) + " '.dump t' > /dev/null").c_str()) != 0)
        std::exit(1);
    return Seconds(started);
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
    const std::string folder = argc > 1 ? argv[1] : fs::temp_directory_path().string() + "/orv-export-bench";
    const long rows = argc > 2 ? std::atol(argv[2]) : 1000000;
    const long xlsRows = argc > 3 ? std::atol(argv[3]) : 65000;
    fs::create_directories(folder);
    TKvSqliteConPool pool;
    pool.SetClientLibrary((fs::path(argv[0]).parent_path() / "libsqlite3.so").string());

    std::printf("rows: XML %ld, xls %ld (integer, real, short text)\n", rows, xlsRows);
    for (const auto &[what, count, xml] : {std::tuple{"XML", rows, true}, std::tuple{".xls", xlsRows, false}}) {
        TKvSqliteDataBase *small = MakeDb(pool, folder, std::string(xml ? "xml" : "xls") + "_small", count / 10);
        TKvSqliteDataBase *large = MakeDb(pool, folder, std::string(xml ? "xml" : "xls") + "_large", count);
        const std::string out = folder + (xml ? "/out.xml" : "/out.xls");
        const Run a = xml ? Xml(small, out) : Xls(small, out);
        const Run b = xml ? Xml(large, out) : Xls(large, out);
        const double dump = Dump(large);
        std::printf("%-5s export of %8ld rows: %7.3f s, sqlite3 .dump %7.3f s, ratio %.2f; file %.1f MB\n", what,
                    count, b.Seconds, dump, b.Seconds / dump, fs::file_size(out) / 1e6);
        std::printf("      peak memory: %ld kB at %ld rows, %ld kB at %ld rows\n", a.PeakKb, count / 10, b.PeakKb,
                    count);
        pool.UnRegisterDb(small);
        pool.UnRegisterDb(large);
    }
    fs::remove_all(folder);
    return 0;
}
