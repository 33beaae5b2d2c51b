#pragma once
// The program's settings, registered databases, column data types and script search folders, kept in
// Config.cfg in the program folder. Read once when created, written once when destroyed.
#include "model/KvDataTypeList.h"
#include "model/KvXml.h"

#include <map>
#include <string>
#include <vector>

// One registered database as Config.cfg keeps it. There is deliberately no password here.
struct TKvRegisteredDb {
    std::string DbFile;
    std::string DbName;
    bool HasPwd = false;
};

// What the configuration needs of the connection pool: the databases to keep, and where to send a
// new engine library path. The data module adapts the pool to this.
class IKvConfigPool {
public:
    virtual ~IKvConfigPool() = default;
    // The registered databases in the pool's order; the in-memory database is not among them.
    virtual std::vector<TKvRegisteredDb> RegisteredDbs() const = 0;
    virtual void SetClientLibrary(const std::string &path) = 0;
};

// The values the settings dialog shows and gives back.
struct TKvSettings {
    bool ShowTableValuesLimit = true;
    bool ShowMemoryDb = false;
    bool SaveAllRegDbInfo = true;
    bool ShowSysTable = true;
    bool ShowSkinHint = true;
    std::string DllPath;
    std::string SearchDirs;
    // Config.cfg can hold both paths (no control characters, valid UTF-8).
    bool Storable() const;
};

class TKvConfig {
public:
    // Reads fileName, or starts a new document with defaults when there is none. A file that cannot
    // be read or parsed, is no regular file or holds more than MaxFileSize bytes is kept as
    // <fileName>.bad, the defaults are used and the user is told.
    TKvConfig(std::string fileName, IKvConfigPool *pool);
    // Saves the file (SaveConfig); a failure, a file larger than MaxFileSize included, is reported through
    // the hooks and keeps the previous file.
    ~TKvConfig();
    TKvConfig(const TKvConfig &) = delete;
    TKvConfig &operator=(const TKvConfig &) = delete;

    const std::string &FileName() const { return FFileName; }
    // The declared encoding of the file ("gbk" for a new one; empty means UTF-8).
    const std::string &Encoding() const { return FEncoding; }
    const std::string &DllPath() const { return FDllPath; }
    bool ShowTableValuesLimit() const { return FShowTableValuesLimit; }
    bool ShowMemoryDb() const { return FShowMemoryDb; }
    bool SaveAllRegDbInfo() const { return FSaveAllRegDbInfo; }
    bool ShowSysTable() const { return FShowSysTable; }
    bool ShowSkinHint() const { return FShowSkinHint; }
    // Folders separated by ";".
    const std::string &SearchDirs() const { return FSearchDirs; }
    TKvDataTypeList &DataTypes() { return FDataTypes; }

    // The databases of the RegisterDb element, in document order. A name given twice is registered
    // under "name(2)", "name(3)" ...; the user is told once.
    std::vector<TKvRegisteredDb> RegisteredDbs() const;
    // Replaces RegisterDb by a new empty element, the root's last child.
    void ClearRegisteredDbs();

    // Each changes the member and the document only when the value differs.
    void SetShowTableValuesLimit(bool value);
    void SetShowMemoryDb(bool value);
    void SetSaveAllRegDbInfo(bool value);
    void SetShowSysTable(bool value);
    // Tells the main window (SkinHintChanged) after a change.
    void SetShowSkinHint(bool value);
    // Compared with exact case; hands the path to the pool. Written to the file only by the save.
    void SetDllPath(const std::string &value);
    // The data module's start-up: an empty DllPath becomes the default, with no other effect.
    void UseDefaultDllPathIfEmpty();

    // Shows the settings dialog through the hooks. The interface fills it from Settings() and, when
    // the user confirms, hands the dialog's values to ApplySettings; true when confirmed.
    bool ShowSettingsDialog();
    TKvSettings Settings() const;
    // What a confirmed settings dialog does, in the dialog's order; tells the main window
    // (SearchDirsChanged) when the search folders changed other than in letter case. A path the file
    // cannot hold (control characters, invalid UTF-8) is refused before anything changes.
    void ApplySettings(const TKvSettings &values);

    // The most Config.cfg may hold: a larger file is not read at start, and a save that would write one
    // keeps the previous file and tells the user.
    static constexpr size_t MaxFileSize = 16 << 20;

    // The defaults that depend on the program folder.
    static std::string DefaultDllPath();
    static std::string DefaultSearchDirs();

private:
    void CreateNew();
    void ReadExisting();
    void KeepUnreadableFile(const std::string &reason);
    void LoadDataTypes();
    void SaveDataTypes();
    // Writes the file atomically; false (already reported) when it could not be written.
    bool SaveConfig();
    void WriteBool(const char *name, bool value);
    // Sets a Boolean setting and its attribute; false when the value was already set.
    bool ChangeBool(bool &member, const char *name, bool value);
    xmlNode *Root() const;

    std::string FFileName;
    TXmlDocPtr FXml;
    std::string FEncoding;
    std::string FDllPath;
    bool FShowTableValuesLimit = true;
    bool FShowMemoryDb = false;
    bool FSaveAllRegDbInfo = true;
    bool FShowSysTable = true;
    IKvConfigPool *FPool = nullptr;
    xmlNode *FSearchDirsNode = nullptr;
    bool FShowSkinHint = true;
    TKvDataTypeList FDataTypes;
    std::string FSearchDirs;
    xmlNode *FRegisterDbNode = nullptr;
    xmlNode *FDataTypesNode = nullptr;
    // An unreadable file that could not be moved aside must not be overwritten.
    bool FMustNotReplace = false;
    // The DbFile texts the file holds relative to the program folder, by the path they are read as: they
    // are written back relative, so that the folder can move together with its databases.
    std::map<std::string, std::string> FRelativeDbFiles;
    // Duplicate database names in the file are told once.
    mutable bool FToldDuplicates = false;
};

namespace KvConfigMsg {
inline constexpr const char *UnsafeSetting =
    "SQLite动态库路径或脚本搜索目录含有控制字符或无效的 UTF-8 字节，配置文件无法保存，请更换。";
inline constexpr const char *UnsafeRegistration =
    "数据库名称或文件路径含有控制字符或无效的 UTF-8 字节，配置文件无法保存，请更换。";
} // namespace KvConfigMsg
