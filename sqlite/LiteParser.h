#pragma once
// A tokenizer for the SQLite dialect. Every choice that differs between callers is an explicit option.
#include <cstddef>
#include <string>
#include <string_view>

enum class TLiteTokenKind {
    End,
    Blank, // white space
    Comment, // "-- ..." up to the line end (included), or "/* ... */" (unterminated runs to the end)
    Ident, // a name; a quoted name ("x", [x], `x`) keeps its quotes in Text
    Keyword, // a reserved word of the dialect, Text in upper case
    Number, // 12, 1.5, .5e3, 0x1F
    String, // '...' or a blob literal X'..'; quotes kept or stripped as the options say
    Symbol, // operators and punctuation, one or more characters
};

struct TLiteToken {
    TLiteTokenKind Kind = TLiteTokenKind::End;
    std::string Text; // as the options shape it
    size_t Offset = 0; // byte offset of the token in the source
    size_t Length = 0; // bytes of source the token covers
    bool Quoted = false; // an Ident written in quotes or brackets
    // The text ends before the token does: a string, blob literal, quoted name or /* comment without its
    // closing quote or "*/", or a -- comment without a line end. Such a token swallows whatever follows it.
    bool Unterminated = false;
};

struct TLiteParserOptions {
    bool SkipBlanks = true;
    bool SkipComments = true;
    // True: a string token's Text is the literal as written, quotes and doubled quotes included.
    // False: the quotes are removed and each doubled quote becomes one.
    bool KeepStringQuotes = true;
    // True: keywords come as Keyword tokens in upper case; false: they are plain Ident tokens as written.
    bool RecognizeKeywords = true;
    // Which words are keywords: the dialect's reserved words, or the short list of the schema-text
    // parser (ALL, AND, AS, ... WHERE), under which PRIMARY, UNIQUE, DEFAULT and NULL are plain words.
    enum class TKeywordList { Dialect, Short } Keywords = TKeywordList::Dialect;
    // True: [x] is one quoted name. False: "[" and "]" come as symbols and the name between them alone.
    bool BracketQuotes = true;
    char DecimalSeparator = '.';
};

class TLiteParser {
public:
    explicit TLiteParser(std::string_view text, TLiteParserOptions options = {});

    // The next token; End (repeatedly) once the text is used up.
    TLiteToken Next();
    // The next token without consuming it.
    TLiteToken Peek();
    size_t Position() const { return FPos; }
    std::string_view Source() const { return FText; }

    static bool IsKeyword(std::string_view word);
    static bool IsShortListKeyword(std::string_view word);
    // Removes the quotes of a quoted name and undoes doubled quotes: "a""b" -> a"b, [x] -> x.
    static std::string UnquoteName(std::string_view name);
    // The name a token stands for: a quoted name or a string without its quotes, else the token as written.
    static std::string NameOf(const TLiteToken &token);
    // A bare word (or keyword) in ASCII lower case; empty for a quoted name, a string, a number or
    // punctuation, which are never keywords.
    static std::string WordOf(const TLiteToken &token);

private:
    TLiteToken Scan();
    std::string_view FText;
    TLiteParserOptions FOptions;
    size_t FPos = 0;
};
