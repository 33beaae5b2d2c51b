#pragma once
// The base of every data set (query, table, metadata): a cursor over the rows of a result, fetched from
// the access layer's record set in blocks of FetchRows, with fields and row editing.
#include "dac/DbConnection.h"
#include "dac/DbField.h"
#include "sqlite/LiteRecordSet.h"

#include <atomic>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// A row write found the row changed (or gone) since the data set read it: nothing was written, and the
// data set now shows the row as the file holds it.
class EDbRowChanged : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

class TDbParams;

class TDbDataSet : public IDbConnectionClient {
public:
    struct TOptions {
        bool LongStrings = true;
        bool FlatBuffers = false;
        bool EnableBCD = false;
        bool EnableFMTBCD = false;
        // Marks the table's INTEGER PRIMARY KEY field as auto-increment after each open.
        bool ExtendedFieldsInfo = true;
        bool DefaultValues = false;
        // RecordCount asks the engine for the whole result's count instead of counting fetched rows.
        bool QueryRecCount = false;
    };

    explicit TDbDataSet(TDbConnection *connection = nullptr);
    virtual ~TDbDataSet();
    TDbDataSet(const TDbDataSet &) = delete;
    TDbDataSet &operator=(const TDbDataSet &) = delete;

    TDbConnection *Connection() const { return FConnection; }
    // Switching the connection closes the data set.
    void SetConnection(TDbConnection *connection);

    // Opening on a disconnected connection connects it.
    void Open();
    void Close();
    // False as soon as the connection closed under the data set (maybe from another thread); the
    // data set then raises "closed" on every read until it is closed or opened again.
    bool Active() const { return FState != dsInactive && !FDetached.load(); }
    void SetActive(bool value) { value ? Open() : Close(); }
    TDataSetState State() const { return FDetached.load() ? dsInactive : FState; }

    int FieldCount() const { return FDetached.load() ? 0 : static_cast<int>(FFields.size()); }
    TField &Fields(int i);
    // Raises "Field 'X' not found".
    TField &FieldByName(const std::string &name);
    TField *FindField(const std::string &name);

    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    void Next();
    void Prior();
    void First();
    void Last();
    void MoveBy(int distance);
    // Records fetched so far (a partly fetched result counts only what it has read); with the
    // QueryRecCount option, the count of the whole result, run as a query of its own.
    int RecordCount() const;
    int FetchedCount() const;
    // 1-based number of the current record; 0 when there is none.
    int RecNo() const;
    void SetRecNo(int recNo);
    // Record recNo's cell (1-based, as RecNo counts) without moving the cursor: the edit buffer's for the
    // record being edited, else the one fetched; NULL for a record not held (not fetched yet, or passed
    // by a forward-only reader). A pending insert is no record until it is posted.
    TLiteCell RecordCell(int recNo, int field) const;
    bool IsEmpty() const { return FetchedCount() == 0 && FState != dsInsert; }

    int FetchRows() const { return FFetchRows; }
    // Raises "FetchRows must be 1..10000".
    void SetFetchRows(int value);
    bool UniDirectional() const { return FUniDirectional; }
    // Setting it clears FetchAll.
    void SetUniDirectional(bool value);
    bool FetchAll() const { return FFetchAll; }
    // Forced off while UniDirectional is set.
    void SetFetchAll(bool value);
    TOptions Options;
    bool ReadOnly = false;

    // Row editing. Post writes the row to the database (INSERT, UPDATE) before the data set keeps it.
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    bool CanModify() const;

    // The field that takes the last inserted row id after an insert; none when the result has no key.
    TField *IdentityField() const { return FIdentityField; }
    // The table that edits write to ("main.t"), empty when there is none.
    const std::string &UpdatingTable() const { return FUpdatingTable; }

    // The access layer's record set behind the data set.
    TLiteRecordSet &RecordSet() { return *FRecordSet; }
    const TLiteRecordSet &RecordSet() const { return *FRecordSet; }

    void ConnectionClosing(TDbConnection &connection);
    void ConnectionDestroying(TDbConnection &connection);
    // Ends the engine statement of a result not read to its end, before a command the engine refuses while
    // one is open (a VACUUM, a DROP, a key change): the rows read stay, and no more are read until the data
    // set is opened again.
    void FinishStatement();
    // A data set that had read every row when its connection closed takes the connection again once it is
    // connected (a restore closes it for a while); true when it did. Its rows are what it read.
    bool Reattach();

    // Used by TField: the current record's cell, and the edit buffer's.
    // Inline for the common case (a fetched row being browsed): every field read comes here.
    TLiteCell CurrentCell(int field) const
    {
        if (FState == dsBrowse && FCurBlock >= 0 && !FDetached.load(std::memory_order_relaxed))
            return FRecordSet->Rows().Block(FCurBlock).Get(FCurRow, field);
        return CurrentCellChecked(field);
    }
    // The current record's storage class alone, without reading the value.
    TLiteCellKind CurrentKind(int field) const
    {
        if (FState == dsBrowse && FCurBlock >= 0 && !FDetached.load(std::memory_order_relaxed))
            return FRecordSet->Rows().Block(FCurBlock).Kind(FCurRow, field);
        return CurrentCellChecked(field).Kind;
    }
    void SetEditCell(int field, TLiteCellValue value);

protected:
    // Runs the data set's own open: fills the record set (a statement, or a metadata answer).
    virtual void OpenCursor(TLiteConnection &provider) = 0;
    // Fields the data set keeps for itself at the end of the result (TDbTable's row id); not in Fields.
    virtual int HiddenFieldCount() const { return 0; }
    // Where edits go: the table, the table column of each result column ("" for none) and the columns
    // that key a row. The base takes the result's first source table and its primary key.
    struct TWriteInfo {
        bool Ready = false;
        std::string Schema;
        std::string Table;
        std::vector<std::string> Columns;
        std::vector<int> Keys;
        int RowIdColumn = -1; // the result column that takes the last inserted row id
    };
    virtual void PrepareWriting(TLiteConnection &provider, TWriteInfo &info);
    virtual bool IsReadOnlyResult() const { return ReadOnly; }
    // The statement the data set opens and its parameters, for the record-count query; empty for none.
    virtual std::string FinalSQL() const { return {}; }
    virtual const TDbParams *FinalParams() const { return nullptr; }
    // Primary-key columns of schema.table in key order (none for a view or a table without one).
    static std::vector<std::string> PrimaryKeyOf(TLiteConnection &provider, const std::string &schema,
                                                 const std::string &table);
    TLiteConnection &OpenProvider();
    // rowid, _rowid_ or oid.
    static bool IsRowIdName(const std::string &name);
    void CheckActive() const;
    // Raises "List index out of bounds" for a field index the data set does not have.
    void CheckFieldIndex(int i) const;
    TLiteCell CurrentCellChecked(int field) const;
    void CheckBrowseMode();

private:
    friend class TField;
    const TWriteInfo &WriteInfo();
    void WriteRow(bool inserting);
    // " WHERE key IS :p.." for the key of row; its values join params.
    static std::string KeyWhere(const TWriteInfo &w, const std::vector<TLiteCellValue> &row,
                                std::vector<TLiteParamDesc> &params);
    // Reads the written table's columns of the row that row's key finds, into those cells of into;
    // the number of rows found (2 for more than one), into changed only for exactly one.
    int ReadRow(const std::vector<TLiteCellValue> &keyRow, std::vector<TLiteCellValue> &into);
    // An UPDATE or DELETE found the row changed since it was read: drops the edit, shows the row as
    // the file holds it now (or drops it when it is gone) and raises EDbRowChanged.
    [[noreturn]] void RowChangedMeanwhile();
    void BindFields();
    void ExtendedFieldsInfoPass();
    bool EnsureRecord(int index);
    void SetCursor(int index);
    void FetchAllRows();
    void CheckBidirectional() const;
    void CheckEditing(const TField &field) const;

    TDbConnection *FConnection = nullptr;
    std::unique_ptr<TLiteRecordSet> FRecordSet;
    std::vector<std::unique_ptr<TField>> FFields;
    TDataSetState FState = dsInactive;
    // Set by ConnectionClosing, which may run on another thread than the data set's reader: it takes
    // the engine statement away but frees nothing the reader may hold (fields, rows, edit buffer).
    std::atomic<bool> FDetached{false};
    // Why the last Close lost an edit in progress, for the Post that comes after it; nullptr when none.
    const char *FDroppedEdit = nullptr;
    int FFetchRows = 25;
    bool FUniDirectional = false;
    bool FFetchAll = false;
    int FCurrent = -1; // index of the current record among those fetched
    int FUniBase = 0; // records a forward-only reader has already passed
    bool FEof = true;
    bool FBof = true;
    TField *FIdentityField = nullptr;
    std::string FUpdatingTable;
    // The record being edited or inserted, and the one it started from.
    std::vector<TLiteCellValue> FEditRow;
    std::vector<TLiteCellValue> FOldRow;
    std::vector<bool> FModified;
    int FInsertAt = -1;
    TWriteInfo FWrite;
    // Row ids of rows written while the statement was still open: it may deliver them again, and the
    // data set already holds them. FWrittenIdColumn is the result column holding the row id.
    std::unordered_set<int64_t> FWrittenIds;
    int FWrittenIdColumn = -1;
    void NoteWrittenRow(bool inserting);
    // The current record becomes both the old row and the edit buffer, nothing yet modified.
    void CopyCurrentToEditBuffer();
    bool IsWrittenRow(const TLiteRowBlock &block, int row);
    // The current record's place in the row store, kept so that reading a field costs no search.
    int FCurBlock = -1;
    int FCurRow = -1;
};
