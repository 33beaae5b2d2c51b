#pragma once
// The editor's modeless find dialog ("查找") and replace dialog ("替换"): one class, the replace fields
// shown only in the second.
#include "ui/editors/KvTextSearch.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

class TKvFindDialog : public QDialog {
    Q_OBJECT
public:
    TKvFindDialog(bool replace, QWidget *parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString &text);
    QString ReplaceText() const;
    void SetReplaceText(const QString &text);
    TKvSearchOptions Options() const;
    void SetOptions(const TKvSearchOptions &options);
    // True while the replace-all button's Replace signal is delivered.
    bool ReplaceAll() const { return FReplaceAll; }
    void SetReplaceAll(bool on) { FReplaceAll = on; }

    QLineEdit *EdtFind, *EdtReplace = nullptr;
    QCheckBox *ChkMatchCase;
    QRadioButton *RbUp, *RbDown;

signals:
    void Find();
    void Replace();
    void Closed();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    bool FReplaceAll = false;
};
