#pragma once
// The record count of a data set taken by the engine: its statement wrapped in
// "SELECT count(*) FROM (...)", without its ORDER BY clause, run with the data set's parameters.
#include <string>

class TDbConnection;
class TDbParams;

// The counting statement for a SELECT text.
std::string RecCountSQL(const std::string &sql);
// Runs it on the connection (params may be null); 0 when it gives no row.
int QueryRecCount(TDbConnection *connection, const std::string &sql, const TDbParams *params);
