// The skinned message box with a choice of buttons, as scripts ask for it.
#include "ui/look/KvSkinMessage.h"

#include "ui/look/KvDialogFrame.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

struct TButton {
    const char *Text;
    int ModalResult;
};

// mbYes .. mbHelp in set order, with the modal result each one answers.
const TButton Buttons[] = {{"是", 6},   {"否", 7},   {"确定", 1}, {"取消", 2},  {"中止", 3}, {"重试", 4},
                           {"忽略", 5}, {"全部", 8}, {"全否", 9}, {"全是", 10}, {"帮助", 0}};
enum { mbYes, mbNo, mbOK, mbCancel };

const char *const TypeCaptions[] = {"警告", "错误", "消息", "确认", "Orvandel"};
const QMessageBox::Icon TypeIcons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                       QMessageBox::Question, QMessageBox::NoIcon};

} // namespace

int TKvSkinMessage::MessageDlg(const QString &caption, const QString &msg, int dlgType, unsigned buttons) const
{
    const int type = dlgType >= 0 && dlgType <= 4 ? dlgType : 4;
    QMessageBox box(TypeIcons[type], caption.isEmpty() ? QString(TypeCaptions[type]) : caption, msg,
                    QMessageBox::NoButton);
    box.setObjectName("SkinMessageDlg");
    // A box without buttons could not be closed but by its frame: it gets OK.
    if ((buttons & 0x7ff) == 0)
        buttons = 1u << mbOK;
    std::vector<std::pair<QPushButton *, int>> made;
    for (unsigned n = 0; n < std::size(Buttons); ++n)
        if (buttons & (1u << n))
            made.emplace_back(box.addButton(Buttons[n].Text, QMessageBox::ActionRole), Buttons[n].ModalResult);
    box.setDefaultButton(made.front().first);
    for (int escape : {mbCancel, mbNo, mbOK})
        if (buttons & (1u << escape)) {
            for (auto &[b, r] : made)
                if (r == Buttons[escape].ModalResult)
                    box.setEscapeButton(b);
            break;
        }
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    KvMakeRoomForTitle(box);
    box.adjustSize();
    KvPrepareDialogFrame(box);
    box.exec();
    for (auto &[b, r] : made)
        if (box.clickedButton() == b)
            return r;
    return Buttons[mbCancel].ModalResult;
}
