// The code editors and the SQL log write on white in the highlighters' colours in every skin, and a skin
// change leaves the editors already open so.
#include "MainWindowFixture.h"
#include "ui/KvUiDataModule.h"
#include "ui/editors/FramCreateNew.h"
#include "ui/editors/FrameSqlEditor.h"

#include <Qsci/qsciscintilla.h>
#include <QPointer>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

using namespace uitest;

namespace {

const char *const White = "#ffffff";
const char *const Black = "#000000";

// A colour as Scintilla keeps it (0xBBGGRR), as "#rrggbb".
std::string ScintillaColour(long bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF).name().toStdString();
}

std::string Name(const QColor &c) { return c.name().toStdString(); }

struct TWordColour {
    const char *word;
    std::string colour;
};

// What an editor shows: each word in its colour on white, and white where there is no text.
void ExpectWhiteWithColours(QsciScintilla *edit, const std::vector<TWordColour> &words)
{
    ASSERT_NE(edit, nullptr);
    edit->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    const QByteArray text = edit->text().toUtf8();
    for (const TWordColour &w : words) {
        const long pos = text.indexOf(w.word);
        ASSERT_GE(pos, 0) << w.word << " in " << text.toStdString();
        const long style = edit->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, pos);
        EXPECT_EQ(ScintillaColour(edit->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, style)), w.colour) << w.word;
        EXPECT_EQ(ScintillaColour(edit->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, style)), White) << w.word;
    }
    EXPECT_EQ(ScintillaColour(edit->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK,
                                                  static_cast<unsigned long>(QsciScintillaBase::STYLE_DEFAULT))),
              White);
    // The drawn picture: right of the short lines and below the last one.
    QWidget *area = edit->viewport();
    const QImage image = area->grab().toImage();
    ASSERT_GT(image.width(), 40);
    ASSERT_GT(image.height(), 40);
    EXPECT_EQ(Name(image.pixelColor(image.width() - 8, image.height() / 2)), White);
    EXPECT_EQ(Name(image.pixelColor(image.width() - 8, image.height() - 8)), White);
}

TEST(EditorColours, EditorsAndTheLogStayWhiteInEverySkinAndAcrossSkinChanges)
{
    // A shown window with one open database, its view folder current.
    TShownWindow w;
    w.Show({{"c", TMainWindowFixture::MakeDb(w.Dir, "c.db", "CREATE TABLE t(x); INSERT INTO t VALUES(1);")}},
           "ShowMemoryDb=\"False\"");
    TKvFormMain &form = w.Form();
    auto *dbNode = static_cast<TKvTreeNode *>(form.RootNode()->child(0));
    dbNode->Data<TKvSqliteDataBase>()->Open();
    form.FillDatabaseNode(dbNode);
    form.bsSkinTreeView1->setCurrentItem(Child(dbNode, "视图"));
    form.resize(900, 700);
    QTabWidget *pages = form.bsSkinPageControl1;
    TKvSkinData &skins = UiDataModule().bsSkinData1;
    // The start skin again at the end, however the test ends.
    const std::unique_ptr<TKvSkinData, void (*)(TKvSkinData *)> startSkinAgain(
        &skins, [](TKvSkinData *s) { s->SetSkinIndex(1); });
    const std::string keyword = "#0000ff", sqlSymbol = "#800040", sqlString = "#ff0080";
    // Each open editor's page and what it must show.
    std::vector<std::pair<QPointer<QWidget>, std::function<void()>>> open;
    // The last step goes back from the dark skin to a light one.
    for (int skin : {0, 1, 2, 3, 2, 1}) {
        skins.SetSkinIndex(skin);
        const std::string name = skins.CurrentSkin().CompressedFileName.toStdString();

        TFrameSqlEditor *sql = form.NewEditorTab(false);
        sql->CodeEdit->setText("select x, 'a' from t where x in (1, 2);");
        sql->StartRun();
        ASSERT_TRUE(WaitUntil([sql] { return !sql->Running(); }));
        sql->bsSkinPageControl1->setCurrentIndex(1);
        open.emplace_back(sql, [sql, name, keyword, sqlSymbol, sqlString] {
            SCOPED_TRACE("SQL tab opened in " + name);
            ExpectWhiteWithColours(
                sql->CodeEdit,
                {{"select", keyword}, {"from", keyword}, {"x,", Black}, {",", sqlSymbol}, {"'a'", sqlString}});
            SCOPED_TRACE("its log");
            ExpectWhiteWithColours(sql->CodeEditInfo, {{"select", keyword}, {"from", keyword}, {"x,", Black}});
        });

        TFrameSqlEditor *script = form.NewEditorTab(true, "begin\n  x := 'abc' + 12;\nend.");
        open.emplace_back(script, [script, name] {
            SCOPED_TRACE("script tab opened in " + name);
            ExpectWhiteWithColours(
                script->CodeEdit,
                {{"begin", "#004080"}, {"x :=", Black}, {":=", "#6a0035"}, {"'abc'", "#ff3399"}, {"12", "#0080c0"}});
        });

        form.MenuCreateViewClick();
        auto *view = qobject_cast<TKvViewTabSheet *>(pages->currentWidget());
        ASSERT_NE(view, nullptr);
        view->Frame->CodeEdit->setText("select x from t");
        open.emplace_back(view, [view, name, keyword] {
            SCOPED_TRACE("view editor opened in " + name);
            ExpectWhiteWithColours(view->Frame->CodeEdit, {{"select", keyword}, {"x ", Black}, {"from", keyword}});
        });

        SCOPED_TRACE("in " + name);
        for (const auto &[page, expect] : open) {
            ASSERT_FALSE(page.isNull());
            pages->setCurrentWidget(page);
            expect();
        }
    }
}

} // namespace
