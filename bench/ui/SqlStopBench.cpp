// How soon a stop ends an SQL run: a statement that would count for minutes runs in the SQL editor, is asked
// to stop once it has run for 200 ms, and the time from the stop to the run's end (as the editor tells it)
// is taken, in both run modes of the editor: "main" (the default, the run on the GUI thread) and "worker".
// Against bench_peer_stop, the engine's own stop of the same statement (its progress handler answering at
// its next call-back) in a process of its own on the program's engine library, in alternating pairs.
//   bench_ui_SqlStopBench [folder] [pairs=7]
#include "BenchWindow.h"
#include "ui/editors/FrameSqlEditor.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char *const LongCount =
    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 4000000000) SELECT count(*) FROM c";

// Runs LongCount in an editor on db and stops it after 200 ms of running; milliseconds from the stop to
// the end of the run. Exits when the run was not stopped.
double EditorStop(bench::TBenchWindow &w, TKvSqliteDataBase *db, bool mainThread)
{
    w.Module->Config().SetShowTableValuesLimit(mainThread);
    TFrameSqlEditor editor;
    editor.SetMode(true);
    editor.SetQueryDb(db);
    editor.CodeEdit->setText(LongCount);
    bench::Clock::time_point began, asked;
    bool stopped = false;
    double ms = -1;
    QEventLoop loop;
    QObject::connect(&editor, &TFrameSqlEditor::RunStateChanged, &loop, [&] {
        if (!editor.Running() && stopped) {
            ms = bench::Ms(asked);
            loop.quit();
        }
    });
    // A timer fires inside a main-thread run too, which pumps the window from the engine's call-backs.
    QTimer stopper;
    stopper.setInterval(5);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (stopped || !editor.Running())
            return;
        if (began == bench::Clock::time_point{})
            began = bench::Clock::now();
        if (bench::Ms(began) < 200)
            return;
        stopped = true;
        asked = bench::Clock::now();
        editor.StopRun();
    });
    stopper.start();
    editor.StartRun();
    if (editor.Running())
        loop.exec();
    if (ms < 0 || !editor.CodeEditInfo->text().contains("语句执行已被用户中断")) {
        std::fprintf(stderr, "the editor's run was not stopped\n");
        std::exit(1);
    }
    return ms;
}

// The peer's milliseconds from its stop to the statement's end.
double PeerStop(const std::string &folder, const std::string &db)
{
    const std::string out = folder + "/peer.txt";
    bench::RunProcess({ProgramFolder() + "bench_peer_stop", db}, {}, out);
    double ms = -1;
    if (FILE *f = std::fopen(out.c_str(), "r")) {
        if (std::fscanf(f, "%lf", &ms) != 1)
            ms = -1;
        std::fclose(f);
    }
    if (ms < 0) {
        std::fprintf(stderr, "bench_peer_stop printed no figure\n");
        std::exit(1);
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : "/tmp/orv_bench_sqlstop";
    const int pairs = std::max(5, argc > 2 ? std::atoi(argv[2]) : 7);
    std::filesystem::remove_all(folder);
    bench::TBenchWindow w(folder);
    const std::string db = folder + "/stop.db";
    bench::RunProcess({"sqlite3", db, "create table t(a)"});
    TKvSqliteDataBase *kdb = w.Module->Pool().RegisterDb(db, "stop", "");
    kdb->Open();
    std::printf("before: %s\n", bench::LoadAverage().c_str());
    for (bool mainThread : {true, false}) {
        EditorStop(w, kdb, mainThread);
        PeerStop(folder, db);
        std::vector<double> editor, peer;
        for (int p = 0; p < pairs; ++p) {
            // Alternate which side goes first.
            if (p % 2 == 0) {
                editor.push_back(EditorStop(w, kdb, mainThread));
                peer.push_back(PeerStop(folder, db));
            } else {
                peer.push_back(PeerStop(folder, db));
                editor.push_back(EditorStop(w, kdb, mainThread));
            }
        }
        std::printf("stop to the end of the run, editor in %s mode, %d pairs:\n", mainThread ? "main" : "worker",
                    pairs);
        bench::PrintSpread("editor", editor, "ms");
        bench::PrintSpread("engine alone (process)", peer, "ms");
    }
    w.Module->Pool().UnRegisterDb(kdb);
    std::printf("after: %s\n", bench::LoadAverage().c_str());
    return 0;
}
