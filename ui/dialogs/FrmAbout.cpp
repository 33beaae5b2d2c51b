/*
 * Builds a fixed-size about dialog whose labels show product details and facts about this machine,
 * gathered once when it is constructed. Labels that show machine facts are kept as members; the
 * static labels are owned by the layout only. showEvent then places the dialog over a visible main
 * window each time it is shown.
 */
#include "ui/dialogs/FrmAbout.h"

#include "ui/look/KvDialogFrame.h"
#include "ui/look/KvIcons.h"
#include "ui/dialogs/SystemInfo.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Adds a word-wrapped label under the given object name and returns it so that the caller can keep
// it. The "header" property lets a style sheet tell section headings from plain lines.
QLabel *AddLabel(QVBoxLayout *layout, const char *name, const QString &text, bool header = false)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setProperty("header", header);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

} // namespace

TFrmAbout::TFrmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName("FrmAbout");
    setWindowTitle("关于Orvandel");
    setWindowFlags(KvDialogFlags());

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    // The pixmap and the fixed size are both 32×32, so the icon's row never grows.
    Image1->setPixmap(AppIcon().pixmap(32, 32));
    Image1->setFixedSize(32, 32);

    auto *frame = new QFrame(this);
    frame->setObjectName("AboutFrame");
    auto *info = new QVBoxLayout(frame);
    info->setContentsMargins(12, 10, 12, 10);
    info->setSpacing(4);
    AddLabel(info, "bsSkinLabel1", "产品信息", true);
    AddLabel(info, "bsSkinStdLabel1", "产品：Orvandel");
    AddLabel(info, "bsSkinStdLabel2", "版本：2.2");
    info->addSpacing(6);
    AddLabel(info, "bsSkinLabel2", "系统信息", true);
    bsSkinStdLabel3 = AddLabel(info, "bsSkinStdLabel3", "主机：" + ComputerName());
    AddLabel(info, "bsSkinStdLabel4", "当前操作系统：");
    bsSkinStdLabel5 = AddLabel(info, "bsSkinStdLabel5", OperatingSystemDescription());
    bsSkinStdLabel6 = AddLabel(info, "bsSkinStdLabel6", "当前用户：" + CurrentUserName());
    bsSkinStdLabel7 = AddLabel(info, "bsSkinStdLabel7", MemoryText(PhysicalMemoryBytes()));
    info->addSpacing(6);
    AddLabel(info, "bsSkinLabel3", "附加信息", true);
    AddLabel(info, "bsSkinStdLabel8",
             "由于时间关系，对于多编码格式的暂时没提供支持，是以支持默认的UTF8编码！若果后续工作任务不紧张，"
             "再加上来吧！希望大家用的开心！");
    info->addStretch();

    bsSkinButton1 = new QPushButton("确定", this);
    bsSkinButton1->setObjectName("bsSkinButton1");
    connect(bsSkinButton1, &QPushButton::clicked, this, &QDialog::accept);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addWidget(frame, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bsSkinButton1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    setFixedWidth(345);
    // Word-wrapped labels make the height depend on the width, so the height is asked for at the
    // fixed 345. heightForWidth gives -1 when the layout has no such dependence, and qMax then
    // keeps the designed 336.
    setFixedHeight(qMax(336, heightForWidth(345)));
}

// Integer division by 1048576 (2^20) drops the remainder, so 8589934592 bytes gives "8192MB" and
// 1572864 bytes gives "1MB".
QString TFrmAbout::MemoryText(std::uint64_t bytes) { return "内存：" + QString::number(bytes / 1048576u) + "MB"; }

// rect().center() is in the dialog's own coordinates, so the top-left it moves to puts its centre
// on the main window's frame centre. For example, a frame centre of (500,400) and a 345×336
// dialog, whose centre is (172,167), give a position of (328,233).
void TFrmAbout::showEvent(QShowEvent *event)
{
    // Centred on the main window when there is one.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->objectName() == "KvFormMain" && w->isVisible())
            move(w->frameGeometry().center() - rect().center());
    QDialog::showEvent(event);
}
