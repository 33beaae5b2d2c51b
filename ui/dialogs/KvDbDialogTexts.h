#pragma once
// What the register, create and properties dialogs share: the drop-down items of the database
// settings, the explanations of the synchronous modes, the folder chooser and the refusal of temporary
// files for an encrypted database.
#include <QString>
#include <QStringList>

class QComboBox;
class QPlainTextEdit;
class QWidget;

namespace KvDbDialog {
QStringList PageSizeItems();
QStringList EncodeItems();
// "关闭", "普通模式", "完全模式" and an empty fourth item.
QStringList SynModeItems();
QStringList TmpModItems();
// The explanation of a synchronous mode (0, 1, 2); empty for any other index.
QString SynModeText(int index);
// Clears the memo and, for the modes 0 to 2, writes "说明：" and the mode's explanation.
void ExplainSynMode(QPlainTextEdit *memo, int index);
// The height that lets the memo show the whole of each text at the given outer width, in its font and
// wrap mode, with room for a horizontal scroll bar that is always on.
int MemoHeight(QPlainTextEdit *memo, const QStringList &texts, int width);
// What the explanation memo can show: "说明：" and each mode's explanation.
QStringList SynModeExplanations();
// A drop-down list of items with the index selected.
QComboBox *NewList(QWidget *parent, const char *name, const QStringList &items, int index);
// The folder dialog "选择文件夹", starting at folder; true with the chosen folder in it when confirmed
// with a non-empty folder.
bool SelectDirectory(QWidget *parent, QString &folder);
// An encrypted database keeps its temporary tables and indexes in memory, since a file would hold its
// pages decrypted: true, having said so, when a keyed database is to use temporary files.
bool RefusedKeyedTempStore(bool keyed, int tmpMode);
} // namespace KvDbDialog
