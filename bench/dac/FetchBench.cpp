// Fetch benchmark of the data-access layer against a plain engine loop.
//   bench_dac_fetch [folder] [rows=1000000] [bigRows=10000000]
//   bench_dac_fetch --query DATABASE     one full fetch of table t in this process; prints its totals
// 1. Full fetch: TDbQuery over "select * from t" (integer, text, real, blob; 37.5% NULL) asking IsNull and
//    reading every value, then closing, against prepare/step/column_type/column copying the same values
//    into reused buffers, in 7 alternating pairs in the same process on the same engine; the bytes the row
//    store holds per row against the values' own bytes (8 for an integer or a real, a text's or blob's
//    length, nothing for NULL). Then the same in fresh processes: this program's --query (with the heap
//    set up as the program sets it up) against bench_peer_fetch, a C program on the same engine library.
// 2. First block: open and first block on bigRows rows against 1,000 rows.
// 3. UniDirectional: all bigRows rows read forward-only, memory sampled as it goes.
#include "dac/DbConnection.h"
#include "dac/DbQuery.h"
#include "base/ProgramFolder.h"
#include "sqlite/LiteCall.h"
#include "sqlite/LiteConnection.h"
#include "script/HeapReuse.h"
#include "support/BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

namespace {
using bench::Clock;
using bench::ResetPeak;
using bench::Seconds;
using bench::StatusKb;

void Fill(TDbConnection &c, const std::string &table, long rows)
{
    c.ExecSqlCommand("drop table if exists " + table);
    c.ExecSqlCommand("create table " + table + "(id INTEGER PRIMARY KEY, s TEXT, r REAL, b BLOB)");
    c.ExecSqlCommand("with recursive n(x) as (select 1 union all select x + 1 from n where x < " +
                     std::to_string(rows) + ") insert into " + table +
                     " select x, case when x % 2 then printf('text value %09d', x) end,"
                     " case when x / 2 % 2 then x * 0.5 end, case when x / 4 % 2 then randomblob(x % 24) end from n");
}

struct Totals {
    long Nulls = 0;
    int64_t Ints = 0;
    double Reals = 0;
    size_t Bytes = 0;
    long Rows = 0;
    size_t Own = 0; // the values' own bytes
};

// The engine loop a careful reader writes: the storage class of every value is asked (NULL must not
// read as 0), values go into buffers reused from row to row, and the statement is finalized at the end.
Totals RawLoop(TLiteConnection &p, const std::string &sql)
{
    Totals t;
    sqlite3_stmt *stmt = nullptr;
    Lite.prepare_v2(p.SQLiteHandle(), sql.c_str(), -1, &stmt, nullptr);
    std::string text;
    std::vector<uint8_t> blob;
    while (Lite.step(stmt) == SQLITE_ROW_CODE) {
        for (int i = 0; i < 4; ++i) {
            const int type = Lite.column_type(stmt, i);
            t.Nulls += type == 5;
            t.Own += type == 1 || type == 2 ? 8 : 0;
        }
        t.Ints += Lite.column_int64(stmt, 0);
        const unsigned char *s = Lite.column_text(stmt, 1);
        text.assign(reinterpret_cast<const char *>(s), static_cast<size_t>(Lite.column_bytes(stmt, 1)));
        t.Reals += Lite.column_double(stmt, 2);
        const auto *b = static_cast<const uint8_t *>(Lite.column_blob(stmt, 3));
        blob.assign(b, b + Lite.column_bytes(stmt, 3));
        t.Bytes += text.size() + blob.size();
        t.Own += text.size() + blob.size();
        ++t.Rows;
    }
    Lite.finalize(stmt);
    return t;
}

// The same through a query: open, IsNull on every value, the values, then close (which frees the rows).
Totals QueryLoop(TDbConnection &c, const std::string &sql, size_t *storeBytes = nullptr)
{
    Totals t;
    TDbQuery q(&c);
    q.SQL.SetText(sql);
    q.Open();
    TField &id = q.Fields(0), &s = q.Fields(1), &r = q.Fields(2), &b = q.Fields(3);
    for (; !q.Eof(); q.Next()) {
        t.Nulls += id.IsNull() + s.IsNull() + r.IsNull() + b.IsNull();
        t.Ints += id.AsLargeInt();
        t.Reals += r.AsFloat();
        t.Bytes += s.AsStringView().size() + b.AsStringView().size();
        ++t.Rows;
    }
    if (storeBytes)
        *storeBytes = q.RecordSet().Rows().MemoryUsed();
    q.Close();
    return t;
}
void Connect(TDbConnection &c, const std::string &file)
{
    c.ProviderName = "SQLite";
    c.SetDatabase(file);
    c.SpecificOptions = {"ClientLibrary=" + ProgramFolder() + "libsqlite3.so", "USEUnicode=True"};
    c.Connect();
}

// The totals as the peer prints them.
void PrintTotals(const Totals &t, FILE *out)
{
    std::fprintf(out, "%ld rows, %ld NULL, integers %lld, reals %.17g, %zu bytes\n", t.Rows, t.Nulls,
                 static_cast<long long>(t.Ints), t.Reals, t.Bytes);
}

int QueryProcess(const std::string &file)
{
    // The heap as the program sets it up before its window.
    orv::script::keepFreedMemoryForReuse();
    TDbConnection c;
    Connect(c, file);
    PrintTotals(QueryLoop(c, "select * from t"), stdout);
    c.Disconnect();
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::string(argv[1]) == "--query")
        return QueryProcess(argv[2]);
    orv::script::keepFreedMemoryForReuse();
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const long rows = argc > 2 ? std::atol(argv[2]) : 1000000;
    const long bigRows = argc > 3 ? std::atol(argv[3]) : 10000000;
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/orv_fetch_bench.db";
    std::filesystem::remove(file);

    TDbConnection c;
    Connect(c, file);
    c.ExecSqlCommand("PRAGMA synchronous=OFF");
    auto started = Clock::now();
    Fill(c, "t", rows);
    Fill(c, "small", 1000);
    std::printf("built %ld rows in %.1f s\n", rows, Seconds(started));

    // 1. Full fetch, in pairs: the engine loop, then the query, seven times; the median ratio counts. The
    // page cache is warm for both.
    RawLoop(*c.Provider(), "select * from t");
    std::vector<double> ratios, raws, dacs, cpuRatios;
    long peakKb = 0;
    size_t storeBytes = 0, own = 0;
    for (int run = 0; run < 7; ++run) {
        started = Clock::now();
        double cpu = bench::ThreadCpuSeconds();
        const Totals a = RawLoop(*c.Provider(), "select * from t");
        raws.push_back(Seconds(started));
        const double rawCpu = bench::ThreadCpuSeconds() - cpu;
        const long baseKb = StatusKb("VmRSS:");
        ResetPeak();
        started = Clock::now();
        cpu = bench::ThreadCpuSeconds();
        const Totals b = QueryLoop(c, "select * from t", &storeBytes);
        dacs.push_back(Seconds(started));
        cpuRatios.push_back((bench::ThreadCpuSeconds() - cpu) / rawCpu);
        peakKb = std::max(peakKb, StatusKb("VmHWM:") - baseKb);
        ratios.push_back(dacs.back() / raws.back());
        own = a.Own;
        if (a.Rows != b.Rows || a.Ints != b.Ints || a.Bytes != b.Bytes || a.Reals != b.Reals || a.Nulls != b.Nulls) {
            std::printf("MISMATCH raw %ld rows, query %ld rows\n", a.Rows, b.Rows);
            return 1;
        }
    }
    const bench::TSpread r = bench::Spread(ratios);
    std::printf("full fetch of %ld rows, 7 alternating pairs (IsNull on every value, close included): TDbQuery %s, "
                "engine loop %s, ratio median %.2f (%.2f-%.2f); %s\n",
                rows, bench::Describe(bench::Spread(dacs)).c_str(), bench::Describe(bench::Spread(raws)).c_str(),
                r.Median, r.Min, r.Max, bench::LoadAverage().c_str());
    const bench::TSpread rc = bench::Spread(cpuRatios);
    std::printf("  in CPU time of the thread: ratio median %.2f (%.2f-%.2f)\n", rc.Median, rc.Min, rc.Max);
    std::printf("memory: row store %.1f bytes/row for values of %.1f own bytes/row (+%.1f); peak resident growth "
                "%.1f bytes/row\n",
                static_cast<double>(storeBytes) / rows, static_cast<double>(own) / rows,
                (static_cast<double>(storeBytes) - static_cast<double>(own)) / rows, peakKb * 1024.0 / rows);

    // 1b. The same in fresh processes, each reading the file cold of any cache of its own.
    {
        const std::string self = std::filesystem::canonical("/proc/self/exe").string();
        const std::string peer = ProgramFolder() + "bench_peer_fetch";
        const std::string ours = folder + "/orv_fetch_ours.txt", theirs = folder + "/orv_fetch_peer.txt";
        bench::Pairs(
            "full fetch of " + std::to_string(rows) + " rows in fresh processes", 7,
            [&] {
                return bench::RunProcess({self, "--query", file}, {}, ours);
            },
            "program",
            [&] {
                return bench::RunProcess({peer, file, "select * from t"}, {}, theirs);
            },
            "peer");
        std::string a, b;
        std::getline(std::ifstream(ours), a);
        std::getline(std::ifstream(theirs), b);
        std::printf("  read: %s\n", a.c_str());
        if (a != b) {
            std::printf("MISMATCH peer read: %s\n", b.c_str());
            return 1;
        }
    }

    // 2. First block on bigRows rows against 1,000 rows.
    if (bigRows > 0) {
        started = Clock::now();
        Fill(c, "big", bigRows);
        std::printf("built %ld rows in %.1f s\n", bigRows, Seconds(started));
        for (const char *table : {"small", "big"}) {
            double best = 1e9;
            for (int run = 0; run < 20; ++run) {
                started = Clock::now();
                TDbQuery q(&c);
                q.SQL.SetText(std::string("select * from ") + table);
                q.Open();
                best = std::min(best, Seconds(started));
                if (q.RecordCount() != 25)
                    return 1;
            }
            std::printf("open and first block, %s: %.1f us\n", table, best * 1e6);
        }
        // 3. UniDirectional over every row.
        const long baseKb = StatusKb("VmRSS:");
        TDbQuery q(&c);
        q.SetUniDirectional(true);
        q.SQL.SetText("select * from big");
        started = Clock::now();
        q.Open();
        long n = 0;
        int64_t sum = 0;
        for (; !q.Eof(); q.Next()) {
            sum += q.Fields(0).AsLargeInt() + static_cast<int64_t>(q.Fields(1).AsString().size());
            if (++n % (bigRows / 5) == 0)
                std::printf("  unidirectional at %ld rows: resident +%ld kB\n", n, StatusKb("VmRSS:") - baseKb);
        }
        std::printf("unidirectional: %ld rows in %.1f s, blocks held %d (sum %lld)\n", n, Seconds(started),
                    q.RecordSet().Rows().BlockCount(), static_cast<long long>(sum));
    }
    c.Disconnect();
    std::filesystem::remove(file);
    return 0;
}
