/*
 * Shared pieces of the database dialogs: the combo-box item lists, the synchronous-mode
 * explanations and the memo that shows them, and a height estimate that fits the longest text. It
 * also provides a combo-box factory, a folder-picker wrapper, and the check that refuses a
 * password together with file temp store. Combo indexes line up with SynModeText's cases and, for
 * the temp mode, with Save_FILE.
 */
#include "ui/dialogs/KvDbDialogTexts.h"

#include "model/KvDbEnums.h"
#include "model/KvSqliteDataBase.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/filedialog/KvSelectDirectoryDialog.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>

namespace KvDbDialog {

QStringList PageSizeItems() { return {"512", "1024", "2048", "4096", "8192"}; }
QStringList EncodeItems() { return {"UTF-8", "UTF-16", "UTF-16le", "UTF-16be"}; }
// The fourth mode has no caption and no explanation, so choosing it leaves the memo empty.
QStringList SynModeItems() { return {"关闭", "普通模式", "完全模式", ""}; }
QStringList TmpModItems() { return {"默认", "存放到临时文件", "内存存放"}; }

// Only indexes 0 to 2 have text; any other gives an empty string.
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
    // Clearing first leaves the memo blank for an index without text.
    memo->clear();
    const QString text = SynModeText(index);
    if (text.isEmpty())
        return;
    memo->appendPlainText("说明：");
    memo->appendPlainText(text);
    // The cursor goes back to the start so the memo shows the top of the explanation.
    memo->moveCursor(QTextCursor::Start);
}

QStringList SynModeExplanations()
{
    QStringList texts;
    // Each text carries the same heading line as ExplainSynMode, so the measured text matches what
    // the memo shows.
    for (int i = 0; i < 3; ++i)
        texts << "说明：\n" + SynModeText(i);
    return texts;
}

int MemoHeight(QPlainTextEdit *memo, const QStringList &texts, int width)
{
    memo->ensurePolished();
    const int frame = memo->frameWidth() * 2;
    const bool wrap = memo->lineWrapMode() != QPlainTextEdit::NoWrap;
    const bool vertical = memo->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    // The bar width counts only where its policy is ScrollBarAlwaysOn.
    const int bar = memo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, memo->verticalScrollBar());
    // An off-screen document with the memo's font, margin and wrap mode is laid out to measure
    // each text.
    QTextDocument doc;
    doc.setDefaultFont(memo->font());
    doc.setDocumentMargin(memo->document()->documentMargin());
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(wrap ? memo->wordWrapMode() : QTextOption::NoWrap);
    doc.setDefaultTextOption(option);
    // A width of -1 turns wrapping off, so the height follows only the line breaks.
    doc.setTextWidth(wrap ? width - frame - (vertical ? bar : 0) : -1);
    int height = 0;
    for (const QString &text : texts) {
        doc.setPlainText(text);
        // The document height is rounded up: 87.2 becomes 88.
        height = std::max(height, static_cast<int>(doc.size().height() + 0.999));
    }
    // With a measured 88, a frame width of 1 (2 in all), a 17-pixel horizontal bar and a leading
    // of 0, the result is 88+2+17+0+2 = 109.
    const bool horizontal = memo->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    // One line's leading more: the memo lays out its lines a little looser than a rich-text document.
    return height + frame + (horizontal ? bar : 0) + memo->fontMetrics().leading() + 2;
}

QComboBox *NewList(QWidget *parent, const char *name, const QStringList &items, int index)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(name);
    list->addItems(items);
    // The index is set before any caller connects a change handler, so no handler runs for it.
    list->setCurrentIndex(index);
    return list;
}

bool SelectDirectory(QWidget *parent, QString &folder)
{
    TKvSelectDirectoryDialog dialog(parent);
    dialog.setObjectName("bsSkinSelectDirectoryDialog1");
    dialog.Title = "选择文件夹";
    dialog.Directory = folder;
    // A cancelled or empty choice returns false and leaves folder unchanged.
    if (!dialog.Execute() || dialog.Directory.isEmpty())
        return false;
    folder = dialog.Directory;
    return true;
}

bool RefusedKeyedTempStore(bool keyed, int tmpMode)
{
    // Only a password together with the temp-file mode is refused. The message is shown here, and
    // true tells the caller to stop.
    if (!keyed || tmpMode != Save_FILE)
        return false;
    ShowInfo(QString::fromUtf8(KvDbMsg::KeyedTempStore));
    return true;
}

} // namespace KvDbDialog
