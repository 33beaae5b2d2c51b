// The grid model reads cells by record number: painting leaves the data set's cursor, its edit and a
// pending insert where edits and scripts left them.
#include "dac/DacTestHelpers.h"
#include "dac/DbQuery.h"
#include "dac/DbTable.h"
#include "ui/grid/KvDataSetModel.h"

#include <gtest/gtest.h>

namespace {

constexpr int kRows = 1000;

// A table of kRows rows (id, name 'n<id>', amount id * 0.5; row 7's name NULL), fetched 25 rows at a
// time into blocks packed every 64 rows, so that reads cross packed blocks and an edited row's buffer.
class DataSetModelTest : public DacFileTest {
protected:
    void SetUp() override
    {
        DacFileTest::SetUp();
        Exec("create table t(id integer primary key, name text, amount real)");
        Exec("with recursive c(i) as (select 1 union all select i + 1 from c where i < " + std::to_string(kRows) +
             ") insert into t select i, 'n' || i, i * 0.5 from c");
        Exec("update t set name = null where id = 7");
        Table.TableName = "t";
        Table.RecordSet().Rows().SetPackedRows(64);
        Table.Open();
    }
    // Every cell of every row the model spans, shown text and editor text, as a painting grid asks.
    void ReadEveryCell()
    {
        for (int r = 0; r < Model->rowCount(); ++r)
            for (int c = 0; c < Model->columnCount(); ++c)
                for (int role : {Qt::DisplayRole, Qt::EditRole})
                    Model->data(Model->index(r, c), role);
    }
    // The cell's text as the grid shows it; "<none>" where it shows nothing.
    static std::string Shown(const TKvDataSetModel &model, int row, int column, int role = Qt::DisplayRole)
    {
        const QVariant v = model.data(model.index(row, column), role);
        return v.isValid() ? v.toString().toStdString() : "<none>";
    }
    std::string Cell(int row, int column) { return Shown(*Model, row, column); }
    TDbTable Table{&Conn};
    std::unique_ptr<TKvDataSetModel> Model;
};

TEST_F(DataSetModelTest, ReadingCellsLeavesTheCursorAndTheEditAlone)
{
    Model = std::make_unique<TKvDataSetModel>(&Table);
    ASSERT_TRUE(Model->FetchTo(299, nullptr));
    // The rows count; those past the 300 read show empty.
    Model->SetTotalRows(kRows);
    ASSERT_EQ(Model->rowCount(), kRows);
    ASSERT_GT(Table.RecordSet().Rows().BlockCount(), 3);
    // A row of a packed block written before: its neighbourhood now lives in a row buffer.
    Table.SetRecNo(100);
    Table.Edit();
    Table.FieldByName("name").SetAsString("written");
    Table.Post();

    Table.SetRecNo(3);
    Table.Edit();
    Table.FieldByName("name").SetAsString("edited");
    const int fetched = Model->FetchedRows();
    ReadEveryCell();
    EXPECT_EQ(Table.RecNo(), 3);
    EXPECT_EQ(Table.State(), dsEdit);
    EXPECT_EQ(Table.FieldByName("name").AsString(), "edited");
    EXPECT_EQ(Model->FetchedRows(), fetched); // reading a cell fetches nothing

    const struct {
        int Row, Column;
        const char *Shown;
    } cases[] = {
        {0, 1, "n1"},       {2, 1, "edited"},         {2, 0, "3"},
        {6, 1, "<none>"},   {98, 1, "n99"},           {99, 1, "written"},
        {100, 1, "n101"},   {150, 2, "75.5"},         {299, 0, "300"},
        {300, 0, "<none>"}, {kRows - 1, 1, "<none>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Cell(c.Row, c.Column), c.Shown) << c.Row << ", " << c.Column;
    EXPECT_EQ(Shown(*Model, 6, 1, Qt::EditRole), "");

    // The edit buffer still holds what was read, so the row's write check lets it through.
    Table.Post();
    EXPECT_EQ(Table.RecNo(), 3);
    EXPECT_EQ(Shell("select name from t where id in (3, 100) order by id"), "edited\nwritten\n");
}

TEST_F(DataSetModelTest, ReadingCellsNeitherShowsNorWritesAPendingInsert)
{
    Model = std::make_unique<TKvDataSetModel>(&Table);
    Table.SetRecNo(2);
    Table.Insert();
    Table.FieldByName("name").SetAsString("new");
    ReadEveryCell();
    EXPECT_EQ(Table.State(), dsInsert);
    EXPECT_EQ(Table.FieldByName("name").AsString(), "new");
    EXPECT_EQ(Cell(1, 1), "n2");
    EXPECT_EQ(Shell("select count(*) from t"), std::to_string(kRows) + "\n");
    Table.Cancel();
    EXPECT_EQ(Shell("select count(*) from t"), std::to_string(kRows) + "\n");
}

// A forward-only reader holds one block: the rows it passed show empty, and each held row its own values.
TEST_F(DataSetModelTest, AForwardOnlyDataSetShowsTheRowsItHolds)
{
    TDbQuery q(&Conn);
    q.SetUniDirectional(true);
    q.SetFetchRows(10);
    q.SQL.SetText("select id from t");
    q.Open();
    for (int i = 0; i < 15; ++i)
        q.Next();
    ASSERT_EQ(q.RecNo(), 16);
    TKvDataSetModel model(&q);
    ASSERT_EQ(model.rowCount(), 20);
    EXPECT_EQ(Shown(model, 0, 0), "<none>");
    EXPECT_EQ(Shown(model, 12, 0), "13");
    EXPECT_EQ(Shown(model, 19, 0), "20");
    EXPECT_EQ(q.RecNo(), 16);
    EXPECT_EQ(q.Fields(0).AsInteger(), 16);
}

} // namespace
