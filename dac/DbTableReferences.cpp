/*
 * Counts how often a statement names a table as a row source by scanning tokens. It keeps a stack
 * of the parenthesis depths at which a source list is open. FROM, JOIN, UPDATE and INTO open a
 * list and expect a name next, and a comma at the list's own depth expects another. A closing word
 * at that depth, or the parenthesis around it, ends the list. Only an identifier in an expected
 * position is compared, without regard to ASCII case.
 */
#include "dac/DbTableReferences.h"

#include "sqlite/LiteParser.h"
#include "base/TextUtil.h"

#include <vector>

namespace {
bool IsSymbol(const TLiteToken &t, const char *text) { return t.Kind == TLiteTokenKind::Symbol && t.Text == text; }

// Words after which a FROM list has ended.
bool EndsFromList(const TLiteToken &t)
{
    if (t.Kind != TLiteTokenKind::Keyword)
        return false;
    for (const char *w : {"WHERE", "GROUP", "ORDER", "LIMIT", "HAVING", "WINDOW", "UNION", "EXCEPT", "INTERSECT",
                          "VALUES", "SELECT", "RETURNING", "SET"})
        if (t.Text == w)
            return true;
    return false;
}
} // namespace

int CountTableReferences(const std::string &sql, const std::string &table)
{
    TLiteParser parser(sql);
    std::vector<int> fromDepths; // paren depths of the FROM lists being read
    int depth = 0;
    int count = 0;
    bool expectSource = false;
    for (TLiteToken t = parser.Next(); t.Kind != TLiteTokenKind::End; t = parser.Next()) {
        const bool expected = expectSource;
        expectSource = false;
        if (IsSymbol(t, "(")) {
            ++depth;
        } else if (IsSymbol(t, ")")) {
            // Lists opened inside the closing parenthesis end with it, so in "SELECT (SELECT x
            // FROM t), y FROM u" the comma after ")" is not taken for a source.
            while (!fromDepths.empty() && fromDepths.back() >= depth)
                fromDepths.pop_back();
            --depth;
        } else if (t.Kind == TLiteTokenKind::Keyword &&
                   (t.Text == "FROM" || t.Text == "JOIN" || t.Text == "UPDATE" || t.Text == "INTO")) {
            if (fromDepths.empty() || fromDepths.back() != depth)
                fromDepths.push_back(depth);
            expectSource = true;
        } else if (EndsFromList(t)) {
            if (!fromDepths.empty() && fromDepths.back() == depth)
                fromDepths.pop_back();
        } else if (IsSymbol(t, ",")) {
            expectSource = !fromDepths.empty() && fromDepths.back() == depth;
        } else if (expected && t.Kind == TLiteTokenKind::Ident) {
            std::string name = TLiteParser::UnquoteName(t.Text);
            // schema.table
            if (IsSymbol(parser.Peek(), ".")) {
                // Skips the dot so the table part, not the schema, is compared: "main.t" counts as
                // t.
                parser.Next();
                name = TLiteParser::UnquoteName(parser.Next().Text);
            }
            if (SameTextAscii(name, table))
                ++count;
        }
    }
    return count;
}
