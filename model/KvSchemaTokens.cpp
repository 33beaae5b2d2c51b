/*
 * Breaks schema SQL into tokens with keyword recognition off, so that callers match words like
 * PRIMARY by their text. The predicates then test a token as an unquoted word, as an exact symbol,
 * or as the start of a table constraint.
 */
#include "model/KvSchemaTokens.h"

#include "base/TextUtil.h"

std::vector<TLiteToken> KvSchemaTokens(const std::string &sql)
{
    TLiteParserOptions options;
    options.RecognizeKeywords = false;
    TLiteParser parser(sql, options);
    std::vector<TLiteToken> tokens;
    // The End token stops the loop and is not stored, so empty text gives an empty vector.
    for (TLiteToken tok = parser.Next(); tok.Kind != TLiteTokenKind::End; tok = parser.Next())
        tokens.push_back(tok);
    return tokens;
}

bool KvIsWord(const TLiteToken &tok, std::string_view w)
{
    // A quoted name never counts as a word, so a quoted "primary" does not match "primary".
    return tok.Kind == TLiteTokenKind::Ident && !tok.Quoted && SameTextAscii(tok.Text, w);
}

bool KvIsSymbol(const TLiteToken &tok, std::string_view s)
{
    return tok.Kind == TLiteTokenKind::Symbol && tok.Text == s;
}

bool KvStartsTableConstraint(const TLiteToken &tok)
{
    for (const char *w : {"constraint", "primary", "unique", "check", "foreign"})
        if (KvIsWord(tok, w))
            return true;
    return false;
}
