/*
 * Works out a tree node's kind and turns that kind into shown and enabled flags for the 32 entries
 * of the tree's context menu. KvNodeKind looks at the node's object first, then at whether the
 * node is the root, and last at its caption. KvTreePopupState maps each kind to entry indexes.
 * Those indexes are positions in the menu's item table, so both lists must keep the same order.
 */
#include "ui/main/KvTreePopupState.h"

#include "ui/main/KvTreeNode.h"

#include <initializer_list>

// The object is checked first, so a node carrying data is never taken for a folder by its caption.
// The folder captions compared below must match the ones the tree gives its folders.
TKvNodeKind KvNodeKind(const TKvTreeNode *node)
{
    if (node->Data<TKvSqliteDataBase>())
        return TKvNodeKind::Database;
    if (const TKvSqliteTable *t = node->Data<TKvSqliteTable>())
        return t->IsView() ? TKvNodeKind::View : t->IsSystemTable() ? TKvNodeKind::SystemTable : TKvNodeKind::UserTable;
    if (node->Data<TKvSqliteIndex>())
        return TKvNodeKind::Index;
    if (node->Data<TKvSqliteTrigger>())
        return TKvNodeKind::Trigger;
    if (!node->ParentNode())
        return TKvNodeKind::Root;
    const QString caption = node->Caption();
    if (caption == "视图")
        return TKvNodeKind::ViewFolder;
    if (caption == "索引")
        return TKvNodeKind::IndexFolder;
    if (caption == "触发器")
        return TKvNodeKind::TriggerFolder;
    if (caption == "用户表")
        return TKvNodeKind::UserTableFolder;
    return TKvNodeKind::OtherWithoutData;
}

TKvPopupState KvTreePopupState(TKvNodeKind kind, bool dbOpen)
{
    TKvPopupState state{};
    // Shows and enables each listed index. Every other entry keeps the default hidden and disabled
    // state.
    auto show = [&](std::initializer_list<int> items) {
        for (int i : items)
            state[static_cast<size_t>(i)] = {true, true};
    };
    switch (kind) {
    case TKvNodeKind::Root:
        show({0, 1});
        break;
    case TKvNodeKind::Database:
        for (int i = 0; i < TreePopupItemCount; ++i) {
            const bool openClosedPair = i == 4 || i == 5;
            // Entries 2 to 12 are shown. Entries 4 (unregister) and 5 (open) are enabled when the
            // database is closed, and all the others when it is open. For a closed database, 5 is
            // enabled and 6 (close) is not.
            state[static_cast<size_t>(i)] = {i >= 2 && i <= 12, dbOpen != openClosedPair};
        }
        break;
    case TKvNodeKind::ViewFolder:
        show({19, 21});
        break;
    case TKvNodeKind::IndexFolder:
        show({25, 27});
        break;
    case TKvNodeKind::TriggerFolder:
        show({22, 24});
        break;
    case TKvNodeKind::UserTableFolder:
        show({14});
        break;
    case TKvNodeKind::OtherWithoutData:
        break;
    case TKvNodeKind::SystemTable:
        show({28});
        break;
    case TKvNodeKind::View:
        show({20, 28, 30});
        break;
    case TKvNodeKind::UserTable:
        show({13, 15, 16, 17, 18, 28, 29});
        break;
    case TKvNodeKind::Index:
        show({26});
        break;
    case TKvNodeKind::Trigger:
        show({23, 31});
        break;
    }
    return state;
}
