#pragma once
// A data set over the result of one SQL text with parameters.
#include "dac/DbDataSet.h"
#include "dac/DbParams.h"
#include "dac/DbStrings.h"

class TDbQuery : public TDbDataSet {
public:
    explicit TDbQuery(TDbConnection *connection = nullptr);

    TDbStrings SQL;
    TDbParams Params;
    bool ParamCheck = true;

    TDbParam &ParamByName(const std::string &name) { return Params.ParamByName(name); }
    void Prepare();
    void Unprepare();
    bool Prepared() const;
    // Runs the statement: a statement with result columns opens the data set, any other runs once.
    void Execute();
    void ExecSQL() { Execute(); }
    int64_t RowsAffected() const;

protected:
    void OpenCursor(TLiteConnection &provider) override;
    std::string FinalSQL() const override { return SQL.Text(); }
    const TDbParams *FinalParams() const override { return &Params; }

private:
    void SqlChanged();
};
