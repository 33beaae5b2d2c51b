/*
 * Splits SQLite text into tokens one at a time. Scan reads the single token at FPos and advances
 * past it, Next calls Scan until it gets a token the options do not ask to skip, and Peek runs
 * Next and then restores FPos. Keywords are found by upper-casing a word and binary-searching one
 * of two sorted word lists, chosen by the Keywords option. NameOf, WordOf and UnquoteName are
 * static, so they turn tokens back into names and words without a parser. The parser keeps only a
 * view of the text, so the text must outlive it.
 */
#include "sqlite/LiteParser.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/TextUtil.h"

namespace {
// std::binary_search in IsKeyword needs this list in strict ascending order of upper-case words,
// and an entry out of place can make its neighbours unfound. The declared size must equal the
// entry count: spare slots would hold empty views at the end and break the order.
constexpr std::array<std::string_view, 147> kKeywords = {"ABORT",
                                                         "ACTION",
                                                         "ADD",
                                                         "AFTER",
                                                         "ALL",
                                                         "ALTER",
                                                         "ALWAYS",
                                                         "ANALYZE",
                                                         "AND",
                                                         "AS",
                                                         "ASC",
                                                         "ATTACH",
                                                         "AUTOINCREMENT",
                                                         "BEFORE",
                                                         "BEGIN",
                                                         "BETWEEN",
                                                         "BY",
                                                         "CASCADE",
                                                         "CASE",
                                                         "CAST",
                                                         "CHECK",
                                                         "COLLATE",
                                                         "COLUMN",
                                                         "COMMIT",
                                                         "CONFLICT",
                                                         "CONSTRAINT",
                                                         "CREATE",
                                                         "CROSS",
                                                         "CURRENT",
                                                         "CURRENT_DATE",
                                                         "CURRENT_TIME",
                                                         "CURRENT_TIMESTAMP",
                                                         "DATABASE",
                                                         "DEFAULT",
                                                         "DEFERRABLE",
                                                         "DEFERRED",
                                                         "DELETE",
                                                         "DESC",
                                                         "DETACH",
                                                         "DISTINCT",
                                                         "DO",
                                                         "DROP",
                                                         "EACH",
                                                         "ELSE",
                                                         "END",
                                                         "ESCAPE",
                                                         "EXCEPT",
                                                         "EXCLUDE",
                                                         "EXCLUSIVE",
                                                         "EXISTS",
                                                         "EXPLAIN",
                                                         "FAIL",
                                                         "FILTER",
                                                         "FIRST",
                                                         "FOLLOWING",
                                                         "FOR",
                                                         "FOREIGN",
                                                         "FROM",
                                                         "FULL",
                                                         "GENERATED",
                                                         "GLOB",
                                                         "GROUP",
                                                         "GROUPS",
                                                         "HAVING",
                                                         "IF",
                                                         "IGNORE",
                                                         "IMMEDIATE",
                                                         "IN",
                                                         "INDEX",
                                                         "INDEXED",
                                                         "INITIALLY",
                                                         "INNER",
                                                         "INSERT",
                                                         "INSTEAD",
                                                         "INTERSECT",
                                                         "INTO",
                                                         "IS",
                                                         "ISNULL",
                                                         "JOIN",
                                                         "KEY",
                                                         "LAST",
                                                         "LEFT",
                                                         "LIKE",
                                                         "LIMIT",
                                                         "MATCH",
                                                         "MATERIALIZED",
                                                         "NATURAL",
                                                         "NO",
                                                         "NOT",
                                                         "NOTHING",
                                                         "NOTNULL",
                                                         "NULL",
                                                         "NULLS",
                                                         "OF",
                                                         "OFFSET",
                                                         "ON",
                                                         "OR",
                                                         "ORDER",
                                                         "OTHERS",
                                                         "OUTER",
                                                         "OVER",
                                                         "PARTITION",
                                                         "PLAN",
                                                         "PRAGMA",
                                                         "PRECEDING",
                                                         "PRIMARY",
                                                         "QUERY",
                                                         "RAISE",
                                                         "RANGE",
                                                         "RECURSIVE",
                                                         "REFERENCES",
                                                         "REGEXP",
                                                         "REINDEX",
                                                         "RELEASE",
                                                         "RENAME",
                                                         "REPLACE",
                                                         "RESTRICT",
                                                         "RETURNING",
                                                         "RIGHT",
                                                         "ROLLBACK",
                                                         "ROW",
                                                         "ROWS",
                                                         "SAVEPOINT",
                                                         "SELECT",
                                                         "SET",
                                                         "TABLE",
                                                         "TEMP",
                                                         "TEMPORARY",
                                                         "THEN",
                                                         "TIES",
                                                         "TO",
                                                         "TRANSACTION",
                                                         "TRIGGER",
                                                         "UNBOUNDED",
                                                         "UNION",
                                                         "UNIQUE",
                                                         "UPDATE",
                                                         "USING",
                                                         "VACUUM",
                                                         "VALUES",
                                                         "VIEW",
                                                         "VIRTUAL",
                                                         "WHEN",
                                                         "WHERE",
                                                         "WINDOW",
                                                         "WITH",
                                                         "WITHOUT"};

// IsShortListKeyword needs the same ascending order here. This list has words such as EXECUTE,
// FETCH, LOCK and MINUS that kKeywords lacks, and it lacks PRIMARY, UNIQUE, DEFAULT and NULL.
constexpr std::array<std::string_view, 41> kShortKeywords = {
    "ALL",   "AND",         "AS",      "BEGIN",     "BY",     "COMMIT",   "DELETE",    "EXECUTE", "FETCH",
    "FOR",   "FROM",        "FULL",    "GROUP",     "HAVING", "INNER",    "INSERT",    "INTO",    "IS",
    "JOIN",  "LEFT",        "LIMIT",   "LOCK",      "MINUS",  "NOT",      "OFFSET",    "ON",      "OR",
    "ORDER", "OUTER",       "RELEASE", "RETURNING", "RIGHT",  "ROLLBACK", "SAVEPOINT", "SELECT",  "SET",
    "TO",    "TRANSACTION", "UNION",   "UPDATE",    "WHERE"};

// Bytes from 0x80 up start a word, so a name in UTF-8 or another multibyte encoding reads as one
// identifier instead of a run of symbols.
bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }

// Length of a quoted run starting at pos with the given closing quote; a doubled closing quote stays inside.
// An unterminated run goes to the end of the text, and *open is set.
size_t QuotedLength(std::string_view t, size_t pos, char close, bool *open)
{
    // Scanning starts after the opening quote at pos. Example: for 'it''s' at pos 0, the doubled
    // quote at 3 and 4 is stepped over and the final quote at 6 gives length 7. A ']' is never
    // doubled, so [a]]b] ends at the first ']'.
    size_t i = pos + 1;
    while (i < t.size()) {
        if (t[i] == close) {
            if (close != ']' && i + 1 < t.size() && t[i + 1] == close) {
                i += 2;
                continue;
            }
            *open = false;
            return i + 1 - pos;
        }
        ++i;
    }
    *open = true;
    // With no closing quote the run takes the rest of the text, which is how an unterminated token
    // swallows what follows it.
    return t.size() - pos;
}

std::string Unquote(std::string_view s, char open, char close)
{
    // Text that does not start with the opening quote comes back as written, so unquoting a bare
    // word changes nothing.
    if (s.empty() || s.front() != open)
        return std::string(s);
    std::string_view body = s.substr(1);
    // The closing quote is removed only when present, so an unterminated run keeps everything
    // after its opening quote.
    if (!body.empty() && body.back() == close)
        body.remove_suffix(1);
    std::string r;
    r.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
        r += body[i];
        // A doubled closing quote yields one, so a body of a""b becomes a"b. Inside brackets every
        // character is copied as it stands.
        if (close != ']' && body[i] == close && i + 1 < body.size() && body[i + 1] == close)
            ++i;
    }
    return r;
}
} // namespace

TLiteParser::TLiteParser(std::string_view text, TLiteParserOptions options) : FText(text), FOptions(options) {}

bool TLiteParser::IsKeyword(std::string_view word)
{
    // The word is upper-cased first, so lookup ignores letter case and matches the upper-case
    // entries.
    const std::string u = UpperCaseAscii(word);
    return std::binary_search(kKeywords.begin(), kKeywords.end(), std::string_view(u));
}

bool TLiteParser::IsShortListKeyword(std::string_view word)
{
    const std::string u = UpperCaseAscii(word);
    return std::binary_search(kShortKeywords.begin(), kShortKeywords.end(), std::string_view(u));
}

std::string TLiteParser::UnquoteName(std::string_view name)
{
    // An empty name stays empty. The first character alone picks the quote pair, and any other
    // first character leaves the name as written.
    if (name.empty())
        return {};
    switch (name.front()) {
    case '"':
        return Unquote(name, '"', '"');
    case '`':
        return Unquote(name, '`', '`');
    case '[':
        return Unquote(name, '[', ']');
    // A single-quoted string is unquoted like a name, for NameOf, which accepts a string token
    // where a name is expected.
    case '\'':
        return Unquote(name, '\'', '\'');
    default:
        return std::string(name);
    }
}

std::string TLiteParser::NameOf(const TLiteToken &token)
{
    // Only quoted identifiers and strings are unquoted. A bare word, keyword or number comes back
    // as its Text, which for a recognized keyword is already upper case.
    if ((token.Kind == TLiteTokenKind::Ident && token.Quoted) || token.Kind == TLiteTokenKind::String)
        return UnquoteName(token.Text);
    return token.Text;
}

std::string TLiteParser::WordOf(const TLiteToken &token)
{
    if ((token.Kind == TLiteTokenKind::Ident && !token.Quoted) || token.Kind == TLiteTokenKind::Keyword)
        return LowerCaseAscii(token.Text);
    return {};
}

TLiteToken TLiteParser::Peek()
{
    // Scan changes no parser state but FPos, so restoring it undoes the read. The token is scanned
    // a second time when Next follows.
    const size_t saved = FPos;
    TLiteToken t = Next();
    FPos = saved;
    return t;
}

TLiteToken TLiteParser::Next()
{
    // End is never skipped, so the loop always ends. Once the text is used up, every call returns
    // End at the text's length.
    for (;;) {
        TLiteToken t = Scan();
        if (t.Kind == TLiteTokenKind::Blank && FOptions.SkipBlanks)
            continue;
        if (t.Kind == TLiteTokenKind::Comment && FOptions.SkipComments)
            continue;
        return t;
    }
}

TLiteToken TLiteParser::Scan()
{
    TLiteToken tok;
    // Offset is recorded before any branch, so every token, End included, knows where it starts.
    tok.Offset = FPos;
    const std::string_view t = FText;
    if (FPos >= t.size()) {
        tok.Kind = TLiteTokenKind::End;
        return tok;
    }
    const size_t start = FPos;
    const unsigned char c = static_cast<unsigned char>(t[FPos]);
    // finish sets kind, Length and Text from the source bytes and moves FPos past them. Branches
    // that reshape Text afterwards leave Length counting source bytes.
    auto finish = [&](TLiteTokenKind kind, size_t len) {
        tok.Kind = kind;
        tok.Length = len;
        tok.Text = std::string(t.substr(start, len));
        FPos = start + len;
        return tok;
    };

    if (std::isspace(c)) {
        size_t i = start;
        while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i])))
            ++i;
        return finish(TLiteTokenKind::Blank, i - start);
    }
    // A line comment keeps its newline. Without one it runs to the end of the text and is marked
    // unterminated.
    if (c == '-' && start + 1 < t.size() && t[start + 1] == '-') {
        size_t i = t.find('\n', start);
        tok.Unterminated = i == std::string_view::npos;
        i = i == std::string_view::npos ? t.size() : i + 1;
        return finish(TLiteTokenKind::Comment, i - start);
    }
    if (c == '/' && start + 1 < t.size() && t[start + 1] == '*') {
        size_t i = t.find("*/", start + 2);
        tok.Unterminated = i == std::string_view::npos;
        i = i == std::string_view::npos ? t.size() : i + 2;
        return finish(TLiteTokenKind::Comment, i - start);
    }
    if (c == '\'') {
        // Length counts the quotes even when Text is stripped. With KeepStringQuotes false,
        // 'it''s' gives Text it's and Length 7.
        finish(TLiteTokenKind::String, QuotedLength(t, start, '\'', &tok.Unterminated));
        if (!FOptions.KeepStringQuotes)
            tok.Text = Unquote(tok.Text, '\'', '\'');
        return tok;
    }
    // X' or x' opens a blob literal, and the leading letter is added to the quoted length. Text
    // always keeps the letter and the quotes, whatever KeepStringQuotes says. This test comes
    // before words, so an x followed by any other byte starts an identifier.
    if ((c == 'x' || c == 'X') && start + 1 < t.size() && t[start + 1] == '\'') {
        finish(TLiteTokenKind::String, 1 + QuotedLength(t, start + 1, '\'', &tok.Unterminated));
        return tok;
    }
    // Double quotes and backticks always quote a name. '[' does so only under BracketQuotes;
    // otherwise it falls through to the one-byte symbol at the end.
    if (c == '"' || c == '`' || (c == '[' && FOptions.BracketQuotes)) {
        const char close = c == '[' ? ']' : static_cast<char>(c);
        finish(TLiteTokenKind::Ident, QuotedLength(t, start, close, &tok.Unterminated));
        tok.Quoted = true;
        return tok;
    }
    const char dec = FOptions.DecimalSeparator;
    // A number starts with a digit, or with the decimal separator followed by a digit. With '.' as
    // the separator, .5 is a number and a lone '.' is a symbol.
    if (std::isdigit(c) || (c == static_cast<unsigned char>(dec) && start + 1 < t.size() &&
                            std::isdigit(static_cast<unsigned char>(t[start + 1])))) {
        size_t i = start;
        // 0x takes hex digits only. A 0x with no hex digit after it is still a two-byte Number
        // token.
        if (c == '0' && i + 1 < t.size() && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
            i += 2;
            while (i < t.size() && std::isxdigit(static_cast<unsigned char>(t[i])))
                ++i;
            return finish(TLiteTokenKind::Number, i - start);
        }
        // Underscores may sit among the integer digits, as in 1_000, but not in the fraction or
        // the exponent.
        while (i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '_'))
            ++i;
        if (i < t.size() && t[i] == dec) {
            ++i;
            while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
                ++i;
        }
        // The exponent is taken only when a digit follows e, e+ or e-, so in 1e the number ends at
        // 1 and e starts a word. Example: .5e3 leaves i at start, because '.' is not a digit, then
        // the separator step takes .5 and the exponent takes e3, giving length 4.
        if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
            size_t j = i + 1;
            if (j < t.size() && (t[j] == '+' || t[j] == '-'))
                ++j;
            if (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) {
                i = j;
                while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
                    ++i;
            }
        }
        return finish(TLiteTokenKind::Number, i - start);
    }
    if (IsIdentStart(c)) {
        size_t i = start;
        while (i < t.size() && IsSqlWordChar(static_cast<unsigned char>(t[i])))
            ++i;
        finish(TLiteTokenKind::Ident, i - start);
        // The list is looked up even when RecognizeKeywords is false; only the token kind and the
        // upper-casing depend on that option.
        const bool keyword = FOptions.Keywords == TLiteParserOptions::TKeywordList::Short ? IsShortListKeyword(tok.Text)
                                                                                          : IsKeyword(tok.Text);
        if (FOptions.RecognizeKeywords && keyword) {
            tok.Kind = TLiteTokenKind::Keyword;
            // Only Text is upper-cased. Offset and Length still cover the word as written, so
            // Source().substr(Offset, Length) recovers it.
            tok.Text = UpperCaseAscii(tok.Text);
        }
        return tok;
    }
    // Symbols: the longest operator that matches; ':' always stands alone so that "::" is two tokens.
    static constexpr std::string_view kOps[] = {"->>", "||", "<=", ">=", "<>", "!=", "==", "<<", ">>", "->"};
    // Entries are tried in order, so "->>" must stay before "->" to win. Any byte matched by none,
    // ':' included, becomes a one-byte Symbol.
    for (std::string_view op : kOps)
        if (t.substr(start, op.size()) == op)
            return finish(TLiteTokenKind::Symbol, op.size());
    return finish(TLiteTokenKind::Symbol, 1);
}
