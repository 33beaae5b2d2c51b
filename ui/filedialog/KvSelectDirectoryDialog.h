#pragma once
// Choosing a folder in the program's own browser window: only folders are listed; the folder shown, or
// the one selected or typed, is the answer.
#include <QObject>
#include <QString>

class TKvSelectDirectoryDialog : public QObject {
    Q_OBJECT
public:
    explicit TKvSelectDirectoryDialog(QObject *owner = nullptr) : QObject(owner) {}

    // True when the user accepted a folder; Directory is then its absolute path.
    bool Execute();

    QString Title = "选择目录";
    // In: where to start (a missing folder starts at its nearest existing parent). Out: the choice.
    QString Directory;
};
