#pragma once
// The result set of a statement: opens it, describes its columns with field data types, and fetches
// its rows in blocks of FetchRows into a row store. The engine statement is released as soon as the
// last row has been read.
#include "sqlite/LiteCommand.h"
#include "sqlite/LiteRowStore.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TLiteConnection;

// Numbered record-set options.
enum : int {
    prUniDirectional = 20,
    prFetchRows = 21,
    prFetchAll = 22,
    prLongStrings = 25,
    prFlatBuffers = 27,
    prExtendedFieldsInfo = 51,
    prSqlLiteralMode = 1003,
};

// Result kinds.
enum : uint8_t { rkNone = 0, rkNoResult = 1, rkCursor = 2 };

struct TLiteFieldDesc {
    int FieldNo = 0;
    int ActualFieldNo = 0;
    std::string Name; // the engine's column name (alias if given)
    std::string ActualName; // origin column; empty for expressions
    std::string TableName; // "main.t", "db2.t"; empty for expressions
    int TableIndex = -1; // into Tables()
    int DataType = fdtUnknown;
    int Length = 0;
    int Scale = 0;
    int Size = 0;
    // True for columns a record set was given rather than described (metadata answers).
    bool Fixed = false;
};

class TLiteRecordSet {
public:
    TLiteRecordSet();
    ~TLiteRecordSet();
    TLiteRecordSet(const TLiteRecordSet &) = delete;
    TLiteRecordSet &operator=(const TLiteRecordSet &) = delete;

    TLiteCommand &Command() { return FCommand; }
    const TLiteCommand &Command() const { return FCommand; }
    void SetConnection(TLiteConnection *connection);
    TLiteConnection *Connection() const { return FCommand.Connection(); }
    uint8_t ResultKind() const { return FResultKind; }

    bool UniDirectional = false;
    int FetchRows = 25;
    bool FetchAll = false;
    bool LongStrings = true;
    bool FlatBuffers = true;
    bool ExtendedFieldsInfo = true;
    bool SqlLiteralMode = false;
    bool SetProperty(int prop, const TVariant &value);
    TVariant GetProperty(int prop) const;

    // Explicit preparation keeps the statement until Unprepare.
    void Prepare();
    void Unprepare();
    bool Prepared() const { return FExplicitPrepared; }

    // Executes the statement and, for a cursor, describes the fields and fetches the first block
    // (every row with FetchAll).
    void Open();
    // Takes a ready answer (fields and rows) instead of running a statement.
    void OpenWith(std::vector<TLiteFieldDesc> fields, TLiteRowStore rows);
    void Close();
    bool Active() const { return FActive; }
    // Re-executes with the current parameters and refills, keeping the fields.
    void Reopen();

    // Reads the next block; true when a block was read. False once every row has been read. Raises when
    // the connection closed under the record set (ReleaseStatement).
    bool FetchMore();
    // The connection is closing, maybe under a reader on another thread (the caller holds the
    // connection's lock): the engine statement goes, the rows read so far stay where the reader may be
    // looking at them, and the next fetch raises. Close ends this state.
    void ReleaseStatement();
    bool StatementLost() const { return FStatementLost; }
    // Ends a cursor that has rows left to read before a command the engine refuses while a statement of
    // the connection is open: the rows read so far stay and count as the whole result, and nothing more
    // is fetched. Close or Open ends this state.
    void FinishStatement();
    // Fetches every remaining row.
    void MoveToEnd();
    // Every row has been read (or there is no cursor).
    bool Fetched() const;
    // Asked before each block; answering false cancels the fetch.
    std::function<bool()> BeforeFetch;
    // Asked for each row as it is read (row: its index in block, the row buffer that also holds rows of
    // earlier blocks); answering true leaves the row out (a row the data set already holds because it
    // wrote it while this statement was still open).
    std::function<bool(const TLiteRowBlock &block, int row)> SkipRow;

    const std::vector<TLiteFieldDesc> &Fields() const { return FFields; }
    const std::vector<std::string> &Tables() const { return FTables; }
    TLiteRowStore &Rows() { return FRows; }
    const TLiteRowStore &Rows() const { return FRows; }
    // With UniDirectional: rows passed in blocks that were overwritten.
    int64_t RowsDiscarded() const { return FRowsDiscarded; }

    // One column description from the declared type and options (the statement's column i).
    void DescribeFields();

private:
    void PrepareCursor();
    void UnprepareCursor();
    void ExecuteForCursor();
    void DescribeField(int column, TLiteFieldDesc &desc);
    bool FetchBlock();
    void ReadRowValues(TLiteRowBlock &block, int row);
    void ReadRowValuesByColumn(TLiteRowBlock &block, int row);
    void ReadRowAsSqlLiterals(TLiteRowBlock &block, int row);
    void ReleaseWhenFetched();

    TLiteCommand FCommand;
    uint8_t FResultKind = rkNone;
    bool FExplicitPrepared = false;
    bool FActive = false;
    std::vector<TLiteFieldDesc> FFields;
    std::vector<std::string> FTables;
    TLiteRowStore FRows;
    int64_t FRowsDiscarded = 0;
    bool FStatementLost = false;
};

// The field data type, length and scale for a declared column type, by the options of a record set.
struct TLiteTypeRule {
    bool LongStrings = true;
    bool FlatBuffers = false;
    bool UseUnicode = true;
    bool EnableBCD = false;
    bool EnableFMTBCD = false;
};
void DescribeDeclaredType(const std::string &declType, const TLiteTypeRule &rule, int &dataType, int &length,
                          int &scale);
// Applies the size classes (heap strings, memos, wide forms) to a described type.
void ApplySizeClass(const TLiteTypeRule &rule, int &dataType, int &length);
// Bytes a value of the type takes in the record layout the field sizes report.
int FieldSizeOf(int dataType, int length);

// Reads a date-time text with fixed settings ("yyyy-MM-dd", "hh:mm:ss"); false when it is not one.
bool TryParseDateTimeText(std::string_view text, TDateTime &result);
// The value as an SQL literal: 12, 1.5, 'O''Brien', X'01AB', NULL.
std::string SqlLiteralOf(const TLiteCell &cell);
