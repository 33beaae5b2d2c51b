// Table-data tabs on large tables.
//   bench_ui_DataTabBench [folder] [bigRows=10000000] [pairs=5]
// 1. First screen: a tab on 10,000,000 rows against one on 1,000 rows, from opening to the first painted
//    screen, in alternating pairs after one tab was opened and closed (so neither carries the widgets'
//    one-time set-up).
// 2. Ctrl+End on 1,000,000 rows: from the key to the last row current and painted, once the tab has
//    counted its rows; in pairs with Ctrl+End on 1,000 rows.
// 3. Ctrl+End on bigRows rows: the read shows its progress box; time and resident memory per row read.
//    With pairs 0 only this step runs: the row store's pool then holds no chunks freed by the steps before,
//    which the read would reuse, so the memory per row is the whole cost.
// The file is made by the sqlite3 shell once and kept in the folder.
#include "BenchWindow.h"
#include "ui/grid/KvDBGrid.h"
#include "ui/grid/KvDataSetModel.h"
#include "ui/editors/KvTableValuesTabSheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<TKvTableValuesTabSheet> OpenSheet(TKvSqliteDataBase *db, const char *table)
{
    auto sheet = std::make_unique<TKvTableValuesTabSheet>();
    sheet->SetConnection(db->Connection());
    sheet->Table->TableName = table;
    sheet->OpenTable();
    sheet->resize(1000, 700);
    sheet->show();
    sheet->Grid->viewport()->repaint();
    return sheet;
}

// Opens the table in a shown tab and paints its first screen; the seconds it took.
double FirstScreen(TKvSqliteDataBase *db, const char *table)
{
    const auto t0 = bench::Clock::now();
    auto sheet = OpenSheet(db, table);
    return bench::Seconds(t0);
}

void WaitForCount(TKvTableValuesTabSheet &sheet)
{
    while (sheet.RowCountLabel->text().isEmpty())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Ctrl+End in the grid; the seconds until the last row is current and painted. Exits when it is not.
double CtrlEnd(TKvTableValuesTabSheet &sheet, long rows)
{
    const auto t0 = bench::Clock::now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(sheet.Grid, &press);
    sheet.Grid->viewport()->repaint();
    const double s = bench::Seconds(t0);
    const QModelIndex current = sheet.Grid->currentIndex();
    if (current.row() != rows - 1 ||
        sheet.Grid->DataModel()->data(current.siblingAtColumn(0), Qt::DisplayRole).toLongLong() != rows) {
        std::printf("Ctrl+End did not reach row %ld (at %d)\n", rows, current.row() + 1);
        std::exit(1);
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : "/tmp/orv_bench_datatab";
    const long big = argc > 2 ? std::atol(argv[2]) : 10000000;
    const int pairs = argc > 3 ? std::atoi(argv[3]) : 5;
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/data" + std::to_string(big) + ".db";
    if (!std::filesystem::exists(file)) {
        const std::string fill = "create table small(id integer primary key, name text, amount real);"
                                 "create table mid(id integer primary key, name text, amount real);"
                                 "create table big(id integer primary key, name text, amount real);"
                                 "with recursive c(i) as (select 1 union all select i + 1 from c where i < " +
                                 std::to_string(big) +
                                 ") insert into big select i, printf('名称 %09d', i), i * 0.25 from c;"
                                 "insert into mid select * from big where id <= 1000000;"
                                 "insert into small select * from big where id <= 1000;";
        if (std::system(("sqlite3 " + file + " \"" + fill + "\"").c_str()) != 0)
            return 1;
    }
    bench::TBenchWindow w(folder + "/cfg");
    TKvSqliteDataBase *db = w.Module->Pool().RegisterDb(file, "bench", "");
    std::printf("%s\n", bench::LoadAverage().c_str());

    if (pairs > 0) {
        // The widgets' one-time set-up, not counted.
        FirstScreen(db, "small");
        bench::Pairs(
            "first screen", pairs, [&] { return FirstScreen(db, "big"); }, std::to_string(big) + " rows",
            [&] { return FirstScreen(db, "small"); }, "1,000 rows");

        const long midRows = std::min(big, 1000000L);
        bench::Pairs(
            "Ctrl+End", pairs,
            [&] {
                auto sheet = OpenSheet(db, "mid");
                WaitForCount(*sheet);
                return CtrlEnd(*sheet, midRows);
            },
            std::to_string(midRows) + " rows",
            [&] {
                auto sheet = OpenSheet(db, "small");
                WaitForCount(*sheet);
                return CtrlEnd(*sheet, 1000);
            },
            "1,000 rows");
    }

    // Every row of the big table, with the progress box looked for while it reads.
    const long rssBefore = bench::RssKb();
    auto sheet = OpenSheet(db, "big");
    WaitForCount(*sheet);
    const long rssCounted = bench::RssKb();
    bool progressShown = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto *p = sheet->Grid->findChild<QProgressDialog *>("FetchProgress"); p && p->isVisible())
            progressShown = true;
    });
    look.start(200);
    const double all = CtrlEnd(*sheet, big);
    look.stop();
    const long rssAll = bench::RssKb();
    std::printf("Ctrl+End on %ld rows: %.1f s, progress box shown: %s, row count shown: \"%s\"; %s\n", big, all,
                progressShown ? "yes" : "no", sheet->RowCountLabel->text().toStdString().c_str(),
                bench::LoadAverage().c_str());
    std::printf("resident: %ld kB before the tab, %ld kB counted, %ld kB with every row read: %.1f bytes/row\n",
                rssBefore, rssCounted, rssAll, (rssAll - rssBefore) * 1024.0 / big);
    return 0;
}
