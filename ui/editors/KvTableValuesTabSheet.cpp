#include "ui/editors/KvTableValuesTabSheet.h"

#include "model/KvSqliteTable.h"
#include "sqlite/LiteError.h"
#include "ui/grid/KvDBGrid.h"
#include "ui/grid/KvDataSetModel.h"
#include "ui/CommandGuard.h"
#include "ui/main/KvObjectTabs.h"
#include "ui/main/KvTreeNode.h"

#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Rows per block the grid reads as it scrolls: enough for a few screens, small enough to come at once.
constexpr int GridFetchRows = 500;
} // namespace

TKvTableValuesTabSheet::TKvTableValuesTabSheet(QWidget *parent)
    : QWidget(parent),
      IDbConnectionClient(
          [](IDbConnectionClient &s, TDbConnection &c) { static_cast<TKvTableValuesTabSheet &>(s).ConnectionClosing(c); },
          [](IDbConnectionClient &s, TDbConnection &c) {
              static_cast<TKvTableValuesTabSheet &>(s).ConnectionDestroying(c);
          }),
      Table(std::make_unique<TDbTable>())
{
    setObjectName("TKvTableValuesTabSheet");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ClosedNotice = new QLabel(QStringLiteral("该表所在的数据库已关闭或已注销，请关闭此页。"), this);
    ClosedNotice->setObjectName("ClosedNotice");
    ClosedNotice->setMargin(4);
    ClosedNotice->hide();
    layout->addWidget(ClosedNotice);
    Grid = new TKvDBGrid(this);
    Grid->setObjectName("Grid");
    Grid->SetShowSerialNo(true);
    Grid->SetUseSystemColorInfo(false);
    layout->addWidget(Grid);
    RowCountLabel = new QLabel(this);
    RowCountLabel->setObjectName("RowCountLabel");
    RowCountLabel->setMargin(2);
    layout->addWidget(RowCountLabel);
    Table->SetFetchRows(GridFetchRows);
}

TKvTableValuesTabSheet::~TKvTableValuesTabSheet()
{
    delete Grid;
    if (FWatched)
        FWatched->UnregisterClient(this);
}

void TKvTableValuesTabSheet::SetConnection(TDbConnection *connection)
{
    if (FWatched)
        FWatched->UnregisterClient(this);
    FWatched = connection;
    if (FWatched)
        FWatched->RegisterClient(this);
    Table->SetConnection(connection);
}

void TKvTableValuesTabSheet::OpenTable()
{
    Table->Open();
    Grid->SetDataSet(Table.get());
    RowCountLabel->clear();
    if (TKvDataSetModel *model = Grid->DataModel()) {
        for (auto signal : {&TKvDataSetModel::rowsInserted, &TKvDataSetModel::rowsRemoved})
            connect(model, signal, RowCountLabel, [this] { ShowRowCount(); });
        connect(model, &TKvDataSetModel::modelReset, RowCountLabel, [this] { ShowRowCount(); });
    }
    ShowRowCount();
    // Counting a large table takes a while: the first screen comes first.
    if (!Table->IsView())
        QTimer::singleShot(0, RowCountLabel, [this] { CountRows(); });
}

void TKvTableValuesTabSheet::CountRows()
{
    TKvDataSetModel *model = Grid->DataModel();
    if (!model || !Table->Active() || model->TotalRows() >= 0)
        return;
    int64_t rows = -1;
    RunCommand([&] { rows = Table->CountRows(); });
    if (rows >= 0 && Grid->DataModel() == model)
        model->SetTotalRows(rows);
    ShowRowCount();
}

void TKvTableValuesTabSheet::ShowRowCount()
{
    const TKvDataSetModel *model = Grid->DataModel();
    const int64_t rows = model ? model->TotalRows() : -1;
    RowCountLabel->setText(rows >= 0 ? QStringLiteral("共 %1 条记录").arg(rows) : QString());
}

void TKvTableValuesTabSheet::DatabaseGone()
{
    Grid->SetDataSet(nullptr);
    RowCountLabel->clear();
    ClosedNotice->show();
}

void TKvTableValuesTabSheet::ConnectionClosing(TDbConnection &) { DatabaseGone(); }

void TKvTableValuesTabSheet::ConnectionDestroying(TDbConnection &)
{
    FWatched = nullptr;
    DatabaseGone();
}

void OpenTableValuesTab(TKvTreeNode *node, QTabWidget *pageControl)
{
    const QString caption = node->text(0);
    TKvSqliteTable *table = node->Data<TKvSqliteTable>();
    if (auto *open = KvFindObjectTab<TKvTableValuesTabSheet>(pageControl, table ? table->Owner() : nullptr,
                                                               caption.toStdString())) {
        pageControl->setCurrentWidget(open);
        return;
    }
    auto *sheet = new TKvTableValuesTabSheet;
    pageControl->addTab(sheet, caption);
    if (table) {
        sheet->Database = table->Owner();
        sheet->SetConnection(table->Owner()->Connection());
        if (!table->Owner()->IsMainDb())
            sheet->Table->SchemaName = table->Owner()->DbName();
    } else if (node->HasData()) {
        // The node's table has been freed (dropped or refreshed away): nothing of it may be read.
        throw Exception("该表已不存在，请刷新数据库后重试！");
    }
    sheet->Table->TableName = caption.toStdString();
    sheet->OpenTable();
    pageControl->setCurrentWidget(sheet);
}
