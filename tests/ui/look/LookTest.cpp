// How the window looks and speaks: Chinese menus of edit boxes and code editors, arrows on drop-down
// lists and spin boxes in every skin, the fonts the program names, dialog frames, the progress window in
// the skin, the trigger editor's column list, the data-type list's columns and the overflow arrows.
#include "UiTestSupport.h"
#include "TestSupport.h"
#include "model/KvConfig.h"
#include "ui/dialogs/FormAddField.h"
#include "ui/dialogs/FormDataTypeDef.h"
#include "ui/dialogs/FormPwd.h"
#include "ui/dialogs/FormSysConfig.h"
#include "ui/editors/FramCreateNew.h"
#include "ui/editors/FramCreateTrigger.h"
#include "ui/dialogs/FrmAbout.h"
#include "ui/dialogs/FrmCreateTable.h"
#include "ui/dialogs/FrmDbProperty.h"
#include "ui/dialogs/FrmIndex.h"
#include "ui/dialogs/FrmProgress.h"
#include "ui/dialogs/FrmRegisterDb.h"
#include "ui/dialogs/FrmSearchPath.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/look/KvDialogFrame.h"
#include "ui/filedialog/KvDialogFrm.h"
#include "ui/KvUiDataModule.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QStyleOption>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTest>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The texts of a menu's entries, without their shortcuts.
QStringList MenuTexts(QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text().section('\t', 0, 0);
    delete menu;
    return texts;
}

TEST(Look, EditBoxAndCodeEditorMenusAreChinese)
{
    const QStringList chinese = {"撤消(&U)", "重做(&R)", "剪切(&T)", "复制(&C)", "粘贴(&P)", "删除", "全选"};
    QLineEdit edit("文字");
    QPlainTextEdit memo("文字");
    std::unique_ptr<QsciScintilla> code(KvNewCodeEdit(nullptr));
    code->setText("SELECT 1;");
    const struct {
        const char *name;
        std::function<QMenu *()> menu;
    } cases[] = {
        {"edit box", [&] { return edit.createStandardContextMenu(); }},
        {"memo", [&] { return memo.createStandardContextMenu(); }},
        {"code editor", [&] { return code->createStandardContextMenu(); }},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MenuTexts(c.menu()), chinese) << c.name;
}

// How many pixels of the image's area are near the colour.
int PixelsNear(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) +
                    std::abs(p.blue() - colour.blue()) <
                60)
                ++count;
        }
    return count;
}

TEST(Look, DropDownListsAndSpinBoxesShowArrowsInEverySkin)
{
    TKvSkinData &skins = UiDataModule().bsSkinData1;
    for (int skin = 0; skin < skins.SkinCount(); ++skin) {
        skins.SetSkinIndex(skin);
        QWidget window;
        auto *list = new QComboBox(&window);
        list->addItem("普通模式");
        list->setGeometry(10, 10, 160, 24);
        auto *spin = new QSpinBox(&window);
        spin->setGeometry(10, 50, 160, 24);
        window.resize(200, 90);
        window.show();
        const QImage image = window.grab().toImage();
        const QString name = skins.CurrentSkin().CompressedFileName;
        // No text reaches the right 18 pixels: what stands out there from the box's face is an arrow.
        const auto drawn = [&](const QRect &area, const QPoint &face) {
            return static_cast<int>(area.width() * area.height()) - PixelsNear(image, area, image.pixelColor(face));
        };
        EXPECT_GE(drawn(QRect(170 - 18, 16, 14, 12), QPoint(100, 22)), 6) << name.toStdString() << " drop-down";
        EXPECT_GE(drawn(QRect(170 - 18, 52, 14, 9), QPoint(100, 62)), 3) << name.toStdString() << " spin up";
        EXPECT_GE(drawn(QRect(170 - 18, 63, 14, 9), QPoint(100, 62)), 3) << name.toStdString() << " spin down";
    }
    skins.SetSkinIndex(1);
}

// An unticked check box (and a check item of a list) stands out from the window in every skin, the dark
// one included: its frame differs clearly from what lies around it.
TEST(Look, CheckBoxesAreVisibleInEverySkin)
{
    TKvSkinData &skins = UiDataModule().bsSkinData1;
    for (int skin = 0; skin < skins.SkinCount(); ++skin) {
        skins.SetSkinIndex(skin);
        const std::string name = skins.CurrentSkin().CompressedFileName.toStdString();
        QDialog window;
        auto *box = new QCheckBox("提交数据时自动收缩数据库", &window);
        box->setGeometry(10, 10, 220, 24);
        auto *list = new QListWidget(&window);
        list->setGeometry(10, 40, 220, 60);
        auto *item = new QListWidgetItem("编号", list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        window.resize(240, 110);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The indicator's frame against the colour just outside it.
        const auto contrast = [](const QImage &image, const QRect &indicator) {
            const int y = indicator.center().y();
            int best = 0;
            const QColor outside = image.pixelColor(std::max(0, indicator.left() - 2), y);
            for (int x = indicator.left(); x <= indicator.left() + 2; ++x)
                best = std::max(best, std::abs(image.pixelColor(x, y).lightness() - outside.lightness()));
            return best;
        };
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        EXPECT_GE(contrast(box->grab().toImage(), indicator), 40) << name << " check box";
        const QRect cell = list->visualItemRect(item);
        QStyleOptionViewItem itemOption;
        itemOption.initFrom(list->viewport());
        itemOption.rect = cell;
        itemOption.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect check = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &itemOption, list);
        EXPECT_GE(contrast(list->viewport()->grab().toImage(), check), 40) << name << " list item";
    }
    skins.SetSkinIndex(1);
}

TEST(Look, OverflowArrowsAreTheStylesOwn)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    for (QStyle::StandardPixmap arrow :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            QStyleOption option;
            option.direction = direction;
            const QIcon ours = qApp->style()->standardIcon(arrow, &option);
            const QIcon own = fusion->standardIcon(arrow, &option);
            ASSERT_FALSE(ours.isNull()) << arrow << direction;
            EXPECT_EQ(ours.availableSizes(), own.availableSizes()) << arrow << direction;
            for (int side : {8, 16, 24})
                for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
                    EXPECT_EQ(ours.pixmap(side, mode).toImage(), own.pixmap(side, mode).toImage())
                        << arrow << direction << side << mode;
        }
    }
}

TEST(Look, ProgressWindowFollowsTheSkin)
{
    TKvSkinData &skins = UiDataModule().bsSkinData1;
    for (int skin : {1, 2}) {
        skins.SetSkinIndex(skin);
        TFrmProgress progress;
        progress.show();
        const QImage image = progress.grab().toImage();
        // Between the label and the gauge, away from the frame's edges.
        EXPECT_EQ(image.pixelColor(150, 28), QColor(skins.Color("window"))) << skin;
    }
    skins.SetSkinIndex(1);
}

// Message boxes write all their text in the skin's face, Latin text (engine messages, paths, names)
// included: the text of 14 pixels, the buttons of 14 points, in a face that has the Chinese glyphs too.
TEST(Look, MessageBoxesWriteInTheSkinsFace)
{
    UiDataModule().bsSkinData1.SetSkinIndex(1);
    QDialog window;
    auto *plain = new QLabel("no such table: Orders", &window);
    plain->ensurePolished();
    const std::string face = QFontInfo(plain->font()).family().toStdString();
    EXPECT_EQ(face.find("Serif"), std::string::npos) << face;
    const std::pair<const char *, std::function<void()>> boxes[] = {
        {"error", [] { ShowError(QString("no such table: 订单 (/tmp/shop.db)")); }},
        {"script box", [] { UiDataModule().SkinMessageDlg.MessageDlg("", "Orders: 3 行", 2, 1u << 2); }},
    };
    for (const auto &[name, show] : boxes) {
        SCOPED_TRACE(name);
        QFont text, button;
        uitest::TModalScript script;
        script.On<QMessageBox>([&](QMessageBox *box) {
            text = box->findChild<QLabel *>("qt_msgbox_label")->font();
            button = box->buttons().front()->font();
            box->buttons().front()->click();
        });
        show();
        EXPECT_EQ(QFontInfo(text).family().toStdString(), face);
        EXPECT_EQ(QFontInfo(button).family().toStdString(), face);
        EXPECT_EQ(text.pixelSize(), 14);
        EXPECT_EQ(button.pointSize(), 14);
        for (const QFont &f : {text, button})
            EXPECT_TRUE(QFontMetrics(f).inFont(QChar(0x6D88))) << QFontInfo(f).family().toStdString();
    }
}

TEST(Look, CodeEditorsWriteInCourierNewOrAFixedPitchFont)
{
    std::unique_ptr<QsciScintilla> code(KvNewCodeEdit(nullptr));
    QsciLexer *lexer = code->lexer();
    ASSERT_NE(lexer, nullptr);
    for (int style : {0, 1, 5, 6, 7})
        EXPECT_EQ(lexer->font(style).family(), "Courier New") << style;
    EXPECT_TRUE(QFontInfo(lexer->font(0)).fixedPitch());
    EXPECT_EQ(lexer->font(0).pointSize(), 10);
    EXPECT_EQ(UiDataModule().SynPasSyn1.font(0).family(), "Courier New");
}

TEST(Look, DialogsAskForATitleAndACloseButtonOnly)
{
    testsupport::TempDir cfg;
    auto config = std::make_unique<TKvConfig>(cfg.File("Config.cfg"), nullptr);
    const struct {
        const char *name;
        std::function<QWidget *()> make;
        bool fixedSize;
    } cases[] = {
        {"register", [] { return new TFrmRegisterDb; }, true},
        {"properties", [] { return new TFormDbProperty; }, true},
        {"prompt", [] { return new TFormPwd; }, true},
        {"index", [] { return new TFormIndex; }, true},
        {"settings", [&] { return new TFormSysConfig(*config); }, true},
        {"column", [] { return new TFormAddField; }, true},
        {"data types", [&] { return new TFormDataTypeDef(config->DataTypes(), "gbk"); }, true},
        {"about", [] { return new TFrmAbout; }, true},
        {"designer", [] { return new TFrmCreateTable; }, true},
        {"search folders", [] { return new TFrmSearchPath; }, false},
        {"file dialog", [] { return new TKvDialogFrm; }, false},
    };
    for (const auto &c : cases) {
        std::unique_ptr<QWidget> w(c.make());
        EXPECT_EQ(w->windowFlags(), KvDialogFlags()) << c.name;
        EXPECT_EQ(w->minimumSize() == w->maximumSize(), c.fixedSize) << c.name;
    }
    const Qt::WindowFlags flags = KvDialogFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

TEST(Look, TriggerColumnListFillsItsPanelInRows)
{
    TFrameCreateTrigger frame;
    frame.resize(850, 400);
    // A short first name must not set every cell's size: longer names would be cut.
    const QStringList names{"Id", "CustomerId", "AVeryLongColumnNameThatNeedsMoreThanItsCell"};
    for (int i = 0; i < 20; ++i) {
        const QString name = i < names.size() ? names[i] : QString("Column%1").arg(i);
        auto *item = new QListWidgetItem(name, frame.bsSkinCheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    frame.show();
    frame.bsSkinComboBox1->setCurrentIndex(3);
    QListWidget *list = frame.bsSkinCheckListBox1;
    auto *box = frame.findChild<QGroupBox *>("ColumnsBox");
    ASSERT_NE(box, nullptr);
    // Until the panel's layout has placed the list in its new height.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return list->isVisible() && list->gridSize().height() > 0 && frame.bsSkinPanel1->height() == 110 &&
                   box->geometry().bottom() <= frame.bsSkinPanel1->height();
        },
        10000));
    EXPECT_EQ(frame.bsSkinPanel1->height(), 110);
    EXPECT_EQ(box->title(), "字段信息");
    EXPECT_TRUE(box->isVisible());
    EXPECT_GE(box->geometry().top(), 0);
    EXPECT_LE(box->geometry().bottom(), frame.bsSkinPanel1->height());
    EXPECT_GE(list->viewport()->height() / list->gridSize().height(), 3);
    // Check boxes in rows: the second item stands beside the first.
    EXPECT_EQ(list->visualItemRect(list->item(1)).top(), list->visualItemRect(list->item(0)).top());
    EXPECT_GT(list->visualItemRect(list->item(1)).left(), list->visualItemRect(list->item(0)).left());
    // A name that fits its cell is shown whole; a longer one stays within its cell.
    const int cell = list->gridSize().width();
    EXPECT_LE(list->sizeHintForIndex(list->model()->index(1, 0)).width(), cell);
    EXPECT_GE(list->visualItemRect(list->item(1)).width(), list->sizeHintForIndex(list->model()->index(1, 0)).width());
    EXPECT_LE(list->visualItemRect(list->item(2)).width(), cell);
    // Every column can be reached.
    list->scrollToItem(list->item(19));
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(19))));

    frame.bsSkinComboBox1->setCurrentIndex(0);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(frame.bsSkinPanel1->height(), 60);
}

TEST(Look, DataTypeColumnsTakeTheirWidths)
{
    testsupport::TempDir cfg;
    auto config = std::make_unique<TKvConfig>(cfg.File("Config.cfg"), nullptr);
    TFormDataTypeDef form(config->DataTypes(), "gbk");
    form.Fill();
    form.show();
    QHeaderView *header = form.LvDataTypes->header();
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->sectionSize(3) > 0; }, 5000));
    EXPECT_EQ(header->sectionSize(0), 120);
    EXPECT_EQ(header->sectionSize(1), 100);
    EXPECT_EQ(header->sectionSize(2), 100);
    EXPECT_EQ(header->sectionSize(4), 100);
    EXPECT_EQ(header->length(), form.LvDataTypes->viewport()->width());
}

} // namespace
