// A table-data tab on 10,000,000 rows against one on 1,000 rows: time from opening to the first painted
// screen, then the resident memory after scrolling to row 1,000,000.
//   bench_ui_DataTabBench [folder] [bigRows=10000000]
#include "BenchWindow.h"
#include "ui/KvDBGrid.h"
#include "ui/KvDataSetModel.h"
#include "ui/KvTableValuesTabSheet.h"

#include <QApplication>
#include <cstdio>

namespace {

// Opens the table in a shown tab and paints its first screen; the milliseconds it took.
double FirstScreen(TKvTableValuesTabSheet &sheet, TKvSqliteDataBase *db, const char *table)
{
    const auto t0 = bench::Clock::now();
    sheet.SetConnection(db->Connection());
    sheet.Table->TableName = table;
    sheet.OpenTable();
    sheet.resize(1000, 700);
    sheet.show();
    sheet.Grid->viewport()->repaint();
    return bench::Ms(t0);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : "/tmp/orv_bench_datatab";
    const long big = argc > 2 ? std::atol(argv[2]) : 10000000;
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/data.db";
    if (!std::filesystem::exists(file)) {
        const std::string fill = "create table small(id integer primary key, name text, amount real);"
                                 "create table big(id integer primary key, name text, amount real);"
                                 "with recursive c(i) as (select 1 union all select i + 1 from c where i < " +
                                 std::to_string(big) +
                                 ") insert into big select i, printf('名称 %09d', i), i * 0.25 from c;"
                                 "insert into small select * from big where id <= 1000;";
        std::system(("sqlite3 " + file + " \"" + fill + "\"").c_str());
    }
    bench::TBenchWindow w(folder + "/cfg");
    TKvSqliteDataBase *db = w.Module->Pool().RegisterDb(file, "bench", "");

    const long rssStart = bench::RssKb();
    TKvTableValuesTabSheet smallSheet;
    const double smallMs = FirstScreen(smallSheet, db, "small");
    TKvTableValuesTabSheet bigSheet;
    const double bigMs = FirstScreen(bigSheet, db, "big");
    const long rssFirst = bench::RssKb();
    const int rowsRead = bigSheet.Grid->DataModel()->rowCount();

    const auto t0 = bench::Clock::now();
    TKvDataSetModel *m = bigSheet.Grid->DataModel();
    while (m->rowCount() < 1000000 && m->canFetchMore({}))
        m->fetchMore({});
    bigSheet.Grid->scrollTo(m->index(999999, 0));
    bigSheet.Grid->viewport()->repaint();
    const double scrollMs = bench::Ms(t0);
    const long rssScrolled = bench::RssKb();

    std::printf("first screen, 1,000 rows       %.1f ms\n", smallMs);
    std::printf("first screen, %ld rows  %.1f ms\n", big, bigMs);
    std::printf("rows read at first screen      %d\n", rowsRead);
    std::printf("resident memory at start       %ld kB\n", rssStart);
    std::printf("resident after first screens   %ld kB\n", rssFirst);
    std::printf("scroll to row 1,000,000        %.0f ms\n", scrollMs);
    std::printf("resident at row 1,000,000      %ld kB (+%ld kB)\n", rssScrolled, rssScrolled - rssFirst);
    return 0;
}
