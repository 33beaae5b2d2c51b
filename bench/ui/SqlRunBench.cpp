// A batch of INSERT statements run through the SQL editor's run path in worker mode (split, one query
// per statement, log, end of run) against the same file fed to the sqlite3 shell.
//   bench_ui_SqlRunBench [folder] [statements=10000]
#include "BenchWindow.h"
#include "ui/FrameSqlEditor.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : "/tmp/orv_bench_sqlrun";
    const long count = argc > 2 ? std::atol(argv[2]) : 10000;
    std::filesystem::remove_all(folder);
    bench::TBenchWindow w(folder);

    std::string sql;
    for (long i = 1; i <= count; ++i)
        sql += "insert into t values(" + std::to_string(i) + ", 'value number " + std::to_string(i) + "');\n";
    const std::string sqlFile = folder + "/batch.sql";
    std::ofstream(sqlFile) << sql;

    // The shell: the same statements into a fresh file.
    const std::string shellDb = folder + "/shell.db";
    std::system(("sqlite3 " + shellDb + " 'create table t(id integer primary key, s text)'").c_str());
    auto t0 = bench::Clock::now();
    std::system(("sqlite3 " + shellDb + " < " + sqlFile).c_str());
    const double shellMs = bench::Ms(t0);

    const std::string editorDb = folder + "/editor.db";
    std::system(("sqlite3 " + editorDb + " 'create table t(id integer primary key, s text)'").c_str());
    TKvSqliteDataBase *db = w.Module->Pool().RegisterDb(editorDb, "bench", "");
    w.Module->Config().SetShowTableValuesLimit(false);
    TFrameSqlEditor editor;
    editor.SetMode(true);
    editor.SetQueryDb(db);
    editor.CodeEdit->setText(QString::fromStdString(sql));
    t0 = bench::Clock::now();
    editor.StartRun();
    while (editor.Running())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double editorMs = bench::Ms(t0);

    std::printf("statements                 %ld\n", count);
    std::printf("sqlite3 shell              %.0f ms\n", shellMs);
    std::printf("editor run (worker mode)   %.0f ms\n", editorMs);
    std::printf("ratio editor/shell         %.2f\n", editorMs / shellMs);
    std::printf("log lines                  %d\n", editor.CodeEditInfo->lines());
    return 0;
}
