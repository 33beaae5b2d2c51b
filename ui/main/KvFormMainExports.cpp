// The main window's exports: the current database's user tables into an Excel workbook (on the GUI
// thread, pumping messages) or an XML file (on a worker thread with its own connection). Both write a
// temporary file beside the target and rename it at the end, so a cancel or an error leaves no partial
// file and any existing target untouched.
#include "model/KvExcelExport.h"
#include "ui/main/ConvertToXmlThread.h"
#include "ui/dialogs/FrmProgress.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/filedialog/KvDialogs.h"
#include "ui/main/KvFormMain.h"
#include "ui/KvUiDataModule.h"
#include "xls/XlsError.h"
#include "xls/XlsWorkbook.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

bool ExcelRunning = false;
bool CloseAfterExcel = false;
QPointer<TConvertToXmlThread> XmlThread;

// Closing the main window during an export cancels it. The XML worker is waited for (it never waits for
// the GUI thread); the Excel export runs inside this thread's message pump, so the close is put off
// until it has ended.
class TExportCloseGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        auto *form = static_cast<TKvFormMain *>(watched);
        if (XmlThread) {
            form->CancelRequested = true;
            XmlThread->wait();
        }
        if (ExcelRunning) {
            form->CancelRequested = true;
            CloseAfterExcel = true;
            event->ignore();
            return true;
        }
        return false;
    }
};

void GuardClosing(TKvFormMain *form)
{
    const QString name = "ExportCloseGuard";
    if (!form->findChild<QObject *>(name, Qt::FindDirectChildrenOnly)) {
        auto *guard = new TExportCloseGuard(form);
        guard->setObjectName(name);
        form->installEventFilter(guard);
    }
}

bool ExportRunning() { return ExcelRunning || XmlThread; }

// One export at a time (they share the progress window and the cancel flag); a second one says why it
// does not start.
bool RefusedWhileExporting()
{
    if (!ExportRunning())
        return false;
    ShowInfo(QStringLiteral("正在导出数据，请等待当前的导出结束后再导出！"));
    return true;
}

QString ChooseFile(TKvFormMain *owner, const QString &title, const QString &filter)
{
    TKvSkinSaveDialog dlg(owner);
    dlg.SetTitle(title);
    dlg.Filter = filter;
    dlg.SkinData = &UiDataModule().bsSkinData1;
    dlg.OverwritePromt = true;
    return dlg.Execute() ? dlg.FileName() : QString();
}

// The current database when it can be exported; otherwise says why and answers nullptr.
TKvSqliteDataBase *ExportableDb(TKvFormMain *form)
{
    TKvSqliteDataBase *db = form->CurrentDb();
    if (!db || !db->Active()) {
        ShowInfo(QString::fromUtf8(KvExportMsg::NotOpen));
        return nullptr;
    }
    if (db->TableCount() == 0) {
        ShowInfo(QString::fromUtf8(KvExportMsg::NoData));
        return nullptr;
    }
    return db;
}

TFrmProgress *ShowProgress(TKvFormMain *form, int maximum)
{
    auto *progress = new TFrmProgress(form);
    ProgressForm = progress;
    progress->bsSkinButton1->show();
    progress->bsSkinGauge1->setRange(0, maximum);
    progress->bsSkinGauge1->setValue(0);
    progress->bsSkinStdLabel1->setText(QString::fromUtf8(KvExportMsg::Exporting));
    progress->show();
    return progress;
}

} // namespace

void TKvFormMain::excel1Click()
{
    if (RefusedWhileExporting())
        return;
    const QString file = ChooseFile(this, "导出到Excel", "Excel文件|*.xls");
    if (!file.isEmpty())
        ExportToExcel(file);
}

void TKvFormMain::ExportToExcel(const QString &fileName)
{
    if (RefusedWhileExporting())
        return;
    TKvSqliteDataBase *db = ExportableDb(this);
    if (!db)
        return;
    CancelRequested = false;
    GuardClosing(this);
    ExcelRunning = true;
    struct TEnd {
        TKvFormMain *Form;
        std::unique_ptr<TFrmProgress> Progress;
        ~TEnd()
        {
            Progress.reset();
            ExcelRunning = false;
            if (CloseAfterExcel) {
                CloseAfterExcel = false;
                QTimer::singleShot(0, Form, &QWidget::close);
            }
        }
    } end{this, nullptr};

    try {
        TKvExportSource source(*db);
        TXlsWorkbook book;
        end.Progress.reset(ShowProgress(this, static_cast<int>(source.Tables().size())));
        // Pumping after every row would cost more than the row; a few times a second keeps Cancel live.
        QElapsedTimer pumped;
        TKvExportEvents events;
        events.Cancelled = [this] { return CancelRequested.load(); };
        events.Pump = [&pumped] {
            if (!pumped.isValid() || pumped.elapsed() >= 30) {
                QCoreApplication::processEvents();
                pumped.restart();
            }
        };
        events.TableDone = [](int table) {
            if (ProgressForm)
                ProgressForm->bsSkinGauge1->setValue(table);
        };
        const TKvExcelExportResult result = KvFillExcelWorkbook(source, book, events);
        if (ProgressForm) {
            ProgressForm->bsSkinStdLabel1->setText(QString::fromUtf8(KvExportMsg::WritingFile));
            ProgressForm->bsSkinGauge1->setRange(0, 100);
            ProgressForm->bsSkinGauge1->setValue(0);
        }
        const bool written =
            !result.Cancelled && KvSaveExcelFile(book, fileName.toStdString(), source.OutputMode(),
                                                 [this](int value) { return ExcelWriteProgress(value); });
        end.Progress.reset();
        if (!written) {
            ShowInfo(QString::fromUtf8(KvExportMsg::Cancelled));
            return;
        }
        ShowInfo(KvExcelDoneMessage(result));
    } catch (const EXlsError &e) {
        throw Exception(e.what());
    }
}

bool TKvFormMain::ExcelWriteProgress(int value)
{
    if (CancelRequested)
        return false;
    if (ProgressForm) {
        ProgressForm->bsSkinGauge1->setValue(value);
        QCoreApplication::processEvents();
    }
    return !CancelRequested;
}

void TKvFormMain::xml1Click()
{
    if (RefusedWhileExporting())
        return;
    const QString file = ChooseFile(this, "导出到xml", "xml文件|*.xml");
    if (!file.isEmpty())
        ExportToXml(file);
}

void TKvFormMain::ExportToXml(const QString &fileName)
{
    if (RefusedWhileExporting())
        return;
    TKvSqliteDataBase *db = ExportableDb(this);
    if (!db)
        return;
    CancelRequested = false;
    GuardClosing(this);
    auto *thread = new TConvertToXmlThread(db, CancelRequested, this);
    thread->FileName = fileName;
    thread->OnProgress = [this](QObject *, int value) { XmlExportProgress(value); };
    connect(thread, &QThread::finished, this, [this, thread] {
        XmlExportDone(thread);
        thread->deleteLater();
    });
    ShowProgress(this, 100);
    XmlThread = thread;
    thread->start();
}

void TKvFormMain::XmlExportProgress(int value)
{
    if (ProgressForm)
        ProgressForm->bsSkinGauge1->setValue(value);
}

void TKvFormMain::XmlExportDone(TConvertToXmlThread *thread)
{
    delete ProgressForm;
    if (XmlThread == thread)
        XmlThread = nullptr;
    switch (thread->Outcome()) {
    case TConvertToXmlThread::xoDone:
        ShowInfo(QString::fromUtf8(KvExportMsg::XmlDone));
        break;
    case TConvertToXmlThread::xoCancelled:
        ShowInfo(QString::fromUtf8(KvExportMsg::Cancelled));
        break;
    case TConvertToXmlThread::xoFailed:
        ShowError(thread->Error());
        break;
    case TConvertToXmlThread::xoAborted:
        break; // the connection's error box has said what went wrong
    }
}

bool TKvFormMain::ExportRunning() const { return ::ExportRunning(); }
