/*
 * Cuts a CREATE TABLE text into column definitions, table constraints and trailing options, each
 * kept as source text and tokens. KvReadTableSource splits the list at top-level commas. An item
 * becomes a column until the first table constraint; every item after that is a constraint. Names
 * and HasWord answer questions about one item, and TKvTableSource looks up columns and a table
 * key.
 */
#include "model/KvTableSource.h"

#include "model/KvSchemaTokens.h"
#include "base/TextUtil.h"

namespace {
// Needs at least one token; the text runs from the first token's start to the end of the last
// token, comments between them included.
std::string SourceOf(const std::string &sql, const std::vector<TLiteToken> &tokens)
{
    const size_t from = tokens.front().Offset;
    return sql.substr(from, tokens.back().Offset + tokens.back().Length - from);
}
} // namespace

// The scan stops at REFERENCES, so a foreign key's parent columns never count as this table's own.
bool TKvSourceItem::Names(const std::string &column) const
{
    if (!ColumnName.empty())
        return SameTextAscii(ColumnName, column);
    for (const TLiteToken &tok : Tokens) {
        if (KvIsWord(tok, "references"))
            return false;
        if (tok.Kind == TLiteTokenKind::Ident && SameTextAscii(TLiteParser::NameOf(tok), column))
            return true;
    }
    return false;
}

// Depth rises at "(" and falls at ")", so "primary" inside a CHECK expression is not at the top
// level.
bool TKvSourceItem::HasWord(std::string_view word) const
{
    int depth = 0;
    for (const TLiteToken &tok : Tokens) {
        depth += KvIsSymbol(tok, "(") ? 1 : KvIsSymbol(tok, ")") ? -1 : 0;
        if (depth == 0 && KvIsWord(tok, word))
            return true;
    }
    return false;
}

const TKvSourceItem *TKvTableSource::Column(const std::string &name) const
{
    for (const TKvSourceItem &c : Columns)
        if (SameTextAscii(c.ColumnName, name))
            return &c;
    return nullptr;
}

bool TKvTableSource::HasTableKey() const
{
    for (const TKvSourceItem &c : Constraints)
        if (c.HasWord("primary"))
            return true;
    return false;
}

TKvTableSource KvReadTableSource(const std::string &createSql)
{
    const std::vector<TLiteToken> tokens = KvSchemaTokens(createSql);
    TKvTableSource source;
    size_t i = 0;
    // Everything before the column list, such as CREATE TABLE and the name, is skipped.
    while (i < tokens.size() && !KvIsSymbol(tokens[i], "("))
        ++i;
    int depth = 0;
    bool constraints = false; // once a table constraint starts, every later item is one
    TKvSourceItem item;
    auto finishItem = [&] {
        if (item.Tokens.empty())
            return;
        item.Text = SourceOf(createSql, item.Tokens);
        constraints = constraints || KvStartsTableConstraint(item.Tokens.front());
        if (!constraints) {
            item.ColumnName = TLiteParser::NameOf(item.Tokens.front());
            source.Columns.push_back(std::move(item));
        } else {
            source.Constraints.push_back(std::move(item));
        }
        item = {};
    };
    for (; i < tokens.size(); ++i) {
        const TLiteToken &tok = tokens[i];
        // The opening parenthesis of the list belongs to no item; inner ones are kept as item
        // tokens.
        if (KvIsSymbol(tok, "(") && depth++ == 0)
            continue;
        // The parenthesis that closes the list ends the last item, and i moves past it to the
        // options.
        if (KvIsSymbol(tok, ")") && --depth == 0) {
            finishItem();
            ++i;
            break;
        }
        if (depth == 1 && KvIsSymbol(tok, ",")) {
            finishItem();
            continue;
        }
        item.Tokens.push_back(tok);
    }
    if (i < tokens.size()) {
        std::vector<TLiteToken> tail(tokens.begin() + static_cast<std::ptrdiff_t>(i), tokens.end());
        // A final ";" is not part of the options; for example, ") WITHOUT ROWID;" gives the
        // options "WITHOUT ROWID".
        if (KvIsSymbol(tail.back(), ";"))
            tail.pop_back();
        if (!tail.empty())
            source.Options = SourceOf(createSql, tail);
    }
    return source;
}
