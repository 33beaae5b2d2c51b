// The schema in the window, in a cold process: the main window registers a database of many tables
// and the tree unfolds every table, then each table's index and trigger folders, one node at a time as a
// user does, against python's sqlite3 reading the columns and index lists of every table (see
// support/WideSchema.h). The window's own work is timed from the registration to the last unfolding.
//   bench_ui_SchemaTreeBench [folder] [tables=5000] [pairs=7]
//   bench_ui_SchemaTreeBench --read FILE     one cold run of the window; prints what the tree shows
#include "BenchWindow.h"
#include "support/WideSchema.h"
#include "ui/main/KvTreeNode.h"

#include <QApplication>
#include <QTreeWidget>
#include <cstdio>
#include <cstring>

namespace {

TKvTreeNode *Child(QTreeWidgetItem *node, const QString &caption)
{
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i)->text(0) == caption)
            return static_cast<TKvTreeNode *>(node->child(i));
    return nullptr;
}

int Read(int argc, char **argv, const std::string &file)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::TBenchWindow w(std::filesystem::path(file).parent_path().string() + "/cfg");
    w.Form->show();
    const auto started = bench::Clock::now();
    w.Form->RegisterDatabase(file, "wide", "");
    TKvTreeNode *root = w.Form->RootNode();
    TKvTreeNode *tables = Child(root->child(root->childCount() - 1), "用户表");
    if (!tables)
        return 1;
    tables->setExpanded(true);
    size_t columns = 0, indexes = 0, triggers = 0;
    for (int i = 0; i < tables->childCount(); ++i) {
        QTreeWidgetItem *table = tables->child(i);
        table->setExpanded(true);
        if (TKvTreeNode *fields = Child(table, "字段"))
            columns += static_cast<size_t>(fields->childCount());
        for (auto [caption, count] : {std::pair{"索引", &indexes}, std::pair{"触发器", &triggers}})
            if (TKvTreeNode *folder = Child(table, caption)) {
                folder->setExpanded(true);
                *count += static_cast<size_t>(folder->childCount());
            }
    }
    std::printf("%d tables, %zu columns, %zu indexes, %zu triggers\nwork %.6f\n", tables->childCount(), columns,
                indexes, triggers, bench::Seconds(started));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--read") == 0)
        return Read(argc, argv, argv[2]);
    const std::filesystem::path folder =
        argc > 1 ? argv[1] : std::filesystem::temp_directory_path() / "orv-schema-tree";
    return bench::SchemaPairs(folder, argc > 2 ? std::atoi(argv[2]) : 5000, argc > 3 ? std::atoi(argv[3]) : 7);
}
