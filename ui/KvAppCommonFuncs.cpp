/*
 * Routes the program's error and information boxes to the skinned message component, and runs the
 * modal password, text and about dialogs. ShowBox takes one of three paths. On the GUI thread,
 * while any TKvDeferredBoxes is alive, the box is queued in g_waitingBoxes. From another thread it
 * is posted to the application object as a queued call. Otherwise it is shown at once. g_deferring
 * counts the live holders, and only the last holder to end shows the queued boxes, in the order
 * they were raised.
 */
#include "ui/KvAppCommonFuncs.h"

#include "ui/look/KvDialogFrame.h"

#include "ui/dialogs/FormPwd.h"
#include "ui/dialogs/FrmAbout.h"
#include "ui/KvUiDataModule.h"
#include "base/Exception.h"
#include "base/ProgramFolder.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QThread>
#include <vector>

namespace {

struct TWaitingBox {
    QString Msg;
    TKvSkinMessage::TMsgDlgType Type;
};
// The boxes held by TKvDeferredBoxes (GUI thread only), and how many of those are alive.
std::vector<TWaitingBox> g_waitingBoxes;
int g_deferring = 0;

void ShowBox(const QString &msg, TKvSkinMessage::TMsgDlgType type)
{
    QCoreApplication *app = QCoreApplication::instance();
    // With no application object there is no GUI thread to show the box on, so the message is
    // dropped.
    if (!app)
        return;
    // Deferral holds only for the GUI thread; a worker's box is posted below even while a holder
    // is alive.
    if (g_deferring > 0 && QThread::currentThread() == app->thread()) {
        g_waitingBoxes.push_back({msg, type});
        return;
    }
    if (QThread::currentThread() != app->thread()) {
        // Queued, never blocking: the GUI thread may itself be waiting for this worker.
        QMetaObject::invokeMethod(
            app, [msg, type] { UiDataModule().SkinMessageDlg.MessageDlg(msg, type); }, Qt::QueuedConnection);
        return;
    }
    UiDataModule().SkinMessageDlg.MessageDlg(msg, type);
}

} // namespace

TKvDeferredBoxes::TKvDeferredBoxes() { ++g_deferring; }

TKvDeferredBoxes::~TKvDeferredBoxes()
{
    if (--g_deferring > 0)
        return; // an outer holder shows them
    // The queue is swapped out before any box opens. g_deferring is already 0, so a box raised
    // while one of these is open is shown directly instead of being appended to the vector being
    // walked.
    std::vector<TWaitingBox> boxes;
    boxes.swap(g_waitingBoxes);
    try {
        for (const TWaitingBox &b : boxes)
            ShowBox(b.Msg, b.Type);
    } catch (...) {
        // A box that cannot be shown is dropped; nothing may leave a destructor.
    }
}

void ShowError(const QString &msg) { ShowBox(msg, TKvSkinMessage::mtError); }

void ShowInfo(const QString &msg) { ShowBox(msg, TKvSkinMessage::mtInformation); }

// Questions are never deferred or posted, because the caller needs the answer before it returns.
bool ShowQuestion(const QString &msg) { return UiDataModule().SkinMessageDlg.Confirm(msg); }

bool InputPassword(QString &pwd)
{
    pwd.clear();
    TFormPwd form;
    KvPrepareDialogFrame(form);
    if (form.exec() != QDialog::Accepted)
        return false;
    pwd = form.EdtPwdOld->text();
    return true;
}

bool InputText(const QString &caption, const QString &prompt, QString &value)
{
    TFormPwd form;
    form.SetTextMode(caption, prompt, value);
    KvPrepareDialogFrame(form);
    if (form.exec() != QDialog::Accepted)
        return false;
    value = form.bsSkinEdit1->text();
    return true;
}

void ShowAbout()
{
    TFrmAbout about;
    KvPrepareDialogFrame(about);
    about.exec();
}

bool KvProgramFolderFound(const std::string &link)
{
    try {
        // ExecutableFolder reports failure by throwing Exception; its message becomes the error
        // box text and the result false.
        ExecutableFolder(link);
        return true;
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
}
