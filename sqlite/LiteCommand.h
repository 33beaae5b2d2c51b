#pragma once
// One statement on a connection: prepare, scan and bind parameters, execute.
#include "sqlite/LiteCall.h"
#include "base/Variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TLiteConnection;

// Field and parameter data-type codes of the data-access layer.
enum TFieldDataType : int {
    fdtUnknown = 0,
    fdtString = 1,
    fdtInt8 = 2,
    fdtSmallint = 3,
    fdtInteger = 4,
    fdtFloat = 5,
    fdtDate = 6,
    fdtTime = 7,
    fdtDateTime = 8,
    fdtWord = 9,
    fdtBoolean = 10,
    fdtLargeint = 11,
    fdtCurrency = 12,
    fdtBlob = 13,
    fdtMemo = 14,
    fdtHeapString = 20,
    fdtFixedBytes = 21,
    fdtBytes = 22,
    fdtHeapBytes = 23,
    fdtUInt32 = 24,
    fdtWideString = 25,
    fdtHeapWideString = 26,
    fdtBcd = 27,
    fdtFmtBcd = 28,
    fdtGuid = 29,
    fdtWideMemo = 30,
    fdtTimeStamp = 31,
};

struct TLiteParamDesc {
    std::string Name;
    int DataType = fdtUnknown;
    TVariant Value;
};

// Cursor states of a statement.
enum : int { csInactive = 0, csPrepared = 3, csExecuted = 7, csFetching = 8, csFetched = 10 };

inline constexpr int prRowsAffected = 13;

class TLiteCommand {
public:
    TLiteCommand();
    ~TLiteCommand();
    TLiteCommand(const TLiteCommand &) = delete;
    TLiteCommand &operator=(const TLiteCommand &) = delete;

    // The component the command runs for; becomes the Component of its engine errors.
    void *Component = nullptr;
    // Called after each execution with true, or with false when it failed.
    std::function<void(bool)> AfterExecute;
    bool EnableBCD = false;
    bool EnableFMTBCD = false;
    // Set by a result set while it opens, so that its first execution fires no AfterExecute.
    bool InsideOpen = false;

    const std::string &SQL() const { return FSQL; }
    // Sets the text; with parameter scanning on, the parameter list is filled from it.
    void SetSQL(const std::string &sql);
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool value);
    std::vector<TLiteParamDesc> &Params() { return FParams; }
    TLiteParamDesc *FindParam(const std::string &name);

    TLiteConnection *Connection() const { return FConnection; }
    void SetConnection(TLiteConnection *connection);

    void Prepare();
    void Unprepare();
    bool IsPrepared() const { return FStmt != nullptr; }
    void Execute();
    [[noreturn]] void ExecProc();

    int CursorState() const { return FCursorState; }
    void SetCursorState(int state) { FCursorState = state; }
    int LastStepResult() const { return FLastStepResult; }
    int64_t RowsAffected() const { return FRowsAffected; }
    sqlite3_stmt *Statement() const { return FStmt; }

    TVariant GetProperty(int prop) const;

    // Reads "PRAGMA encoding;" on this command: 0 UTF-8, 1 UTF-16, 2 UTF-16le, 3 UTF-16be.
    uint8_t ReadEncodeType();

    // Fills list with the named parameters of text, in order of first appearance, names compared
    // without regard to case. The text to run is the text itself.
    static void ParseParams(const std::string &text, std::vector<TLiteParamDesc> &list);

    void BindParams();
    void BindBlobParam(int index, const TVariant &value);
    void BindTextParam(int index, const TVariant &value);
    void CheckResult(int code);

private:
    void ExecuteStep(const std::function<void()> &beforeUnprepare);
    sqlite3 *Handle() const;

    std::string FSQL;
    bool FParamCheck = true;
    std::vector<TLiteParamDesc> FParams;
    TLiteConnection *FConnection = nullptr;
    sqlite3_stmt *FStmt = nullptr;
    int FCursorState = csInactive;
    int FLastStepResult = 0;
    int64_t FRowsAffected = 0;
};
