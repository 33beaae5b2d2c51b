/*
 * Answers a schema query: TLiteMetaData fills a field list and a row store for MetaDataKind and
 * Restrictions, and both are handed to the record set. The data set is made read-only when it is
 * constructed.
 */
#include "dac/DbMetaData.h"

#include "sqlite/LiteConnection.h"
#include "sqlite/LiteMetaData.h"

#include <mutex>

TDbMetaData::TDbMetaData(TDbConnection *connection) : TDbDataSet(connection) { ReadOnly = true; }

std::vector<std::string> TDbMetaData::GetMetaDataKinds() { return TLiteMetaData::MetaDataKinds(); }

std::vector<std::string> TDbMetaData::GetRestrictions(const std::string &kind)
{
    return TLiteMetaData::RestrictionsOf(kind);
}

void TDbMetaData::OpenCursor(TLiteConnection &provider)
{
    std::vector<TLiteFieldDesc> fields;
    TLiteRowStore rows;
    // Its statements run start to end under the lock: a disconnect never meets one half-read.
    std::lock_guard guard(provider.Lock());
    TLiteMetaData(&provider).GetMetaData(MetaDataKind, Restrictions, fields, rows);
    RecordSet().OpenWith(std::move(fields), std::move(rows));
}
