#include "dac/DbRecCount.h"

#include "dac/DbQuery.h"
#include "sqlite/LiteParser.h"

namespace {

// The text without its top-level ORDER BY clause (up to a LIMIT or the end) and without what follows
// the last token: a trailing ";" would end the statement inside the parentheses, and a trailing line
// comment would swallow the closing one.
std::string WithoutOrderBy(const std::string &sql)
{
    TLiteParser p(sql);
    int depth = 0;
    size_t orderAt = std::string::npos, orderEnd = std::string::npos, end = 0;
    for (TLiteToken t = p.Next(); t.Kind != TLiteTokenKind::End; t = p.Next()) {
        if (t.Kind == TLiteTokenKind::Symbol && t.Text == ";" && depth == 0)
            continue;
        end = t.Offset + t.Length;
        if (t.Kind == TLiteTokenKind::Symbol && t.Text == "(")
            ++depth;
        else if (t.Kind == TLiteTokenKind::Symbol && t.Text == ")")
            --depth;
        else if (depth == 0 && t.Kind == TLiteTokenKind::Keyword && t.Text == "ORDER" &&
                 TLiteParser::WordOf(p.Peek()) == "by") {
            orderAt = t.Offset;
            orderEnd = std::string::npos;
        } else if (depth == 0 && t.Kind == TLiteTokenKind::Keyword && t.Text == "LIMIT" &&
                   orderAt != std::string::npos && orderEnd == std::string::npos)
            orderEnd = t.Offset;
    }
    if (orderAt == std::string::npos)
        return sql.substr(0, end);
    const size_t tail = orderEnd == std::string::npos ? end : orderEnd;
    return sql.substr(0, orderAt) + sql.substr(tail, end - tail);
}

} // namespace

std::string RecCountSQL(const std::string &sql) { return "SELECT count(*) FROM (\r" + WithoutOrderBy(sql) + "\r)"; }

int QueryRecCount(TDbConnection *connection, const std::string &sql, const TDbParams *params)
{
    TDbQuery counter(connection);
    counter.Options.ExtendedFieldsInfo = false;
    counter.ReadOnly = true;
    counter.SQL.SetText(RecCountSQL(sql));
    if (params)
        for (int i = 0; i < params->Count(); ++i)
            if (TDbParam *p = counter.Params.FindParam((*params)[i].Name))
                *p = (*params)[i];
    counter.Open();
    return counter.Eof() ? 0 : static_cast<int>(counter.Fields(0).AsLargeInt());
}
