#pragma once
// Changing a database's password through 数据库属性 as a user does: the toolbar button, the security
// part, old and new password typed, 确定.
#include "UiTestSupport.h"
#include "ui/dialogs/FrmDbProperty.h"
#include "ui/KvModal.h"
#include "ui/main/KvFormMain.h"

#include <QAction>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace uitest {

// The password of the database at dbNode becomes password (old typed as the old one); the texts of the
// boxes shown meanwhile, each accepted.
inline std::vector<QString> SetPassword(TKvFormMain &form, QTreeWidgetItem *dbNode, const QString &password,
                                        const QString &old = {})
{
    form.bsSkinTreeView1->setCurrentItem(dbNode);
    TModalScript boxes;
    boxes.AcceptBox();
    TKvModalRunnerScope runner([&](QDialog &d) {
        auto *p = qobject_cast<TFormDbProperty *>(&d);
        EXPECT_NE(p, nullptr);
        if (!p)
            return int(QDialog::Rejected);
        p->bsSkinButton3Click();
        p->EdtPwdOld->setText(old);
        p->EdtNewPwd->setText(password);
        p->EdtPwdNew->setText(password);
        p->bsSkinButton1Click();
        return p->result();
    });
    // Through the command guard, as the toolbar button: what the command raises is shown in a box.
    form.Item("bsSkinSpeedButton7")->trigger();
    std::vector<QString> shown;
    for (const auto &box : boxes.Boxes)
        shown.push_back(box.Text);
    return shown;
}

} // namespace uitest
