#pragma once
// Editing a grid cell as a user does: F2 opens the editor, Enter commits it.
#include "UiTestSupport.h"

#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>

namespace uitest {

// Presses Enter in a cell editor and waits for the grid to take the text: the view commits it from
// the event loop.
inline void Commit(QLineEdit *editor)
{
    QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    WaitUntil([&] { return !open || !open->isVisible(); });
}

// Opens the cell's editor with F2 as a user does; the editor, or nullptr.
inline QLineEdit *EditCell(QTableView *grid, int row, int column)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    QTest::keyClick(grid, Qt::Key_F2);
    for (QLineEdit *e : grid->findChildren<QLineEdit *>())
        if (e->isVisible())
            return e;
    return nullptr;
}

} // namespace uitest
