#pragma once
// A data set over one table or view: "select * from" its quoted name. A table's rows can be edited; a
// view's data set is read-only. Rows are written keyed by the primary key, or by the row id.
#include "dac/DbDataSet.h"

class TDbTable : public TDbDataSet {
public:
    explicit TDbTable(TDbConnection *connection = nullptr);

    std::string TableName;
    // The attached database the table lives in; empty for the main one.
    std::string SchemaName;

    // The statement the data set opens.
    std::string SelectSQL() const;
    // The rows the table holds now, as the engine counts them (connecting when needed).
    int64_t CountRows();
    // The table or view is in its database now (connecting when needed).
    bool Exists();
    // The columns that key a written row (primary key, else the row id); empty for a view.
    const std::vector<std::string> &KeyColumns() const { return FKeyColumns; }
    bool IsView() const { return FIsView; }

protected:
    void OpenCursor(TLiteConnection &provider) override;
    int HiddenFieldCount() const override { return FRowIdAlias.empty() ? 0 : 1; }
    void PrepareWriting(TLiteConnection &provider, TWriteInfo &info) override;
    bool IsReadOnlyResult() const override { return ReadOnly || FIsView; }
    std::string FinalSQL() const override { return SelectSQL(); }

private:
    void ReadTableInfo(TLiteConnection &provider);
    // Runs sql with the parameters :t (the table's name) and :s (its schema) into rs.
    void ReadSchema(TLiteRecordSet &rs, const char *sql) const;
    // The table's row of pragma_table_list (type, wr) into rs; false when there is none.
    bool FindInTableList(TLiteConnection &provider, TLiteRecordSet &rs) const;
    std::vector<std::string> FKeyColumns;
    std::string FRowIdAlias;
    bool FIsView = false;
};
