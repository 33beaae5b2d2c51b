/*
 * Supplies the fixed item lists and explanatory texts shared by the database dialogs, plus two
 * helpers: one builds a named combo box and one runs a folder chooser. The synchronous-mode list
 * and SynModeText share their indexes. Indexes 0, 1 and 2 have an explanation; any other index,
 * including the empty fourth item, has none.
 */
#include "ui/KvDbDialogTexts.h"

#include "ui/KvModal.h"

#include <QComboBox>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace KvDbDialog {

QStringList PageSizeItems() { return {"512", "1024", "2048", "4096", "8192"}; }
QStringList EncodeItems() { return {"UTF-8", "UTF-16", "UTF-16le", "UTF-16be"}; }
// The fourth item is empty; choosing it reaches SynModeText's default case and leaves the
// explanation memo blank.
QStringList SynModeItems() { return {"关闭", "普通模式", "完全模式", ""}; }
QStringList TmpModItems() { return {"默认", "存放到临时文件", "内存存放"}; }

QString SynModeText(int index)
{
    switch (index) {
    case 0:
        return "SQLite在传递数据给系统以后直接继续而不暂停。若运行SQLite的应用程序崩溃， 数据不会损伤，但在系统崩溃或写"
               "入数据时意外断电的情况下数据库可能会损坏。另一方面，在synchronous OFF时 一些操作可能会快50倍甚至更多。 ";
    case 1:
        return "SQLite数据库引擎在大部分紧急时刻会暂停，但不像FULL模式下那么频繁。 NORMAL模式下有很小的几率(但不是不存"
               "在)发生电源故障导致数据库损坏的情况。但实际上，在这种情况 下很可能你的硬盘已经不能使用，或者发生了其他的不"
               "可恢复的硬件错误。";
    case 2:
        return "当synchronous设置为FULL, SQLite数据库引擎在紧急时刻会暂停以确定数据已经写入磁盘。 这使系统崩溃或电源出问"
               "题时能确保数据库在重起后不会损坏。FULL synchronous很安全但很慢。";
    default:
        return {};
    }
}

void ExplainSynMode(QPlainTextEdit *memo, int index)
{
    memo->clear();
    const QString text = SynModeText(index);
    if (text.isEmpty())
        return;
    memo->appendPlainText("说明：");
    memo->appendPlainText(text);
    // The cursor goes back to the start so the memo shows the heading rather than the end of the
    // long text.
    memo->moveCursor(QTextCursor::Start);
}

QComboBox *NewList(QWidget *parent, const char *name, const QStringList &items, int index)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(name);
    list->addItems(items);
    // An index of -1 leaves the box with no current item.
    list->setCurrentIndex(index);
    return list;
}

bool SelectDirectory(QWidget *parent, QString &folder)
{
    QFileDialog dialog(parent, "选择文件夹", folder);
    dialog.setObjectName("bsSkinSelectDirectoryDialog1");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Rejecting, selecting nothing or getting an empty first path all return false and leave
    // folder as it was.
    if (KvExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = dialog.selectedFiles().front();
    if (chosen.isEmpty())
        return false;
    folder = chosen;
    return true;
}

} // namespace KvDbDialog
