#pragma once
// A tab whose text the user may not have saved (an SQL or script editor, a view or trigger editor): it is
// never closed, and the program never quits, without the 是/否/取消 question.
#include <QString>
#include <functional>

class IKvUnsavedText {
public:
    virtual ~IKvUnsavedText() = default;
    // The text differs from what was loaded, saved or given when the tab opened.
    virtual bool TextModified() const = 0;
    virtual void SetTextUnmodified() = 0;
    // Asks whether to save a changed text ("是", "否", "取消"); true when the text may be dropped:
    // unchanged, saved, or the user chose "否".
    virtual bool SaveChangesFirst() = 0;
};

// The question for the document named so; save answers whether "是" saved it. True when the text may be
// dropped.
bool KvSaveChangesFirst(const QString &documentName, const std::function<bool()> &save);
