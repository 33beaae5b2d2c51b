// Forms of scripts built from their form files: one control of each class with its properties, and the
// errors that name what the program does not provide.
#include <gtest/gtest.h>

#include "ui/grid/KvDBGrid.h"
#include "ui/scriptforms/KvScriptFormBuilder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using orv::script::parseFormText;

namespace {

// Panel1 holds Label1 and Edit1; DataSource1 names UniTable1, which is not an object in the file,
// so the builder keeps the link as a name.
const char *const EveryControl = R"(object Form1: TForm1
  Left = 10
  Top = 20
  Caption = '窗口'
  ClientWidth = 400
  ClientHeight = 300
  PixelsPerInch = 96
  TextHeight = 13
  object Panel1: TPanel
    Align = alTop
    Height = 41
    Caption = ''
    object Label1: TLabel
      Left = 8
      Top = 12
      Caption = '名称'
      Font.Style = [fsBold]
    end
    object Edit1: TEdit
      Left = 60
      Top = 8
      Width = 120
      Text = 'abc'
      Hint = 'tip'
    end
  end
  object Button1: TButton
    Left = 8
    Top = 250
    Caption = '确定'
    ModalResult = 1
    Enabled = False
  end
  object Memo1: TMemo
    Lines.Strings = (
      'one'
      'two')
    Visible = False
  end
  object CheckBox1: TCheckBox
    Caption = 'c'
    Checked = True
  end
  object RadioButton1: TRadioButton
    Caption = 'r'
  end
  object ComboBox1: TComboBox
    Style = csDropDownList
    Items.Strings = (
      'x'
      'y')
    ItemIndex = 1
  end
  object ListBox1: TListBox
    Items.Strings = (
      'a'
      'b'
      'c')
    ItemIndex = 2
  end
  object GroupBox1: TGroupBox
    Caption = 'g'
  end
  object DataSource1: TDataSource
    DataSet = UniTable1
  end
  object DBGridEh1: TDBGridEh
    Align = alClient
    DataSource = DataSource1
  end
end
)";

TEST(ScriptForm, OneControlOfEachClassWithItsProperties)
{
    QDialog form;
    QHash<QString, TKvScriptComponent> comps;
    // Build fills the dialog from the parsed file and records each component in comps under its
    // name, with its Qt object or, for data links, the names it refers to.
    TKvScriptFormBuilder::Build(&form, parseFormText(EveryControl, "Unit1.dfm"), "Unit1.dfm", comps);
    EXPECT_EQ(form.objectName(), "Form1");
    EXPECT_EQ(form.windowTitle(), "窗口");
    EXPECT_EQ(form.size(), QSize(400, 300));
    // Twelve objects besides the form itself, which has no entry.
    ASSERT_EQ(comps.size(), 12);
    auto *label = qobject_cast<QLabel *>(comps["Label1"].Object);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "名称");
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->parentWidget()->objectName(), "Panel1");
    auto *edit = qobject_cast<QLineEdit *>(comps["Edit1"].Object);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), "abc");
    EXPECT_EQ(edit->toolTip(), "tip");
    EXPECT_EQ(edit->geometry().topLeft(), QPoint(60, 8));
    EXPECT_EQ(edit->width(), 120);
    auto *button = qobject_cast<QPushButton *>(comps["Button1"].Object);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "确定");
    EXPECT_FALSE(button->isEnabled());
    // ModalResult is kept as the dynamic property KvModalResult on the button.
    EXPECT_EQ(button->property("KvModalResult").toLongLong(), 1);
    auto *memo = qobject_cast<QPlainTextEdit *>(comps["Memo1"].Object);
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->toPlainText(), "one\ntwo");
    EXPECT_TRUE(memo->isHidden());
    EXPECT_TRUE(qobject_cast<QCheckBox *>(comps["CheckBox1"].Object)->isChecked());
    EXPECT_FALSE(qobject_cast<QRadioButton *>(comps["RadioButton1"].Object)->isChecked());
    auto *combo = qobject_cast<QComboBox *>(comps["ComboBox1"].Object);
    // csDropDownList makes the combo box non-editable, and ItemIndex = 1 selects 'y'.
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), "y");
    EXPECT_EQ(qobject_cast<QListWidget *>(comps["ListBox1"].Object)->currentRow(), 2);
    EXPECT_EQ(qobject_cast<QGroupBox *>(comps["GroupBox1"].Object)->title(), "g");
    EXPECT_EQ(comps["DataSource1"].DataSet, "UniTable1");
    EXPECT_EQ(comps["DBGridEh1"].DataSource, "DataSource1");

    // Align: the panel across the top, the grid filling what is left.
    form.show();
    auto *panel = qobject_cast<QWidget *>(comps["Panel1"].Object);
    auto *grid = qobject_cast<TKvDBGrid *>(comps["DBGridEh1"].Object);
    ASSERT_TRUE(grid);
    // The alTop panel spans the full 400 width at height 41; the alClient grid takes the rest, 300
    // - 41 = 259 high.
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 400, 41));
    EXPECT_EQ(grid->geometry(), QRect(0, 41, 400, 259));
    form.resize(500, 400);
    // Lets the resize be laid out: the grid grows to 500 by 400 - 41 = 359 while the panel keeps
    // its 41.
    QApplication::processEvents();
    EXPECT_EQ(grid->geometry(), QRect(0, 41, 500, 359));
}

// Forms are skinned by the application's style sheet like every window; a colour the form file sets
// explicitly stays, on that control only.
TEST(ScriptForm, SkinAppliesAndExplicitColoursStay)
{
    const QString saved = qApp->styleSheet();
    // Each selector has its own colour, so a pixel or palette reveals which rule reached it.
    qApp->setStyleSheet(
        "* { font-size: 9pt; } QDialog { background: #123456; } QFrame { background: #345612; } QWidget { color: #654321; }");
    struct Case {
        const char *Name;
        const char *FormColor, *PanelColor; // property lines, or ""
        QColor Form, Panel, PanelText, Label;
        int LabelPixels; // the label's font size in pixels, or 0 to leave it unchecked
    };
    const QColor skinForm(0x12, 0x34, 0x56), skinPanel(0x34, 0x56, 0x12), skinText(0x65, 0x43, 0x21);
    // clBtnFace leaves the skin in place; integers are read as BGR, so $00FF0000 is blue and 255
    // is red; Font.Height = -20 gives the label a 20-pixel font through its form.
    const Case cases[] = {
        {"skin only", "", "", skinForm, skinPanel, skinText, skinText, 0},
        {"clBtnFace keeps the skin", "  Color = clBtnFace\n", "    Color = clBtnFace\n", skinForm, skinPanel, skinText,
         skinText, 0},
        {"named colours; the label takes its panel's font colour", "  Color = clRed\n",
         "    Color = clYellow\n    Font.Color = clBlue\n", Qt::red, Qt::yellow, Qt::blue, Qt::blue, 0},
        {"BGR integers; the form's font reaches the label", "  Color = $00FF0000\n  Font.Height = -20\n",
         "    Color = 255\n", Qt::blue, Qt::red, skinText, skinText, 20},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        QDialog form;
        QHash<QString, TKvScriptComponent> comps;
        const std::string text =
            std::string("object F: TForm\n  ClientWidth = 200\n  ClientHeight = 100\n") + k.FormColor +
            "  object P: TPanel\n    Left = 100\n    Width = 100\n    Height = 100\n" + k.PanelColor +
            "    object L: TLabel\n      Left = 10\n      Top = 10\n      Caption = 'x'\n    end\n  end\nend\n";
        TKvScriptFormBuilder::Build(&form, parseFormText(text, "F.dfm"), "F.dfm", comps);
        form.show();
        QApplication::processEvents();
        const QImage shot = form.grab().toImage();
        // (20, 50) is on the form left of the panel, which starts at x 100; (150, 80) is inside
        // the panel and clear of the label at (10, 10) within it.
        EXPECT_EQ(QColor(shot.pixel(20, 50)), k.Form);
        EXPECT_EQ(QColor(shot.pixel(150, 80)), k.Panel);
        auto *panel = qobject_cast<QWidget *>(comps["P"].Object);
        auto *label = qobject_cast<QLabel *>(comps["L"].Object);
        ASSERT_TRUE(panel && label);
        EXPECT_EQ(panel->palette().color(QPalette::WindowText), k.PanelText);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), k.Label);
        if (k.LabelPixels) {
            EXPECT_EQ(label->font().pixelSize(), k.LabelPixels);
        }
    }
    qApp->setStyleSheet(saved);
}

// A page control shows its tab sheets as tabs, the active page first; each sheet holds its own controls.
TEST(ScriptForm, PageControlHoldsItsTabSheets)
{
    struct Case {
        const char *ActivePage; // the ActivePage line, or ""
        int Current;
    };
    // With no ActivePage line the first sheet is current; ActivePage = Sheet2 makes index 1
    // current.
    for (const Case &k : {Case{"", 0}, Case{"    ActivePage = Sheet2\n", 1}}) {
        SCOPED_TRACE(k.ActivePage);
        QDialog form;
        QHash<QString, TKvScriptComponent> comps;
        const std::string text =
            std::string("object F: TForm\n  object Pages: TPageControl\n    Align = alClient\n") + k.ActivePage +
            "    object Sheet1: TTabSheet\n      Caption = '基本'\n      object Edit1: TEdit\n      end\n    end\n"
            "    object Sheet2: TTabSheet\n      Caption = '更多'\n      object Memo1: TMemo\n        Align = alClient\n"
            "      end\n    end\n  end\nend\n";
        TKvScriptFormBuilder::Build(&form, parseFormText(text, "F.dfm"), "F.dfm", comps);
        auto *tabs = qobject_cast<QTabWidget *>(comps["Pages"].Object);
        ASSERT_TRUE(tabs);
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->tabText(0), "基本");
        EXPECT_EQ(tabs->tabText(1), "更多");
        EXPECT_EQ(tabs->currentIndex(), k.Current);
        EXPECT_EQ(tabs->widget(0), comps["Sheet1"].Object);
        // KvTabsOf leads from a sheet back to the tab widget holding it.
        EXPECT_EQ(KvTabsOf(tabs->widget(1)), tabs);
        EXPECT_EQ(qobject_cast<QWidget *>(comps["Memo1"].Object)->parentWidget(), tabs->widget(1));
        form.show();
        QApplication::processEvents();
        // Once shown, only the current page is visible.
        EXPECT_TRUE(tabs->widget(k.Current)->isVisible());
        EXPECT_FALSE(tabs->widget(1 - k.Current)->isVisible());
    }
}

struct BadForm {
    const char *body;
    const char *error;
};

TEST(ScriptForm, WhatTheProgramDoesNotProvideIsNamedWithTheFile)
{
    const BadForm cases[] = {
        {"  object Timer1: TTimer\n  end\n",
         "F.dfm(2:3): the class \"TTimer\" (object \"Timer1\") is not provided by this program"},
        {"  object B: TButton\n    Glyph = 1\n  end\n",
         "F.dfm(3:5): the property \"Glyph\" of TButton is not provided by this program"},
        {"  OnPaint = FormPaint\n", "F.dfm(2:3): the property \"OnPaint\" of TForm is not provided by this program"},
        {"  object B: TButton\n    Caption = 5\n  end\n", "F.dfm(3:15): the property \"Caption\" needs a string"},
        {"  object B: TButton\n    object C: TLabel\n    end\n  end\n", "F.dfm(3:5): \"B\" cannot hold other controls"},
        {"  object B: TButton\n  end\n  object B: TLabel\n  end\n", "F.dfm(4:3): a second component named \"B\""},
        {"  object B: TButton\n    Color = clPink\n  end\n",
         "F.dfm(3:13): the colour \"clPink\" is not provided by this program"},
        {"  object G: TDBGrid\n    DataSource = Nowhere\n  end\n",
         "F.dfm: the data source \"Nowhere\" of \"G\" is not on the form"},
        {"  object S: TTabSheet\n  end\n", "F.dfm(2:3): the tab sheet \"S\" is not on a page control"},
        {"  object P: TPageControl\n    object B: TButton\n    end\n  end\n",
         "F.dfm(3:5): \"P\" holds only tab sheets"},
        {"  object P: TPageControl\n    ActivePage = B\n  end\n  object B: TButton\n  end\n",
         "F.dfm: the active page \"B\" of \"P\" is not one of its tab sheets"},
    };
    for (const BadForm &c : cases) {
        SCOPED_TRACE(c.body);
        QDialog form;
        QHash<QString, TKvScriptComponent> comps;
        const std::string text = std::string("object F: TForm\n") + c.body + "end\n";
        try {
            TKvScriptFormBuilder::Build(&form, parseFormText(text, "F.dfm"), "F.dfm", comps);
            // Reaching here means the form was accepted, which fails the case; otherwise what()
            // must match the expected text exactly.
            ADD_FAILURE() << "no error";
        } catch (const EKvScriptFormError &e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

} // namespace
