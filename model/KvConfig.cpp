/*
 * Loads and saves the program's configuration as an XML document kept in FXml, with each setting
 * held both in a member and in the document. The constructor removes leftover temporary files,
 * reads the file up to MaxFileSize, parses it, and pulls out the settings, the RegisterDb and
 * DataTypeNodes elements and the data types. A file that fails to load is renamed aside; if the
 * rename fails, FMustNotReplace stops every save of this run. The Boolean setters change the
 * member and its root attribute together, while DllPath, the search folders, the data types and
 * the registered databases reach the document only in SaveConfig, which the destructor calls. A
 * save serializes the document, enforces the size limit, requires a reparse to produce the same
 * bytes, then replaces the file atomically, with an in-place write as a narrow fallback.
 */
#include "model/KvConfig.h"

#include "model/AtomicFile.h"
#include "model/KvHooks.h"
#include "base/ProgramFolder.h"
#include "base/Exception.h"
#include "base/TextUtil.h"

#include <cerrno>
#include <filesystem>
#include <set>
#include <unistd.h>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// The two texts ReadBool reads back: their first letters, T and F, are what it checks.
const char *BoolText(bool value) { return value ? "True" : "False"; }

// Only the first character counts: T or Y is true, F or N false; anything else keeps the default.
bool ReadBool(xmlNode *element, const char *name, bool defaultValue)
{
    std::string text;
    if (!GetAttribute(element, name, text) || text.empty())
        return defaultValue;
    switch (UpperAscii(text[0])) {
    case 'T':
    case 'Y':
        return true;
    case 'F':
    case 'N':
        return false;
    default:
        return defaultValue;
    }
}

// Gives 0 for a missing attribute and for any text that is not wholly one decimal number after
// trimming: "12" gives 12 and "+7" gives 7, while "12px", "" and "+" give 0. A value outside the
// int32_t range also gives 0, because from_chars then reports an error. One leading plus sign is
// skipped by hand because from_chars does not accept it.
int32_t ReadInt(xmlNode *element, const char *name)
{
    std::string text;
    if (!GetAttribute(element, name, text))
        return 0;
    text = TrimText(text);
    int32_t value = 0;
    const char *first = text.data();
    if (!text.empty() && text[0] == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && first != end ? value : 0;
}

// Returns the first child element with this name, or appends a new empty one as the root's last
// child. This keeps the node members from being null after CreateNew or ReadExisting.
xmlNode *ChildOrNew(xmlNode *root, const char *name)
{
    if (xmlNode *found = FindChildElement(root, name))
        return found;
    return xmlNewChild(root, nullptr, reinterpret_cast<const xmlChar *>(name), nullptr);
}

bool FileExists(const std::string &path)
{
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link still counts as taken and is never
    // chosen as a .bad name.
    return ::lstat(path.c_str(), &st) == 0;
}

// The file a symbolic link leads to, so that a save replaces the target and keeps the link.
std::string WrittenPath(const std::string &path)
{
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec))
        return path;
    // weakly_canonical resolves the whole chain of links. On any error the link's own path is
    // returned, and the atomic write then replaces the link itself.
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : target.string();
}

// The first of name.bad, name.bad.1, name.bad.2 ... that is not taken: an earlier one is never replaced.
std::string FreeBadName(const std::string &fileName)
{
    const std::string base = fileName + ".bad";
    if (!FileExists(base))
        return base;
    // There is no upper bound: the loop ends at the first free number, so name.bad.1 is tried only
    // when name.bad exists.
    for (int i = 1;; ++i)
        if (const std::string name = base + "." + std::to_string(i); !FileExists(name))
            return name;
}

} // namespace

std::string TKvConfig::DefaultDllPath() { return ProgramFolder() + "libsqlite3.so"; }

std::string TKvConfig::DefaultSearchDirs()
{
    return ProgramFolder() + "ScriptInfos;" + ProgramFolder() + "ScriptInfos/窗口实例;";
}

TKvConfig::TKvConfig(std::string fileName, IKvConfigPool *pool) : FFileName(std::move(fileName)), FPool(pool)
{
    // The defaults are set before reading, so ReadExisting overrides only what the file holds.
    // LoadDataTypes comes last because it needs FDataTypesNode, which CreateNew or ReadExisting
    // sets.
    FDllPath = DefaultDllPath();
    FSearchDirs = DefaultSearchDirs();
    // Temporary files of a run that ended before its rename.
    RemoveLeftoverTempFiles(WrittenPath(FFileName));

    bool loaded = false;
    if (FileExists(FFileName)) {
        std::string bytes, error;
        // A FIFO, a device or a huge file is no configuration: it would hold up or exhaust the start.
        if (!ReadRegularFile(FFileName, MaxFileSize, bytes, error))
            KeepUnreadableFile(error);
        else if (TXmlDocPtr doc = ParseXmlBytes(bytes, error)) {
            FXml = std::move(doc);
            // With no encoding declaration FEncoding stays empty, and the type-name encoding below
            // then falls back to UTF-8.
            FEncoding = FXml->encoding ? reinterpret_cast<const char *>(FXml->encoding) : "";
            ReadExisting();
            loaded = true;
        } else
            KeepUnreadableFile(error);
    }
    if (!loaded)
        CreateNew();

    // Only one trailing ';' is removed: the default "…ScriptInfos;…窗口实例;" ends without its final
    // semicolon.
    FSearchDirs = TrimText(FSearchDirs);
    if (!FSearchDirs.empty() && FSearchDirs.back() == ';')
        FSearchDirs.pop_back();

    FDataTypes.SetNameEncoding(FEncoding.empty() ? "UTF-8" : FEncoding);
    LoadDataTypes();
}

TKvConfig::~TKvConfig() { SaveConfig(); }

xmlNode *TKvConfig::Root() const { return xmlDocGetRootElement(FXml.get()); }

void TKvConfig::KeepUnreadableFile(const std::string &reason)
{
    const std::string bad = FreeBadName(FFileName);
    std::string message = "配置文件“" + FFileName + "”无法读取（" + reason + "）";
    // If the rename fails the file keeps its name. FMustNotReplace then makes SaveConfig refuse to
    // save, so the defaults of this run never overwrite it.
    if (std::rename(FFileName.c_str(), bad.c_str()) == 0)
        message += "，已将其保存为“" + bad + "”。本次运行使用默认配置。";
    else {
        FMustNotReplace = true;
        message += "，也无法将其另存为“" + bad + "”（" + std::strerror(errno) +
                   "）。本次运行使用默认配置，退出时不会覆盖该文件。";
    }
    KvHooks().ShowError(message);
}

void TKvConfig::CreateNew()
{
    FXml.reset(xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0")));
    // A new document declares gbk. The members still hold their initial values here, so the
    // attributes written below match them; the SearchDirs text is written only by SaveConfig.
    FEncoding = "gbk";
    FXml->encoding = xmlStrdup(reinterpret_cast<const xmlChar *>(FEncoding.c_str()));
    xmlNode *root = xmlNewDocNode(FXml.get(), nullptr, reinterpret_cast<const xmlChar *>("SysConfig"), nullptr);
    xmlDocSetRootElement(FXml.get(), root);
    WriteBool("SaveAllRegDbInfo", FSaveAllRegDbInfo);
    WriteBool("ShowTableValuesLimit", FShowTableValuesLimit);
    WriteBool("ShowMemoryDb", FShowMemoryDb);
    WriteBool("ShowSysTable", FShowSysTable);
    WriteBool("ShowSkinHint", FShowSkinHint);
    SetAttribute(root, "DllPath", FDllPath);
    FRegisterDbNode = ChildOrNew(root, "RegisterDb");
    FDataTypesNode = ChildOrNew(root, "DataTypeNodes");
    FSearchDirsNode = ChildOrNew(root, "SearchDirs");
}

void TKvConfig::ReadExisting()
{
    xmlNode *root = Root();
    // Both elements are created when missing, so the code that follows can use the pointers
    // without checks.
    FRegisterDbNode = ChildOrNew(root, "RegisterDb");
    FDataTypesNode = ChildOrNew(root, "DataTypeNodes");
    for (xmlNode *c = FRegisterDbNode->children; c; c = c->next) {
        std::string file;
        // A DbFile text that InProgramFolder changes is remembered under the changed path, so
        // SaveConfig can write back the original text.
        if (c->type == XML_ELEMENT_NODE && GetAttribute(c, "DbFile", file) && InProgramFolder(file) != file)
            FRelativeDbFiles.emplace(InProgramFolder(file), file);
    }

    FSaveAllRegDbInfo = ReadBool(root, "SaveAllRegDbInfo", FSaveAllRegDbInfo);
    FShowTableValuesLimit = ReadBool(root, "ShowTableValuesLimit", FShowTableValuesLimit);
    FShowMemoryDb = ReadBool(root, "ShowMemoryDb", FShowMemoryDb);
    FShowSysTable = ReadBool(root, "ShowSysTable", FShowSysTable);
    std::string dllPath;
    if (GetAttribute(root, "DllPath", dllPath) && !dllPath.empty())
        FDllPath = dllPath;

    // A file without ShowSkinHint first gets the attribute, written from the current default, so
    // the save keeps it.
    if (!FindAttribute(root, "ShowSkinHint"))
        WriteBool("ShowSkinHint", FShowSkinHint);
    FShowSkinHint = ReadBool(root, "ShowSkinHint", FShowSkinHint);

    // SearchDirs is looked up rather than created, so only an existing element's text replaces the
    // default folders. A new element stays empty until the save writes FSearchDirs into it.
    FSearchDirsNode = FindChildElement(root, "SearchDirs");
    if (FSearchDirsNode)
        FSearchDirs = NodeText(FSearchDirsNode);
    else
        FSearchDirsNode = ChildOrNew(root, "SearchDirs");
}

void TKvConfig::LoadDataTypes()
{
    bool any = false;
    for (xmlNode *c = FDataTypesNode->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        // Any element child counts, even one AddUnchecked refuses. Only a DataTypeNodes element
        // with no element children gets the built-in types. Missing numbers read as 0, and a
        // missing HasJD reads as false.
        any = true;
        // The first of two names that differ only in letter case wins.
        if (TKvDataTypeInfo *info = FDataTypes.AddUnchecked(ElementName(c))) {
            info->MaxLen = ReadInt(c, "MaxLen");
            info->MinLen = ReadInt(c, "MinLen");
            info->DefaultLen = ReadInt(c, "DefaultLen");
            info->HasJD = ReadBool(c, "HasJD", false);
        }
    }
    if (!any)
        FDataTypes.AddBuiltInTypes();
}

void TKvConfig::SaveDataTypes()
{
    // The element is rebuilt from FDataTypes in index order, with each type name used as an
    // element name.
    ClearElement(FDataTypesNode);
    for (int i = 0; i < FDataTypes.DataTypeCount(); ++i) {
        const TKvDataTypeInfo *info = FDataTypes.DataTypeItems(i);
        xmlNode *e =
            xmlNewChild(FDataTypesNode, nullptr, reinterpret_cast<const xmlChar *>(info->Name.c_str()), nullptr);
        SetAttribute(e, "MaxLen", std::to_string(info->MaxLen));
        SetAttribute(e, "MinLen", std::to_string(info->MinLen));
        SetAttribute(e, "DefaultLen", std::to_string(info->DefaultLen));
        SetAttribute(e, "HasJD", BoolText(info->HasJD));
    }
}

bool TKvConfig::SaveConfig()
{
    if (FMustNotReplace) {
        KvHooks().ShowError("配置文件“" + FFileName + "”无法读取，为保护该文件，本次运行的配置没有保存。");
        return false;
    }
    SaveDataTypes();
    if (FSaveAllRegDbInfo) {
        if (FPool)
            for (const TKvRegisteredDb &db : FPool->RegisteredDbs()) {
                xmlNode *e =
                    xmlNewChild(FRegisterDbNode, nullptr, reinterpret_cast<const xmlChar *>("Database"), nullptr);
                // A database read with a relative DbFile is written back with that relative text;
                // any other database is written with the path the pool gives.
                const auto relative = FRelativeDbFiles.find(db.DbFile);
                SetAttribute(e, "DbFile", relative != FRelativeDbFiles.end() ? relative->second : db.DbFile);
                SetAttribute(e, "DbName", db.DbName);
                SetAttribute(e, "HasPwd", BoolText(db.HasPwd));
            }
    } else if (FRegisterDbNode) {
        // With saving turned off, the whole RegisterDb element leaves the document and
        // FRegisterDbNode becomes null. RegisteredDbs then returns nothing, and ClearRegisteredDbs
        // creates a fresh element.
        xmlUnlinkNode(FRegisterDbNode);
        xmlFreeNode(FRegisterDbNode);
        FRegisterDbNode = nullptr;
    }
    SetAttribute(Root(), "DllPath", FDllPath);
    SetNodeText(FSearchDirsNode, FSearchDirs);

    // The one message of a save that left the old file as it was.
    const auto notSaved = [&](const std::string &reason) {
        KvHooks().ShowError("配置文件“" + FFileName + "”保存失败（" + reason + "），原有文件保持不变。");
        return false;
    };
    std::string bytes, error;
    if (!SerializeXml(FXml.get(), FEncoding, bytes, error))
        return notSaved(error);
    // A larger file would be set aside at the next start, and every setting with it.
    if (bytes.size() > MaxFileSize)
        return notSaved("内容共 " + std::to_string(bytes.size()) + " 字节，超过启动时读取的上限 " +
                        std::to_string(MaxFileSize) + " 字节");
    // What is written must read back as itself, or the next start would lose every setting.
    std::string again;
    TXmlDocPtr reread = ParseXmlBytes(bytes, error);
    // The reparsed document must serialize to the very same bytes; any difference, such as text
    // the encoding cannot round-trip, cancels the save.
    if (!reread || !SerializeXml(reread.get(), FEncoding, again, error) || again != bytes)
        return notSaved("写出的内容无法按原样读回");
    const std::string target = WrittenPath(FFileName);
    if (WriteFileAtomically(target, bytes, error))
        return true;
    // A file that may be written in a folder that may not: no temporary file can be made beside it, so
    // the checked bytes are written over it in place. Only then: any other failure keeps the old file.
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    // Each of the three conditions returns the atomic write's own error. The fallback runs only
    // for an existing, writable file in a folder that may not be written, such as a writable file
    // in a read-only folder.
    if (!FileExists(target) || ::access(target.c_str(), W_OK) != 0 ||
        ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0)
        return notSaved(error);
    // From here the folder's refusal is no news: the in-place write's own reason is the one told.
    switch (WriteFileInPlace(target, bytes, error)) {
    case TInPlaceWrite::Written:
        return true;
    case TInPlaceWrite::Untouched:
        return notSaved(error);
    // A write that failed partway falls through to its own message below, which does not claim the
    // old file is intact.
    case TInPlaceWrite::MayBeDamaged:
        break;
    }
    KvHooks().ShowError("配置文件“" + FFileName + "”写入中途失败（" + error + "），该文件可能已损坏。");
    return false;
}

void TKvConfig::WriteBool(const char *name, bool value) { SetAttribute(Root(), name, BoolText(value)); }

std::vector<TKvRegisteredDb> TKvConfig::RegisteredDbs() const
{
    std::vector<TKvRegisteredDb> dbs;
    std::set<std::string> taken; // lower-case names, as the pool compares them
    std::string renamed;
    for (xmlNode *c = FRegisterDbNode ? FRegisterDbNode->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        TKvRegisteredDb db;
        GetAttribute(c, "DbFile", db.DbFile);
        db.DbFile = InProgramFolder(db.DbFile);
        GetAttribute(c, "DbName", db.DbName);
        db.HasPwd = ReadBool(c, "HasPwd", false);
        // A name given twice would be refused by the pool and so dropped from the file at exit.
        if (!taken.insert(LowerCaseAscii(db.DbName)).second) {
            std::string unique;
            // Names are compared in lower case. For example, "Main", "main", "Main" become "Main",
            // "main(2)", "Main(3)": for the third, "main(2)" is already taken, so the counter
            // moves on to 3.
            for (int i = 2; !taken.insert(LowerCaseAscii(unique = db.DbName + "(" + std::to_string(i) + ")")).second;
                 ++i) {}
            renamed += "\n“" + db.DbName + "”→“" + unique + "”（" + db.DbFile + "）";
            db.DbName = unique;
        }
        dbs.push_back(std::move(db));
    }
    if (!renamed.empty() && !FToldDuplicates) {
        // FToldDuplicates is mutable so this const method can record that the message was shown.
        // Later calls rename the same way without telling the user again.
        FToldDuplicates = true;
        KvHooks().ShowInfo("配置文件中有重复的数据库名称，已改用以下名称注册：" + renamed);
    }
    return dbs;
}

void TKvConfig::ClearRegisteredDbs()
{
    if (FRegisterDbNode) {
        xmlUnlinkNode(FRegisterDbNode);
        xmlFreeNode(FRegisterDbNode);
    }
    // The new element becomes the root's last child, whatever place the old one had.
    FRegisterDbNode = xmlNewChild(Root(), nullptr, reinterpret_cast<const xmlChar *>("RegisterDb"), nullptr);
}

bool TKvConfig::ChangeBool(bool &member, const char *name, bool value)
{
    if (value == member)
        return false;
    member = value;
    WriteBool(name, value);
    return true;
}

void TKvConfig::SetShowTableValuesLimit(bool value)
{
    ChangeBool(FShowTableValuesLimit, "ShowTableValuesLimit", value);
}

void TKvConfig::SetShowMemoryDb(bool value) { ChangeBool(FShowMemoryDb, "ShowMemoryDb", value); }

void TKvConfig::SetSaveAllRegDbInfo(bool value) { ChangeBool(FSaveAllRegDbInfo, "SaveAllRegDbInfo", value); }

void TKvConfig::SetShowSysTable(bool value) { ChangeBool(FShowSysTable, "ShowSysTable", value); }

void TKvConfig::SetShowSkinHint(bool value)
{
    // SkinHintChanged runs only when the value really changed.
    if (ChangeBool(FShowSkinHint, "ShowSkinHint", value))
        KvHooks().SkinHintChanged(value);
}

void TKvConfig::SetDllPath(const std::string &value)
{
    // The comparison is exact, so "A.so" after "a.so" counts as a change and goes to the pool. The
    // document itself receives the path only at save.
    if (value == FDllPath)
        return;
    FDllPath = value;
    if (FPool)
        FPool->SetClientLibrary(value);
}

void TKvConfig::UseDefaultDllPathIfEmpty()
{
    if (FDllPath.empty())
        FDllPath = DefaultDllPath();
}

bool TKvConfig::ShowSettingsDialog() { return KvHooks().ShowSettingsDialog(*this); }

TKvSettings TKvConfig::Settings() const
{
    return {FShowTableValuesLimit, FShowMemoryDb, FSaveAllRegDbInfo, FShowSysTable,
            FShowSkinHint,         FDllPath,      FSearchDirs};
}

bool TKvSettings::Storable() const { return IsXmlSafeText(DllPath) && IsXmlSafeText(SearchDirs); }

void TKvConfig::ApplySettings(const TKvSettings &values)
{
    // Refused before anything changes: the file could not keep these, and every save would fail.
    if (!values.Storable())
        throw Exception(KvConfigMsg::UnsafeSetting);
    SetShowTableValuesLimit(values.ShowTableValuesLimit);
    SetShowMemoryDb(values.ShowMemoryDb);
    // The comparison ignores ASCII case, so "Dir" replacing "dir" changes nothing, not even
    // FSearchDirs. Any other text is trimmed before it is stored.
    if (!SameTextAscii(values.SearchDirs, FSearchDirs)) {
        FSearchDirs = TrimText(values.SearchDirs);
        KvHooks().SearchDirsChanged();
    }
    SetSaveAllRegDbInfo(values.SaveAllRegDbInfo);
    SetShowSysTable(values.ShowSysTable);
    SetShowSkinHint(values.ShowSkinHint);
    SetDllPath(values.DllPath);
}
