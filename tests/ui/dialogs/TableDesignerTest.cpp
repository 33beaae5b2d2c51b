// The column dialog and the table designer in both modes, the tables they make read back by the sqlite3
// shell.
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "model/KvCreateTableSql.h"
#include "model/KvDataTypeList.h"
#include "model/KvFieldInfo.h"
#include "model/KvSqliteConPool.h"
#include "model/KvSqliteDataBase.h"
#include "model/KvTableRebuild.h"
#include "ui/dialogs/FormAddField.h"
#include "ui/dialogs/FrmCreateTable.h"
#include "ui/KvModal.h"
#include "ui/KvUiHooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

using namespace uitest;

namespace {
// Builds the built-in type list once, on first call, inside a function-local static, and never
// deletes it, so every dialog in these tests shares one list that lives until the process ends.
const TKvDataTypeList &Types()
{
    static TKvDataTypeList *types = [] {
        auto *t = new TKvDataTypeList;
        t->AddBuiltInTypes();
        return t;
    }();
    return *types;
}

// findText gives -1 for a name the combo does not hold, an empty one included, so such a name
// leaves the combo with nothing selected; the NoType case relies on this.
void SelectType(TFormAddField &d, const QString &name)
{
    d.CmbDataType->setCurrentIndex(d.CmbDataType->findText(name));
}

// What the user does in the column dialog: name, type, default and the four boxes.
struct TColumnInput {
    // Aggregate order is name, type, def, key, autoAdd, unique, notNull, length, so {"v",
    // "Varchar", "", false, false, false, false, 20} sets only the length beyond name and type.
    QString name, type, def = QString();
    bool key = false, autoAdd = false, unique = false, notNull = false;
    // A negative length leaves the spin box at whatever the chosen type put there.
    int length = -1;
};

// The type is chosen before the length is written, because choosing a length type fills the box
// with its default (50 for Varchar), which would otherwise replace the given length.
void Fill(TFormAddField &d, const TColumnInput &in)
{
    d.EdtFieldName->setText(in.name);
    SelectType(d, in.type);
    if (in.length >= 0)
        d.SpEdtLen->setValue(in.length);
    d.EdtDefaultValue->setText(in.def);
    d.ChkPrimary->setChecked(in.key);
    d.ChkAutoAdd->setChecked(in.autoAdd);
    d.ChkUnique->setChecked(in.unique);
    d.ChkNotNull->setChecked(in.notNull);
}

// A database opened by a pool with the interface's hooks, so engine errors reach the error box.
struct TDesignerDb {
    // Installed by the constructor and cleared in the destructor body, which runs before any
    // member is destroyed.
    TKvUiHooks Hooks;
    // Declared before Pool, so the pool is destroyed first and the database file still exists
    // while its connection closes.
    testsupport::TempDir Dir;
    std::string File;
    TKvSqliteConPool Pool;
    TKvSqliteDataBase *Db = nullptr;
    // The file is written by the sqlite3 shell before the pool opens it, and RefreshTables then
    // reads its schema so Tables.Find sees the shell's tables.
    explicit TDesignerDb(const std::string &sql)
    {
        SetKvHooks(&Hooks);
        File = Dir.File("d.db");
        testsupport::Sqlite3Shell(File, sql);
        Pool.SetClientLibrary(testsupport::ProjectEngine());
        Db = Pool.RegisterDb(File, "d", "");
        Db->RefreshTables();
    }
    ~TDesignerDb() { SetKvHooks(nullptr); }
    // Runs sql in a separate sqlite3 process on the same file and returns its text output, so
    // results are read back apart from the pool's connection.
    std::string Shell(const std::string &sql) const { return testsupport::Sqlite3Shell(File, sql); }
    // The name must be one of the database's tables; the table's column information is reloaded
    // each call, so a table changed by an earlier step is read afresh.
    TKvSqliteTable *Table(const std::string &name) const
    {
        TKvSqliteTable *t = Db->Tables.Find(name);
        t->RefreshTableInfo();
        return t;
    }
};

// Runs every column dialog the designer opens through act, which returns the modal result.
struct TColumnDialogs {
    // Called once for each column dialog while this object lives; its return value becomes that
    // dialog's modal result.
    std::function<int(TFormAddField &)> Act;
    // The runner captures this, so the object must stay where it was built; returning a prvalue,
    // as Counted does, constructs it directly in the caller's variable. Dialogs other than
    // TFormAddField are rejected without calling Act.
    TKvModalRunnerScope Scope{[this](QDialog &d) {
        auto *f = qobject_cast<TFormAddField *>(&d);
        return f ? Act(*f) : int(QDialog::Rejected);
    }};
};

// Counts the column dialogs the designer opens, cancelling each.
TColumnDialogs Counted(int &dialogs)
{
    // The counter is captured by reference and must outlive the returned object.
    return TColumnDialogs{[&dialogs](TFormAddField &) {
        ++dialogs;
        return int(QDialog::Rejected);
    }};
}

// Presses OK and hands back whatever result the dialog set, so a refused entry comes back as not
// Accepted.
int Confirm(TFormAddField &d)
{
    d.bsSkinButton1Click();
    return d.result();
}

// Writes each row's first four columns joined by "|", one row per line, e.g. "id|Integer|| Primary
// KeyAutoincrement\n".
QString RowTexts(const TFrmCreateTable &f)
{
    QString s;
    for (int i = 0; i < f.bsSkinListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = f.bsSkinListView1->topLevelItem(i);
        s += item->text(0) + "|" + item->text(1) + "|" + item->text(2) + "|" + item->text(3) + "\n";
    }
    return s;
}

void Select(TFrmCreateTable &f, int row) { f.bsSkinListView1->setCurrentItem(f.bsSkinListView1->topLevelItem(row)); }

// Presses OK on a change the designer cannot make: the dialog stays open and says so. The boxes shown.
std::vector<TModalScript::TBox> RefusedModify(TFrmCreateTable &f)
{
    TModalScript script;
    script.AcceptBox();
    f.bsSkinButton1Click();
    EXPECT_NE(f.result(), QDialog::Accepted);
    EXPECT_TRUE(f.ModifyFailed);
    return script.Boxes;
}
} // namespace

TEST(ColumnDialog, EdgeCases)
{
    // An empty box means the entry is accepted with no message; a refused entry leaves name and
    // type empty in the column.
    struct Case {
        const char *what;
        std::function<void(TFormAddField &)> act;
        bool accepted;
        std::string name, type, box;
    } cases[] = {
        {"a plain name is stored bare; statements bracket it",
         [](TFormAddField &d) {
             Fill(d, {"Name", "Integer"});
         },
         true, "Name", "Integer", ""},
        {"a name typed in brackets is the name inside them",
         [](TFormAddField &d) {
             // The brackets are removed, so the stored name is Name.
             Fill(d, {"[Name]", "Integer"});
         },
         true, "Name", "Integer", ""},
        {"a trailing blank stays part of the name",
         [](TFormAddField &d) {
             Fill(d, {"a b ", "Text"});
         },
         true, "a b ", "Text", ""},
        {"a name with a lone bracket is kept whole",
         [](TFormAddField &d) {
             Fill(d, {"x]y[z", "Text"});
         },
         true, "x]y[z", "Text", ""},
        {"a length type takes its default length",
         [](TFormAddField &d) {
             // No length is given, so the type's default length 50 is written into the type text.
             Fill(d, {"v", "Varchar"});
         },
         true, "v", "Varchar(50)", ""},
        {"a precision type starts at 2",
         [](TFormAddField &d) {
             // Precision and scale are the dialog's defaults, 5 and 2.
             Fill(d, {"m", "Decimal"});
         },
         true, "m", "Decimal(5,2)", ""},
        {"the length box as shown",
         [](TFormAddField &d) {
             // Length 20 goes into the box after Varchar has put 50 there.
             Fill(d, {"v", "Varchar", "", false, false, false, false, 20});
         },
         true, "v", "Varchar(20)", ""},
        {"a blank name is refused",
         [](TFormAddField &d) {
             // A name of blanks only counts as no name.
             Fill(d, {"  ", "Text"});
         },
         false, "", "", KvAddFieldMsg::NoName},
        {"no type is refused",
         [](TFormAddField &d) {
             // An empty type selects nothing in the combo.
             Fill(d, {"a", ""});
         },
         false, "", "", KvAddFieldMsg::NoType},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new column and a new dialog, so no case sees another's state.
        TKvFieldInfo column;
        TFormAddField d(nullptr, &Types());
        // The dialog writes the accepted column here, so it must be set before OK.
        d.Column = &column;
        c.act(d);
        TModalScript script;
        // A box is answered only when a refusal message is expected.
        if (!c.box.empty())
            script.AcceptBox();
        d.bsSkinButton1Click();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(column.FieldName(), c.name);
        EXPECT_EQ(column.DataType(), c.type);
        // The assert stops the case before Boxes[0] is read when no box was shown.
        ASSERT_EQ(script.Boxes.size(), c.box.empty() ? 0u : 1u);
        if (!c.box.empty()) {
            EXPECT_EQ(script.Boxes[0].Text.toStdString(), c.box);
        }
    }
}

TEST(ColumnDialog, ATypeNameThatIsNoTypeIsRefused)
{
    // Configured names are XML names: some of them would read as a constraint or not at all.
    TKvDataTypeList types;
    for (const char *name : {"unique", "a-b", "x.y", "Money"})
        types.AddDataType(name);
    for (const char *name : {"unique", "a-b", "x.y", "Money"}) {
        SCOPED_TRACE(name);
        TKvFieldInfo column;
        TFormAddField d(nullptr, &types);
        d.Column = &column;
        Fill(d, {"v", name});
        TModalScript script;
        script.AcceptBox();
        d.bsSkinButton1Click();
        // Only Money is accepted; the other three are refused with BadType followed by the name.
        const bool good = std::string(name) == "Money";
        EXPECT_EQ(d.result() == QDialog::Accepted, good);
        EXPECT_EQ(column.DataType(), good ? name : "");
        ASSERT_EQ(script.Boxes.size(), good ? 0u : 1u);
        if (!good) {
            EXPECT_EQ(script.Boxes[0].Text, QString(KvCreateTableMsg::BadType) + name);
        }
    }
}

TEST(ColumnDialog, TypeSwitchingAndBoxes)
{
    TFormAddField d(nullptr, &Types());
    // Integer has no length, so the length box is disabled.
    SelectType(d, "Integer");
    EXPECT_FALSE(d.SpEdtLen->isEnabled());
    EXPECT_EQ(d.TypeText(), "Integer");
    // Decimal enables the scale box and starts it at 2.
    SelectType(d, "Decimal");
    EXPECT_TRUE(d.SpEdtJd->isEnabled());
    EXPECT_EQ(d.SpEdtJd->value(), 2);

    // Editing Varchar(20): Text and back restores 20; a column without a length gets the default.
    for (const auto &[type, back] : {std::pair{"Varchar(20)", 20}, std::pair{"Varchar", 50}}) {
        TKvFieldInfo column;
        column.PutFieldName("v");
        column.PutDataType(type);
        TFormAddField e(nullptr, &Types());
        e.Column = &column;
        // Editing mode is set before the column is loaded into the fields.
        e.IsEditing = true;
        e.LoadColumn(column);
        // Switching to Text disables the length; switching back must bring back the column's own
        // length, 20, or 50 when the column had none.
        SelectType(e, "Text");
        EXPECT_FALSE(e.SpEdtLen->isEnabled());
        SelectType(e, "Varchar");
        EXPECT_EQ(e.SpEdtLen->value(), back) << type;
    }

    // A type the list does not know: nothing selected, OK refused until one is chosen.
    TKvFieldInfo odd;
    odd.PutFieldName("o");
    // money(9) is not in the built-in list, so the combo is left with no selection.
    odd.PutDataType("money(9)");
    TFormAddField e(nullptr, &Types());
    e.Column = &odd;
    e.IsEditing = true;
    e.LoadColumn(odd);
    EXPECT_EQ(e.CmbDataType->currentIndex(), -1);
    // The refusal shows one box, which is answered, and the column's type stays as it was.
    TModalScript script;
    script.AcceptBox();
    e.bsSkinButton1Click();
    EXPECT_NE(e.result(), QDialog::Accepted);
    EXPECT_EQ(odd.DataType(), "money(9)");

    // Ticking auto-increment ticks the key; unticking leaves it.
    e.ChkAutoAdd->click();
    EXPECT_TRUE(e.ChkPrimary->isChecked());
    e.ChkAutoAdd->click();
    EXPECT_TRUE(e.ChkPrimary->isChecked());
}

TEST(TableDesigner, CreateModeStatementsAndContinueAdding)
{
    // An unrelated table already exists in the database.
    TDesignerDb t("create table other(x);");
    TFrmCreateTable f;
    f.SetCreateMode(t.Db);
    f.EdtTableName->setText("t");
    // "继续添加" adds the first column, OK the second; a third dialog is cancelled after another continue.
    int dialogs = 0;
    TColumnDialogs columns{[&](TFormAddField &d) {
        // The continue-adding button is shown in create mode.
        EXPECT_TRUE(d.bsSkinButton3->isVisibleTo(&d));
        // Only the first dialog fills two columns; every later one adds a row through continue and
        // is then cancelled.
        if (dialogs++ == 0) {
            Fill(d, {"id", "Integer", "", true, true});
            // Continue stores the first column as a row and clears the fields for the next one.
            d.bsSkinButton3Click();
            EXPECT_TRUE(d.EdtFieldName->text().isEmpty());
            Fill(d, {"name", "Varchar", "abc", false, false, false, true});
            return Confirm(d);
        }
        Fill(d, {"gone", "Text"});
        d.bsSkinButton3Click();
        return int(QDialog::Rejected);
    }};
    // Opens the column dialog for adding.
    f.bsSkinButton4Click();
    EXPECT_EQ(RowTexts(f), "id|Integer|| Primary KeyAutoincrement\nname|Varchar(50)|abc|Not Null\n");
    f.bsSkinButton4Click(); // the continued row stays, the cancelled one does not come
    // Three rows: id, name, and gone, added by continue before that dialog was cancelled.
    EXPECT_EQ(f.bsSkinListView1->topLevelItemCount(), 3);
    // Deleting row 2 removes gone again, so the table gets two columns.
    Select(f, 2);
    f.bsSkinButton6Click();

    f.bsSkinButton1Click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_NE(f.Table, nullptr);
    EXPECT_EQ(f.Table->DDLSql(), "Create Table Main.[t](\r\n[id] Integer PRIMARY KEY AUTOINCREMENT,\r\n"
                                 "[name] Varchar(50) NOT NULL DEFAULT abc\r\n);");
    EXPECT_EQ(t.Db->Tables.Find("t"), f.Table);
    // Inserting only name makes id 1 by autoincrement; inserting only id 5 gives name the default
    // abc.
    EXPECT_EQ(t.Shell("insert into t(name) values('x'); insert into t(id) values(5); select * from t;"),
              "1|x\n5|abc\n");
}

TEST(TableDesigner, CreateModeRefusals)
{
    TDesignerDb t("create table other(x);");
    TFrmCreateTable f;
    f.SetCreateMode(t.Db);
    TModalScript script;
    // Four boxes are queued, one for each refusal below.
    script.AcceptBox().AcceptBox().AcceptBox().AcceptBox();
    f.bsSkinButton1Click(); // no name
    // The test expects the engine's "already exists", so the blanks around the name do not make a
    // new name.
    f.EdtTableName->setText(" other ");
    f.bsSkinButton1Click(); // no columns
    // Edit with no row selected.
    f.bsSkinButton5Click(); // nothing selected
    auto c = std::make_unique<TKvFieldInfo>();
    c->PutFieldName("x");
    c->PutDataType("int");
    f.AppendRow(std::move(c), false);
    f.bsSkinButton1Click(); // the engine refuses: the table exists
    EXPECT_NE(f.result(), QDialog::Accepted);
    // A refused CREATE leaves no table on the designer.
    EXPECT_EQ(f.Table, nullptr);
    ASSERT_EQ(script.Boxes.size(), 4u);
    EXPECT_EQ(script.Boxes[0].Text, KvDesignerMsg::NoTableName);
    EXPECT_EQ(script.Boxes[1].Text, KvDesignerMsg::NoColumns);
    EXPECT_EQ(script.Boxes[2].Text, KvDesignerMsg::NoRow);
    EXPECT_TRUE(script.Boxes[3].Text.contains("already exists")) << script.Boxes[3].Text.toStdString();
}

TEST(TableDesigner, ModifyModeEachPathKeepsEveryRow)
{
    // Every case checks afterwards that the index and the trigger still exist.
    const char *schema = "create table p(id integer primary key, name text not null default 'n', qty int);"
                         "insert into p values(1,'a',10),(2,'b',20);"
                         "create index p_name on p(name);"
                         "create trigger p_t after insert on p begin select 1; end;";
    struct Case {
        const char *what;
        std::function<void(TFrmCreateTable &)> act;
        const char *name;
        bool rebuilt;
        std::string rows, columns;
    } cases[] = {
        {"no change: nothing runs", [](TFrmCreateTable &) {}, "p", false, "1|a|10\n2|b|20\n",
         "id|INTEGER|\nname|TEXT|'n'\nqty|INT|\n"},
        {"name only", [](TFrmCreateTable &f) { f.EdtTableName->setText("q"); }, "q", false, "1|a|10\n2|b|20\n", ""},
        {"name in other letter case only: renamed without a rebuild",
         [](TFrmCreateTable &f) { f.EdtTableName->setText("P"); }, "P", false, "1|a|10\n2|b|20\n", ""},
        {"a column's name in other letter case: renamed, its default kept",
         [](TFrmCreateTable &f) {
             Select(f, 1);
             TColumnDialogs c{[](TFormAddField &d) {
                 d.EdtFieldName->setText("NAME");
                 return Confirm(d);
             }};
             // Opens the edit dialog for the selected row; the dialog runner ends with this
             // lambda.
             f.bsSkinButton5Click();
         },
         "p", true, "1|a|10\n2|b|20\n", "id|INTEGER|\nNAME|TEXT|'n'\nqty|INT|\n"},
        {"rename a column in the dialog",
         [](TFrmCreateTable &f) {
             Select(f, 1);
             TColumnDialogs c{[](TFormAddField &d) {
                 // The key box of an existing column is disabled, and its default is shown as
                 // stored, quotes included.
                 EXPECT_FALSE(d.ChkPrimary->isEnabled());
                 EXPECT_EQ(d.EdtDefaultValue->text(), "'n'");
                 d.EdtFieldName->setText("title");
                 return Confirm(d);
             }};
             f.bsSkinButton5Click();
         },
         "p", true, "1|a|10\n2|b|20\n", ""},
        {"move a column down",
         [](TFrmCreateTable &f) {
             Select(f, 1);
             // name moves below qty, so rows read id, qty, name.
             f.bsSkinButton8Click();
         },
         "p", true, "1|10|a\n2|20|b\n", ""},
        {"delete a column and rename the table",
         [](TFrmCreateTable &f) {
             Select(f, 2);
             f.bsSkinButton6Click();
             f.EdtTableName->setText("r");
         },
         "r", true, "1|a\n2|b\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh database built from the same schema.
        TDesignerDb t(schema);
        TKvSqliteTable *table = t.Table("p");
        TFrmCreateTable f;
        f.LoadTable(table);
        // LoadTable puts the designer in modify mode, shown by the OK button's text.
        EXPECT_EQ(f.bsSkinButton1->text(), "修改");
        c.act(f);
        TModalScript script;
        // A rebuild shows one Modified box; a rename alone shows none.
        if (c.rebuilt)
            script.AcceptBox();
        f.bsSkinButton1Click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        // The same table object is kept and renamed in place.
        EXPECT_EQ(f.Table, table);
        EXPECT_EQ(table->TableName(), c.name);
        // The name is double-quoted for the shell so names such as P are read as written.
        const std::string q = std::string("\"") + c.name + "\"";
        EXPECT_EQ(t.Shell("select * from " + q + " order by 1;"), c.rows);
        EXPECT_EQ(t.Shell("select name from sqlite_master where type in ('index','trigger') order by 1;"),
                  "p_name\np_t\n");
        EXPECT_EQ(t.Shell("pragma integrity_check;"), "ok\n");
        // Only the designer's own CREATE writes names in brackets.
        EXPECT_EQ(
            t.Shell("select instr(sql, '[id]') > 0 from sqlite_master where name = '" + std::string(c.name) + "';"),
            c.rebuilt ? "1\n" : "0\n");
        if (!c.columns.empty()) {
            EXPECT_EQ(
                t.Shell("select name, type, dflt_value from pragma_table_xinfo(" + std::string("'") + c.name + "');"),
                c.columns);
        }
        ASSERT_EQ(script.Boxes.size(), c.rebuilt ? 1u : 0u);
        if (c.rebuilt) {
            EXPECT_EQ(script.Boxes[0].Text, KvDesignerMsg::Modified);
        }
    }
}

TEST(TableDesigner, ClausesItCannotExpressAreAskedAbout)
{
    // The CHECK on a cannot be carried into a table the designer writes.
    TDesignerDb t("create table c(a integer check (a > 0), b text); insert into c values(1,'x');");
    // The refused pass leaves the table as it was, so the second pass starts from the same data.
    for (const bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        TKvSqliteTable *table = t.Table("c");
        TFrmCreateTable f;
        f.LoadTable(table);
        // Whichever way the two moves go, b ends up in row 0 before the delete, leaving only a.
        Select(f, 1);
        f.bsSkinButton8Click(); // moved up: a rebuild
        Select(f, 0);
        f.bsSkinButton8Click();
        Select(f, 0);
        f.bsSkinButton6Click(); // b: the CHECK of a cannot come back
        TModalScript script;
        QString question;
        // Records the question text and answers with the button whose text matches the pass.
        script.On<QMessageBox>([&](QMessageBox *box) {
            question = box->text();
            for (QAbstractButton *b : box->buttons())
                if (b->text() == (goOn ? "是" : "否"))
                    b->click();
        });
        // Continuing leads to the Modified box as well.
        if (goOn)
            script.AcceptBox();
        f.bsSkinButton1Click();
        EXPECT_TRUE(question.contains("a integer check (a > 0)")) << question.toStdString();
        EXPECT_EQ(f.result() == QDialog::Accepted, goOn);
        EXPECT_EQ(t.Shell("select * from c;"), goOn ? "1\n" : "1|x\n");
    }
}

TEST(TableDesigner, AFailedRebuildKeepsTheTableAndTheDialogOpen)
{
    TDesignerDb t("create table p(a, b); insert into p values(1, 2); create index pa on p(a);");
    const std::string before = t.Shell(".dump");
    TFrmCreateTable f;
    f.LoadTable(t.Table("p"));
    // SQLite compares column names without case, so A duplicates a.
    auto twin = std::make_unique<TKvFieldInfo>();
    twin->PutFieldName("A");
    f.AppendRow(std::move(twin), false); // a second column a: the engine refuses the CREATE after the DROP
    const auto boxes = RefusedModify(f);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].Text.contains("duplicate column name")) << boxes[0].Text.toStdString();
    // The dump is unchanged: the dropped table, its row and the index pa are all back.
    EXPECT_EQ(t.Shell(".dump"), before);
}

TEST(TableDesigner, ADoubleClickBesideTheRowsSelectsNone)
{
    TDesignerDb t("create table p(a text, b int);");
    TFrmCreateTable f;
    f.LoadTable(t.Table("p"));
    // The window is shown so the list has a laid-out viewport for item rectangles and mouse
    // positions.
    f.show();
    int dialogs = 0;
    TColumnDialogs columns = Counted(dialogs);
    // Item views take mouse input on their viewport, so the synthetic double-click is sent there.
    auto doubleClick = [&](const QPoint &at) {
        QMouseEvent e(QEvent::MouseButtonDblClick, at, f.bsSkinListView1->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.bsSkinListView1->viewport(), &e);
    };
    Select(f, 1);
    doubleClick(f.bsSkinListView1->visualItemRect(f.bsSkinListView1->topLevelItem(1)).center());
    // A double-click on a row opens one dialog, which Counted cancels.
    EXPECT_EQ(dialogs, 1);
    TModalScript script;
    script.AcceptBox();
    // A point near the bottom left of the viewport, below the two rows: although row 1 was
    // selected, no dialog opens and the NoRow box is shown.
    doubleClick(QPoint(10, f.bsSkinListView1->viewport()->height() - 5));
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(script.Boxes[0].Text, KvDesignerMsg::NoRow);
}

TEST(TableDesigner, ALengthThatIsNoIntegerEndsTheEditCommand)
{
    // SQLite keeps these lengths as written, 1.5 and 1e1, neither an integer.
    TDesignerDb t("create table p(a varchar(1.5), b decimal(5, 1e1));");
    TFrmCreateTable f;
    f.LoadTable(t.Table("p"));
    int dialogs = 0;
    TColumnDialogs columns = Counted(dialogs);
    TModalScript script;
    script.AcceptBox().AcceptBox();
    for (int row : {0, 1}) {
        Select(f, row);
        // Pressed through the button itself, as the user would.
        f.bsSkinButton5->click();
    }
    // Both edits stop at the message box before any column dialog opens.
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(script.Boxes.size(), 2u);
    EXPECT_EQ(script.Boxes[0].Text, "'1.5' is not a valid integer value");
    // The value after the comma keeps its leading blank in the message.
    EXPECT_EQ(script.Boxes[1].Text, "' 1e1' is not a valid integer value");
}

TEST(TableDesigner, WhatStandsInTheWayIsToldAndNothingChanges)
{
    // Foreign keys are on, and child's rows reference p.id.
    TDesignerDb t(
        "pragma foreign_keys=on; create table p(id integer primary key, name text);"
        "create table child(pid references p(id)); insert into p values(1, 'a'); insert into child values(1);");
    const std::string before = t.Shell(".dump");
    TFrmCreateTable f;
    f.LoadTable(t.Table("p"));
    Select(f, 0);
    // Deleting the id column is what child's reference stands in the way of.
    f.bsSkinButton6Click();
    const auto boxes = RefusedModify(f);
    ASSERT_EQ(boxes.size(), 1u);
    // The refusal names the referencing table and the referenced column after a blank line.
    EXPECT_EQ(boxes[0].Text, QString(KvDesignerMsg::CannotModify) + "\n\n" + KvRebuildMsg::Table + "child" +
                                 KvRebuildMsg::Referenced + "id");
    EXPECT_EQ(t.Shell(".dump"), before);
}
