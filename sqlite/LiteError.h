#pragma once
// Exceptions of the access layer: engine failures become `ESQLiteError` (see
// TLiteConnection::RaiseEngineError); plain failures are `Exception`s (base/Exception.h) with the texts below.
#include "base/Exception.h"

#include <string>

// An error of the data-access layer with the engine's result code and the component it ran for.
class EDAError : public EDatabaseError {
public:
    EDAError(int errorCode, std::string message) : EDatabaseError(std::move(message)), FErrorCode(errorCode) {}
    int ErrorCode() const { return FErrorCode; }
    void *Component() const { return FComponent; }
    void SetComponent(void *component) { FComponent = component; }
    virtual bool IsFatalError() const { return false; }
    virtual bool IsKeyViolation() const { return false; }

private:
    int FErrorCode;
    void *FComponent = nullptr;
};

class ESQLiteError : public EDAError {
public:
    static constexpr int ConstraintViolation = 19;
    ESQLiteError(int errorCode, std::string message) : EDAError(errorCode, std::move(message)) {}
    // An engine error never means a lost connection: nothing reconnects or re-runs because of it.
    bool IsFatalError() const override { return false; }
    bool IsKeyViolation() const override { return ErrorCode() == ConstraintViolation; }
};

// Texts of the access layer's plain exceptions.
// True for the engine's result codes of a lock held elsewhere (busy, locked), extended codes included.
inline bool IsEngineLockError(int code) { return (code & 0xFF) == 5 || (code & 0xFF) == 6; }

namespace LiteMsg {
inline constexpr const char *NotLinked = "SQLite function is not linked";
inline constexpr const char *CannotLoad = "Cannot load client DLL: ";
inline constexpr const char *WrongPassword = "密码错误";
inline constexpr const char *CouldNotPrepare = "Could not prepare SQL statement";
inline constexpr const char *NoStoredProcs = "SQLite does not support stored procedures";
inline constexpr const char *LibraryDiffers = "Connection ClientLibrary differs from already active connections";
inline constexpr const char *ParamCount = "Incorrect parameter count. Expected: %d; Actual: %d";
inline constexpr const char *NoSql = "No SQL statement provided";
inline constexpr const char *NoTransConnections = "There are no connections in the transaction";
inline constexpr const char *TransConnectionInactive = "One of the connections in the transaction is not active";
inline constexpr const char *UnsupportedIsolation = "Unsupported transaction isolation level";
inline constexpr const char *RestrictionMustBeSet = "%s restriction must be set";
inline constexpr const char *NoConnection = "Connection is not defined";
inline constexpr const char *InactiveTransaction = "Can't perform operation on inactive transaction";
inline constexpr const char *CannotConvert = CannotConvertText;
inline constexpr const char *NotSupported = "Operation is not supported by the database";
inline constexpr const char *NoDatabase = "未指定任何数据库";
inline constexpr const char *NotConnected = "未连接上任何数据库";
inline constexpr const char *ClosedUnderFetch = "The connection was closed while the data set was being read";
inline constexpr const char *KeyChangeNotChecked = "修改密码的语句只在执行时处理，分析语法时未作检查";
inline constexpr const char *KeyChangeWhileReading =
    "数据库上还有未读完的查询或未结束的语句，此时修改密码会损坏数据库，密码未作修改。请先关闭这些查询或将其读完，再修改密码。";
inline constexpr const char *KeyChangeBySql =
    "密码和加密方式只能在“数据库属性”中修改：这条语句没有执行，数据库和密码都未作改动。";
inline constexpr const char *KeyChangeBusy = "另一个程序或本程序的另一个连接正在使用数据库，密码未作修改。";
inline constexpr const char *KeyChangeReadOnly = "数据库文件是只读的，密码未作修改。";
inline constexpr const char *ReopenFailed = "数据库未能重新打开：";
inline constexpr const char *FileNoLongerThere =
    "数据库文件已被删除、改名或换成了另一个文件：没有重新打开它，也没有在原处新建文件。";
inline constexpr const char *CipherConfigNotShut = "无法在连接上停用加密设置函数，数据库没有打开。";
} // namespace LiteMsg
