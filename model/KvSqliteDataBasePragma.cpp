// The PRAGMA properties of a database: read through the shared query, written by direct execution.
#include "dac/DbConnection.h"
#include "model/KvDbEnums.h"
#include "model/KvQuote.h"
#include "model/KvSqliteConPool.h"
#include "model/KvSqliteDataBase.h"
#include "base/TextUtil.h"

#include <array>
#include <optional>

namespace {

// The index into this array is a TKvDbEncodeType value cast to size_t, so the names must stay in
// the enum's order, the same order the script registration lists them in.
const std::array<const char *, 4> EncodeNames = {"UTF-8", "UTF-16", "UTF-16le", "UTF-16be"};

} // namespace

const char *KvEncodeName(TKvDbEncodeType type)
{
    const auto i = static_cast<size_t>(type);
    // A value past the end gives "UTF-8" instead of reading beyond the array.
    return i < EncodeNames.size() ? EncodeNames[i] : EncodeNames[0];
}

TKvDbEncodeType KvEncodeFromName(const std::string &name)
{
    // ASCII case is ignored, so "utf-16LE" matches index 2; a name that matches nothing, including
    // an empty result, gives KvDb_Utf8.
    for (size_t i = 0; i < EncodeNames.size(); ++i)
        if (SameTextAscii(name, EncodeNames[i]))
            return static_cast<TKvDbEncodeType>(i);
    return KvDb_Utf8;
}

std::optional<std::string> TKvSqliteDataBase::ReadPragma(const std::string &sql)
{
    // The pool's meta query is shared, so it is prepared on the live connection for this one
    // statement and closed on every path. The caller gets its own copy of the first column of the
    // first row.
    TDbQuery &q = TKvSqliteConPool::PrepareQuery(FPool->MetaQuery(), LiveConnection());
    q.SQL.Add(sql);
    q.Open();
    std::optional<std::string> value;
    try {
        // With no column or no row the result stays empty. ReadPragmaInt turns that into 0, and
        // the string getters turn it into an empty string.
        if (q.FieldCount() > 0 && !q.Eof())
            value = q.Fields(0).AsString();
    } catch (...) {
        // Closed before rethrowing, so a failed read leaves no open statement behind.
        q.Close();
        throw;
    }
    // Closed at once: a statement left open on the connection would make a later VACUUM fail.
    q.Close();
    return value;
}

int TKvSqliteDataBase::ReadPragmaInt(const std::string &sql)
{
    const std::optional<std::string> v = ReadPragma(sql);
    // atoi gives 0 for empty or non-numeric text, so an absent value and a zero read the same.
    return v ? std::atoi(v->c_str()) : 0;
}

// The page size, auto_vacuum and default cache size setters run only while the database is open
// and lists no tables and no views. Otherwise their writes are dropped.
bool TKvSqliteDataBase::WritablePragmaSize() const { return Active() && TableCount() == 0 && ViewCount() == 0; }

// When allowed is false nothing runs and the caller gets no error, so a refused write cannot be
// told apart from a done one.
void TKvSqliteDataBase::WritePragma(bool allowed, const std::string &sql)
{
    if (allowed)
        ExecSql(sql);
}

// A closed database reads as false, and any nonzero mode counts as on.
bool TKvSqliteDataBase::GetAutoVacuumDb() { return Active() && ReadPragmaInt("PRAGMA auto_vacuum;") != 0; }

void TKvSqliteDataBase::PutAutoVacuumDb(bool value)
{
    // Only 0 or 1 is ever written from here.
    WritePragma(WritablePragmaSize(), value ? "PRAGMA auto_vacuum = 1" : "PRAGMA auto_vacuum = 0");
}

bool TKvSqliteDataBase::Getcase_sensitive_like()
{
    // The engine cannot report this setting; the statement is run for its errors only.
    if (Active())
        ReadPragma("PRAGMA case_sensitive_like;");
    return true;
}

void TKvSqliteDataBase::Putcase_sensitive_like(bool value)
{
    WritePragma(Active(), value ? "PRAGMA case_sensitive_like = 1" : "PRAGMA case_sensitive_like = 0");
}

// When the database is closed, 1024 here and 2000 below are returned without any query.
int TKvSqliteDataBase::GetPageSize() { return Active() ? ReadPragmaInt("PRAGMA page_size;") : 1024; }

void TKvSqliteDataBase::PutPageSize(int value)
{
    WritePragma(WritablePragmaSize(), "PRAGMA page_size = " + std::to_string(value));
}

int TKvSqliteDataBase::GetBufferPageCount() { return Active() ? ReadPragmaInt("PRAGMA default_cache_size;") : 2000; }

void TKvSqliteDataBase::PutBufferPageCount(int value)
{
    WritePragma(WritablePragmaSize(), "PRAGMA default_cache_size = " + std::to_string(value));
}

TKvsynchronousModule TKvSqliteDataBase::GetsynchronousMod()
{
    // The engine's integer is cast straight to the enum, which relies on Syn_Off, Syn_Normal and
    // Syn_Full being 0, 1 and 2.
    return Active() ? static_cast<TKvsynchronousModule>(ReadPragmaInt("PRAGMA synchronous;")) : Syn_Normal;
}

void TKvSqliteDataBase::PutsynchronousMod(TKvsynchronousModule value)
{
    WritePragma(Active(), "PRAGMA synchronous = " + std::to_string(static_cast<int>(value)));
}

TKvTmpSaveModule TKvSqliteDataBase::GetTmpTbSaveMod()
{
    // Cast the same way: Save_DEFAULT, Save_FILE and Save_Memory must be 0, 1 and 2 to match the
    // engine's temp_store numbers.
    return Active() ? static_cast<TKvTmpSaveModule>(ReadPragmaInt("PRAGMA temp_store;")) : Save_DEFAULT;
}

void TKvSqliteDataBase::PutTmpTbSaveMod(TKvTmpSaveModule value)
{
    // The engine's temporary files would hold an encrypted database's pages decrypted: its default
    // (the engine's default is a file) is memory, and a file is refused.
    if (Active() && !FPassword.empty()) {
        // With a password set, Save_FILE throws before any statement runs. Save_DEFAULT is
        // rewritten, so "temp_store = 2" is what gets executed.
        if (value == Save_FILE)
            throw Exception(KvDbMsg::KeyedTempStore);
        value = Save_Memory;
    }
    WritePragma(Active(), "PRAGMA temp_store = " + std::to_string(static_cast<int>(value)));
}

std::string TKvSqliteDataBase::GetTmpSavePath()
{
    // An absent row gives an empty string, the same as a closed database.
    return Active() ? ReadPragma("PRAGMA temp_store_directory;").value_or(std::string()) : std::string();
}

void TKvSqliteDataBase::PutTmpSavePath(const std::string &value)
{
    // The path goes in as a quoted text literal, so it cannot end the statement early.
    WritePragma(Active(), "PRAGMA temp_store_directory = " + KvQuoteText(value) + ";");
}

TKvDbEncodeType TKvSqliteDataBase::GetEncodeType()
{
    return Active() ? KvEncodeFromName(ReadPragma("PRAGMA encoding;").value_or(std::string())) : KvDb_Utf8;
}

void TKvSqliteDataBase::PutEncodeType(TKvDbEncodeType value)
{
    if (!Active())
        return;
    // This setter skips WritePragma. A closed database simply returns, and an open one runs the
    // statement unconditionally.
    ExecSql("PRAGMA encoding = " + KvQuoteText(KvEncodeName(value)) + ";");
    LiveConnection().UpdateEncodeType();
}
