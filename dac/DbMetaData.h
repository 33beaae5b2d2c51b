#pragma once
// A data set over the schema facts of a connection: tables, columns, indexes and their columns.
#include "dac/DbDataSet.h"

#include <string>
#include <vector>

class TDbMetaData : public TDbDataSet {
public:
    explicit TDbMetaData(TDbConnection *connection = nullptr);

    // "Tables", "Columns", "Indexes", "IndexColumns", ... (letter case ignored).
    std::string MetaDataKind;
    // One "NAME=value" per line, names matched without regard to case.
    std::vector<std::string> Restrictions;

    // The kinds this data set answers, one per line.
    static std::vector<std::string> GetMetaDataKinds();
    // The restriction names a kind reads.
    static std::vector<std::string> GetRestrictions(const std::string &kind);

protected:
    void OpenCursor(TLiteConnection &provider) override;
};
