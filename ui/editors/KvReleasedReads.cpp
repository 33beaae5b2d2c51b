#include "ui/editors/KvReleasedReads.h"

#include "dac/DbDataSet.h"
#include "model/KvSqliteDataBase.h"
#include "ui/editors/FrameSqlEditor.h"
#include "ui/editors/KvTableValuesTabSheet.h"
#include "ui/grid/KvDBGrid.h"
#include "ui/grid/KvDataSetModel.h"

#include <QScrollBar>
#include <QTabWidget>
#include <climits>

TKvReleasedReads::TKvReleasedReads(QTabWidget *pages, TKvSqliteDataBase *db, bool disconnects, QWidget *except)
    : FPages(pages), FDb(db), FDisconnects(disconnects)
{
    if (!pages || !db || !db->Active()) {
        FReleased = true;
        return;
    }
    // The grids first: their read may be stopped, and then nothing else has changed.
    if (!ReadResultGridsToEnd(except))
        return;
    KvHoldDataTabs(pages, db, disconnects);
    FReleased = true;
}

TKvReleasedReads::~TKvReleasedReads()
{
    TKvSqliteDataBase *db = FDb.Get();
    if (!FReleased || !FPages || !db)
        return;
    KvReadHeldDataTabs(FPages, db);
    if (!FDisconnects || !db->Active())
        return;
    // A result read to its end lost nothing with the connection: it shows its rows again.
    for (const QPointer<TKvDBGrid> &grid : FGrids) {
        TKvDataSetModel *model = grid ? grid->DataModel() : nullptr;
        if (!model || !model->DataSet()->Reattach())
            continue;
        const int top = grid->verticalScrollBar()->value(), left = grid->horizontalScrollBar()->value();
        model->Reset();
        grid->verticalScrollBar()->setValue(top);
        grid->horizontalScrollBar()->setValue(left);
    }
}

bool TKvReleasedReads::ReadResultGridsToEnd(QWidget *except)
{
    const TDbConnection *connection = FDb.Get()->Connection();
    for (int i = 0; i < FPages->count(); ++i) {
        auto *editor = qobject_cast<TFrameSqlEditor *>(FPages->widget(i));
        if (!editor || editor == except)
            continue;
        for (TKvDBGrid *grid : editor->findChildren<TKvDBGrid *>()) {
            TKvDataSetModel *model = grid->DataModel();
            TDbDataSet *data = model ? model->DataSet() : nullptr;
            if (!data || data->Connection() != connection || !data->Active())
                continue;
            // A result is never run again: the rows it shows are the ones it read.
            if (!data->RecordSet().Fetched() && !model->FetchTo(INT_MAX - 1, FPages->window()))
                return false;
            FGrids.emplace_back(grid);
        }
    }
    return true;
}
