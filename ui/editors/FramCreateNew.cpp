/*
 * Builds the view editor frame and its tab sheet, and the helpers that both the view and trigger
 * editors use. The frame turns its name, TEMP box and text into a CREATE VIEW statement. Save runs
 * that statement directly for a new view, or through KvRedefineObject with a DROP for an existing
 * one, and then refreshes the main form's open data tabs and view folder. The tab sheet records
 * Frame->State() whenever Saved fires, and TextModified compares the current State with that
 * record, so only text the engine accepted counts as saved.
 */
#include "ui/editors/FramCreateNew.h"

#include "dac/DbConnection.h"
#include "model/KvQuote.h"
#include "model/KvRedefine.h"
#include "ui/CommandGuard.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/editors/KvTableValuesTabSheet.h"
#include "ui/look/KvFonts.h"
#include "ui/main/KvFormMain.h"
#include "ui/KvUiDataModule.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

QsciScintilla *KvNewCodeEdit(QWidget *parent)
{
    auto *edit = new QsciScintilla(parent);
    edit->setObjectName("CodeEdit");
    edit->setUtf8(true);
    // The lexer is the shared one held by UiDataModule, not one owned by this editor.
    edit->setLexer(&UiDataModule().SynSQLSyn1);
    edit->setMarginsFont(KvCodeFont(8));
    edit->setMarginType(0, QsciScintilla::NumberMargin);
    // The margin is sized to the width of five digits, so line numbers up to 99999 fit.
    edit->setMarginWidth(0, "00000");
    // Typed lines end in LF; the statements built around the text keep their own CR LF.
    edit->setEolMode(QsciScintilla::EolUnix);
    return edit;
}

void KvAnalyseSql(TKvSqliteDataBase &db, const QString &text)
{
    std::string msg;
    if (db.LiveConnection().ParserSql(text.toStdString(), msg))
        ShowInfo(QString(KvEditorMsg::Parsed));
    else
        ShowError(QString::fromStdString(msg));
}

TFrameCreateNew::TFrameCreateNew(QWidget *parent) : QWidget(parent)
{
    setObjectName("FrameCreateNew");
    bsSkinEdit1 = new QLineEdit(this);
    bsSkinEdit1->setObjectName("bsSkinEdit1");
    bsSkinCheckRadioBox1 = new QCheckBox("临时视图", this);
    bsSkinCheckRadioBox1->setObjectName("bsSkinCheckRadioBox1");
    bsSkinButton1 = new QPushButton("分析语法", this);
    bsSkinButton1->setObjectName("bsSkinButton1");
    bsSkinButton2 = new QPushButton("确定", this);
    bsSkinButton2->setObjectName("bsSkinButton2");
    CodeEdit = KvNewCodeEdit(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel("视图名称：", this));
    top->addWidget(bsSkinEdit1);
    top->addWidget(bsSkinCheckRadioBox1);
    top->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(bsSkinButton1);
    left->addWidget(bsSkinButton2);
    left->addStretch();
    auto *body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(CodeEdit, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    connect(bsSkinButton1, &QPushButton::clicked, this, Guarded([this] { bsSkinButton1Click(); }));
    connect(bsSkinButton2, &QPushButton::clicked, this, Guarded([this] { bsSkinButton2Click(); }));
}

TKvSqliteDataBase *TFrameCreateNew::OpenDatabase() const
{
    TKvSqliteDataBase *db = Database.Get();
    if (!db || !db->Active()) {
        ShowError(QString(KvEditorMsg::NotOpen));
        return nullptr;
    }
    return db;
}

std::string TFrameCreateNew::BuildViewSql() const
{
    const TKvSqliteDataBase *db = Database.Get();
    const std::string name = bsSkinEdit1->text().toStdString();
    // With a database the name is qualified by it; otherwise it is only quoted. With the TEMP box
    // ticked and name v, this gives CREATE TEMP VIEW, the qualified v, " as", CR LF and then the
    // editor text.
    return std::string(bsSkinCheckRadioBox1->isChecked() ? "CREATE TEMP VIEW " : "CREATE VIEW ") +
           (db ? db->QualifiedName(name) : KvQuoteName(name)) + " as \r\n" + CodeEdit->text().toStdString();
}

void TFrameCreateNew::bsSkinButton1Click()
{
    if (TKvSqliteDataBase *db = OpenDatabase())
        KvAnalyseSql(*db, CodeEdit->text());
}

QString TFrameCreateNew::State() const
{
    // NUL separators keep the fields apart: name "ab" with text "c" differs from name "a" with
    // text "bc".
    return bsSkinEdit1->text() + QChar(0) + (bsSkinCheckRadioBox1->isChecked() ? "1" : "0") + QChar(0) +
           CodeEdit->text();
}

bool TFrameCreateNew::Save()
{
    TKvSqliteDataBase *db = OpenDatabase();
    if (!db)
        return false;
    const std::string create = BuildViewSql();
    // An existing view is dropped and recreated through KvRedefineObject; a new one is only
    // created.
    const bool done =
        IsExisting
            ? KvRedefineObject(*db, "Drop View " + db->QualifiedName(bsSkinEdit1->text().toStdString()) + ";", create)
            : db->ExecSql(create);
    if (done) {
        ObjectName = bsSkinEdit1->text().toStdString();
        emit Saved();
        // A redefined view's open data tab shows what the new text selects.
        if (TKvFormMain *form = KvFormMain())
            KvReloadDataTabs(form->bsSkinPageControl1, db, ObjectName);
        ShowInfo(QString(IsExisting ? KvEditorMsg::ViewChanged : KvEditorMsg::ViewCreated));
    } else
        ShowInfo(QString(KvEditorMsg::Failed));
    // After any OK, later ones take the redefine path, whether or not this attempt was taken.
    IsExisting = true;
    // The view folder is refilled whether or not the engine took the text.
    if (TKvFormMain *form = KvFormMain())
        form->FillViewNodes(form->DatabaseFolder(db, "视图"), db);
    return done;
}

bool KvEditorTabSaveChangesFirst(QWidget *tab, IKvUnsavedText &text, const std::function<bool()> &save)
{
    if (!text.TextModified())
        return true;
    QString name;
    // Climbs the ancestors until one is a tab widget that holds tab as a page, and takes that
    // page's caption as the document's name. The name stays empty if no such widget is found.
    for (QWidget *w = tab->parentWidget(); w && name.isEmpty(); w = w->parentWidget())
        if (auto *pages = qobject_cast<QTabWidget *>(w); pages && pages->indexOf(tab) >= 0)
            name = pages->tabText(pages->indexOf(tab));
    // save runs inside RunCommand; saved stays false unless save itself returns true there.
    return KvSaveChangesFirst(name, [&] {
        bool saved = false;
        RunCommand([&] { saved = save(); });
        return saved;
    });
}

TKvViewTabSheet::TKvViewTabSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName("KvViewTabSheet");
    Frame = new TFrameCreateNew(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Frame);
    // A text the engine took is saved.
    connect(Frame, &TFrameCreateNew::Saved, this, [this] { SetTextUnmodified(); });
}

bool TKvViewTabSheet::SaveChangesFirst()
{
    return KvEditorTabSaveChangesFirst(this, *this, [this] { return Frame->Save(); });
}
