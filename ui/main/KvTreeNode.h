#pragma once
// A node of the object tree. Its data is a weak handle to a model object: a node never reaches an object
// that its owner has freed (the data then reads as none). Nodes are themselves watched the same way.
#include "model/KvObject.h"
#include "model/KvSqliteDataBase.h"

#include <QTreeWidgetItem>
#include <variant>

class TKvTreeNode : public QTreeWidgetItem, public TKvObject {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    template <class T> void SetData(T *object) { FData = TKvHandle<T>(object); }
    // The node's object when it is of class T and still alive.
    template <class T> T *Data() const
    {
        const auto *h = std::get_if<TKvHandle<T>>(&FData);
        return h ? h->Get() : nullptr;
    }
    bool HasData() const { return !std::holds_alternative<std::monostate>(FData); }

    TKvTreeNode *ParentNode() const { return static_cast<TKvTreeNode *>(parent()); }
    // The node of the database this node lies in (itself for a database node), or nullptr.
    TKvTreeNode *DatabaseNode() const
    {
        if (Data<TKvSqliteDataBase>())
            return const_cast<TKvTreeNode *>(this); // as ParentNode, the tree hands out its nodes
        return ParentNode() ? ParentNode()->DatabaseNode() : nullptr;
    }
    TKvTreeNode *ChildNode(int i) const { return static_cast<TKvTreeNode *>(child(i)); }
    QString Caption() const { return text(0); }
    // Sets the expand mark; a node without it still shows the mark once it has children.
    void SetHasChildrenMark(bool on) { setChildIndicatorPolicy(on ? ShowIndicator : DontShowIndicatorWhenChildless); }
    bool HasChildrenMark() const { return childIndicatorPolicy() == ShowIndicator || childCount() > 0; }
    void DeleteChildren() { qDeleteAll(takeChildren()); }

private:
    std::variant<std::monostate, TKvHandle<TKvSqliteDataBase>, TKvHandle<TKvSqliteTable>, TKvHandle<TKvSqliteIndex>,
                 TKvHandle<TKvSqliteTrigger>>
        FData;
};

using TKvNodeHandle = TKvHandle<TKvTreeNode>;

// The database combo keeps handles of its databases.
Q_DECLARE_METATYPE(TKvHandle<TKvSqliteDataBase>)
