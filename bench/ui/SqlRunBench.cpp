// An SQL batch run through the SQL editor against bench_peer_batch running the same file as the sqlite3
// shell runs it (statement after statement, prepared, stepped, finalized), linked with the program's
// engine library, with the same synchronous and journal settings, in alternating pairs on fresh database
// files. (The system's shell cannot load the program's engine, so it only makes and reads the files.)
//   bench_ui_SqlRunBench [folder] [statements=10000] [pairs=7]
//   bench_ui_SqlRunBench --run-file DB SQLFILE [main|worker]: one run of the file in an editor on DB, for
//   timing the whole process from outside against `bench_peer_batch DB SQLFILE`.
// Batches: the inserts inside one BEGIN ... COMMIT, then (a tenth as many) in autocommit mode. Each in
// both run modes of the editor: "main" (the default, the run on the GUI thread) and "worker".
// Editor figures: StartRun to the end of the run (the log in the pane), waiting on a blocking event loop.
// Peer figures: the whole process, with the time of a peer given no input printed beside them.
// Then the time to close an editor holding a tenth of `statements` result grids, and twice as many.
#include "BenchWindow.h"
#include "ui/editors/FrameSqlEditor.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the peer on db with the statements of input (none when empty); wall milliseconds.
double RunPeer(const std::string &db, const std::string &input)
{
    const std::string peer = ProgramFolder() + "bench_peer_batch";
    std::vector<std::string> args{peer, db};
    if (!input.empty())
        args.push_back(input);
    return bench::RunProcess(args) * 1000;
}

// The system's shell, on its own library: it makes the files and reads them back.
std::string ShellOutput(const std::string &db, const std::string &sql)
{
    const std::string cmd = "sqlite3 " + db + " \"" + sql + "\"";
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (p && std::fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

void MakeTable(const std::string &db)
{
    std::filesystem::remove(db);
    ShellOutput(db, "create table t(id integer primary key, s text)");
}

// Starts the editor's run and returns at its end, waiting on a blocking event loop; milliseconds from
// StartRun to the end.
double RunToEnd(TFrameSqlEditor &editor)
{
    QEventLoop loop;
    QObject::connect(&editor, &TFrameSqlEditor::RunStateChanged, &loop, [&] {
        if (!editor.Running())
            loop.quit();
    });
    const auto t0 = bench::Clock::now();
    editor.StartRun();
    if (editor.Running())
        loop.exec();
    return bench::Ms(t0);
}

// Runs the editor's text to its end on db; milliseconds from StartRun to the end of the run, and those
// of closing the editor after it.
double RunEditor(bench::TBenchWindow &w, const std::string &db, const QString &text, bool mainThread, int &logLines,
                 double &closeMs)
{
    TKvSqliteDataBase *kdb = w.Module->Pool().RegisterDb(db, "bench", "");
    w.Module->Config().SetShowTableValuesLimit(mainThread);
    double ms = 0;
    bench::Clock::time_point closing;
    {
        TFrameSqlEditor editor;
        editor.SetMode(true);
        editor.SetQueryDb(kdb);
        editor.CodeEdit->setText(text);
        ms = RunToEnd(editor);
        logLines = editor.CodeEditInfo->lines();
        closing = bench::Clock::now();
    }
    closeMs = bench::Ms(closing);
    w.Module->Pool().UnRegisterDb(kdb);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc >= 4 && std::string(argv[1]) == "--run-file") {
        const std::string db = std::filesystem::absolute(argv[2]);
        std::ifstream in(argv[3], std::ios::binary);
        const std::string sql((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string folder =
            std::filesystem::temp_directory_path() / ("orv_run_file_" + std::to_string(::getpid()));
        {
            bench::TBenchWindow w(folder);
            int lines = 0;
            double closeMs = 0;
            const double ms = RunEditor(w, db, QString::fromStdString(sql),
                                        argc < 5 || std::string(argv[4]) != "worker", lines, closeMs);
            std::printf("run %.1f ms, %d log lines\n", ms, lines);
        }
        std::filesystem::remove_all(folder);
        return 0;
    }
    const std::string folder = argc > 1 ? argv[1] : "/tmp/orv_bench_sqlrun";
    const long count = argc > 2 ? std::atol(argv[2]) : 10000;
    const int pairs = std::max(5, argc > 3 ? std::atoi(argv[3]) : 7);
    std::filesystem::remove_all(folder);
    bench::TBenchWindow w(folder);

    // The settings the editor's connection runs with, given to the peer too.
    const std::string probe = folder + "/probe.db";
    MakeTable(probe);
    std::string editorVersion, sync, journal;
    {
        TKvSqliteDataBase *kdb = w.Module->Pool().RegisterDb(probe, "probe", "");
        kdb->Open();
        TDbQuery q(kdb->Connection());
        auto read = [&](const char *sql) {
            q.SQL.SetText(sql);
            q.Open();
            const std::string v = q.Fields(0).AsString();
            q.Close();
            return v;
        };
        editorVersion = read("select sqlite_version()");
        sync = read("pragma synchronous");
        journal = read("pragma journal_mode");
        w.Module->Pool().UnRegisterDb(kdb);
    }
    const std::string settings = "PRAGMA synchronous=" + sync + ";\nPRAGMA journal_mode=" + journal + ";\n";
    std::printf("engine: %s, the program's library for the editor and the peer; synchronous=%s journal_mode=%s "
                "on both\n",
                editorVersion.c_str(), sync.c_str(), journal.c_str());
    std::printf("before: %s\n", bench::LoadAverage().c_str());

    struct TBatch {
        const char *Name;
        long Statements;
        bool Transaction;
    };
    const TBatch batches[] = {{"transaction", count, true}, {"autocommit", std::max(1L, count / 10), false}};
    for (const TBatch &b : batches) {
        std::string inserts;
        for (long i = 1; i <= b.Statements; ++i)
            inserts += "insert into t values(" + std::to_string(i) + ", 'value number " + std::to_string(i) + "');\n";
        const std::string sql = b.Transaction ? "BEGIN;\n" + inserts + "COMMIT;\n" : inserts;
        const std::string sqlFile = folder + "/batch.sql";
        std::ofstream(sqlFile) << settings << sql;
        const QString text = QString::fromStdString(sql);
        for (bool mainThread : {true, false}) {
            std::vector<double> shell, editor, ratio, startup, close;
            int lines = 0;
            for (int p = 0; p < pairs; ++p) {
                const std::string shellDb = folder + "/shell.db", editorDb = folder + "/editor.db";
                MakeTable(shellDb);
                MakeTable(editorDb);
                // Alternate which side goes first.
                double s = 0, e = 0, c = 0;
                if (p % 2 == 0) {
                    s = RunPeer(shellDb, sqlFile);
                    e = RunEditor(w, editorDb, text, mainThread, lines, c);
                } else {
                    e = RunEditor(w, editorDb, text, mainThread, lines, c);
                    s = RunPeer(shellDb, sqlFile);
                }
                const std::string rows = ShellOutput(editorDb, "select count(*) from t");
                if (rows != std::to_string(b.Statements)) {
                    std::fprintf(stderr, "editor run left %s rows, not %ld\n", rows.c_str(), b.Statements);
                    return 1;
                }
                shell.push_back(s);
                editor.push_back(e);
                ratio.push_back(e / s);
                close.push_back(c);
                startup.push_back(RunPeer(shellDb, ""));
            }
            std::printf("%s batch, %ld inserts, editor in %s mode, %d pairs (log %d lines):\n", b.Name, b.Statements,
                        mainThread ? "main" : "worker", pairs, lines);
            bench::PrintSpread("peer (process)", shell, "ms");
            bench::PrintSpread("peer, no input", startup, "ms");
            bench::PrintSpread("editor run", editor, "ms");
            bench::PrintSpread("ratio editor/peer", ratio, "x");
            bench::PrintSpread("closing the editor after it", close, "ms");
        }
    }

    // Closing an editor that holds many results: should grow linearly with their number. A user closes the
    // tab after the event loop has delivered what the new grids posted to themselves; closed before that,
    // as a program may, each widget's destruction also searches the whole queue of posted events.
    const long sizes[] = {std::max(1L, count / 10), std::max(2L, count / 5)};
    for (int k = 0; k < 4; ++k) {
        const bool delivered = k < 2;
        const long n = sizes[k % 2];
        const std::string db = folder + "/close.db";
        MakeTable(db);
        TKvSqliteDataBase *kdb = w.Module->Pool().RegisterDb(db, "close", "");
        w.Module->Config().SetShowTableValuesLimit(false);
        auto *editor = new TFrameSqlEditor;
        editor->SetMode(true);
        editor->SetQueryDb(kdb);
        std::string sql;
        for (long i = 0; i < n; ++i)
            sql += "select " + std::to_string(i) + ";\n";
        editor->CodeEdit->setText(QString::fromStdString(sql));
        RunToEnd(*editor);
        if (delivered)
            QCoreApplication::sendPostedEvents();
        const auto t0 = bench::Clock::now();
        delete editor;
        std::printf("closing an editor with %ld results, %s: %.0f ms\n", n,
                    delivered ? "posted events delivered" : "at once", bench::Ms(t0));
        w.Module->Pool().UnRegisterDb(kdb);
    }
    std::printf("after: %s\n", bench::LoadAverage().c_str());
    return 0;
}
