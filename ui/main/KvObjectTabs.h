#pragma once
// Finding the open tab of a database object. Captions repeat across databases (two databases may each
// have a table t1), so a tab is found by its database and the object's name, never by its caption.
#include "model/KvSqliteDataBase.h"

#include <QTabWidget>
#include <string>

// The open tab of class T (which answers Shows(db, name)) showing that object, or nullptr.
template <class T> T *KvFindObjectTab(const QTabWidget *pages, const TKvSqliteDataBase *db, const std::string &name)
{
    for (int i = 0; i < pages->count(); ++i)
        if (auto *tab = qobject_cast<T *>(pages->widget(i)); tab && tab->Shows(db, name))
            return tab;
    return nullptr;
}
