#pragma once
// Which items of the object tree's context menu a node shows and enables.
#include <array>

class TKvTreeNode;

enum class TKvNodeKind {
    Root,
    Database,
    ViewFolder,
    IndexFolder,
    TriggerFolder,
    UserTableFolder,
    OtherWithoutData, // "系统表", "字段" and column nodes: no menu
    SystemTable,
    View,
    UserTable,
    Index,
    Trigger,
};

inline constexpr int TreePopupItemCount = 32;

struct TKvPopupItemState {
    bool Shown = false;
    bool Enabled = false;
};
using TKvPopupState = std::array<TKvPopupItemState, TreePopupItemCount>;

// The kind of a node, told by its object or, without one, by being the root or by its caption.
TKvNodeKind KvNodeKind(const TKvTreeNode *node);
// The items for a node of that kind; dbOpen matters for database nodes only. No item shown means no menu.
TKvPopupState KvTreePopupState(TKvNodeKind kind, bool dbOpen);
