// A script summing a column of every row through TDbQuery, against the same loop in C++.
//   bench_model_scriptquery [folder] [rows=1000000] [pairs=5]
// Both sides open "select v from t" on the same connection and, per row, look the field up by name,
// read it as an integer and move on. Runs are paired (C++ then script); the median ratio counts.
#include "dac/DbQuery.h"
#include "model/KvScriptRun.h"
#include "model/KvSqliteConPool.h"
#include "base/ProgramFolder.h"
#include "support/BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {
using bench::Clock;
using bench::Seconds;
// Opens the query, looks the field up by name on every row and reads it as an integer, which is
// the same work PerRowLookup does. With the default million rows, v runs 0..999 a thousand times,
// so the sum is 1000 × 499500 = 499500000.
int64_t CppSum(TDbConnection &c)
{
    TDbQuery q(&c);
    q.SQL.SetText("select v from t");
    q.Open();
    int64_t sum = 0;
    while (!q.Eof()) {
        sum += q.FieldByName("v").AsInteger();
        q.Next();
    }
    return sum;
}

// The script does the same loop as CppSum and prints the sum once; OnMessage catches that output
// so it can be compared with the C++ result.
const char *PerRowLookup = R"(
var q: TDbQuery; s: Int64;
begin
  q := TDbQuery.Create(nil);
  q.Connection := CurSqlDb.Connection;
  q.SQL.Text := 'select v from t';
  q.Open;
  s := 0;
  while not q.Eof do begin
    s := s + q.FieldByName('v').AsInteger;
    q.Next;
  end;
  print(s);
  q.Free;
end.)";

// Looks the field up once before the loop. The gap between this timing and PerRowLookup's is the
// cost of the lookup on every row.
const char *HeldField = R"(
var q: TDbQuery; f: TField; s: Int64;
begin
  q := TDbQuery.Create(nil);
  q.Connection := CurSqlDb.Connection;
  q.SQL.Text := 'select v from t';
  q.Open;
  f := q.FieldByName('v');
  s := 0;
  while not q.Eof do begin
    s := s + f.AsInteger;
    q.Next;
  end;
  print(s);
  q.Free;
end.)";

// Takes the vector by value, so sorting leaves the caller's vector untouched. For an even count it
// takes the upper middle, e.g. index 2 of 4.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const long rows = argc > 2 ? std::atol(argv[2]) : 1000000;
    const int pairs = argc > 3 ? std::atoi(argv[3]) : 5;
    const std::string file = folder + "/orv_script_bench.db";
    // Removing any old file lets the create table below succeed on a rerun.
    std::filesystem::remove(file);

    TKvSqliteConPool pool;
    pool.SetClientLibrary(ProgramFolder() + "libsqlite3.so");
    {
        TDbConnection c;
        pool.SetUpConnection(c, file, {});
        c.Connect();
        c.ExecSqlCommand("create table t(id INTEGER PRIMARY KEY, v INTEGER)");
        c.ExecSqlCommand("with recursive n(x) as (select 1 union all select x + 1 from n where x < " +
                         std::to_string(rows) + ") insert into t select x, x % 1000 from n");
    }
    TKvSqliteDataBase *db = pool.RegisterDb(file, "bench", "");
    TDbConnection &conn = *db->Connection();

    TKvScriptRun run;
    run.QueryDb = db;
    std::string printed;
    // Keeps only the first message, so later output can't overwrite the sum the script printed.
    // The string is cleared before every run.
    run.OnMessage = [&](const std::string &s) {
        if (printed.empty())
            printed = s;
    };

    std::printf("rows: %ld, pairs: %d\n", rows, pairs);
    for (const auto &[name, script] :
         {std::pair{"per-row FieldByName", PerRowLookup}, std::pair{"field held", HeldField}}) {
        std::vector<double> cpp, scr, ratio;
        int64_t want = 0;
        // Each pair runs C++ first, then the script, on the same connection; want holds the latest
        // C++ sum.
        for (int p = 0; p < pairs; ++p) {
            auto t0 = Clock::now();
            want = CppSum(conn);
            cpp.push_back(Seconds(t0));
            printed.clear();
            t0 = Clock::now();
            if (!run.RunScript(script)) {
                std::printf("script failed: %s\n", printed.c_str());
                return 1;
            }
            scr.push_back(Seconds(t0));
            // Compares text, so the sum must print as plain decimal, e.g. "499500000".
            if (printed != std::to_string(want)) {
                std::printf("sums differ: %s vs %lld\n", printed.c_str(), (long long)want);
                return 1;
            }
            // The ratio is taken pair by pair, and its median is reported, not the ratio of the
            // two medians.
            ratio.push_back(scr.back() / cpp.back());
        }
        std::printf("%-20s C++ %.3f s, script %.3f s (medians), ratio %.2fx (median of paired runs)\n", name,
                    Median(cpp), Median(scr), Median(ratio));
    }
    std::filesystem::remove(file);
    return 0;
}
