#include "sqlite/LiteStatementEnd.h"

#include "base/TextUtil.h"

namespace {

// The words that matter to the rule; everything else is Other.
enum TWord : int { wSemi, wBlank, wOther, wExplain, wCreate, wTemp, wTrigger, wEnd };

// The states of the rule: Invalid (nothing yet), Start (after a ';'), Normal, Explain, Create (CREATE
// [TEMP]), Trigger (inside a trigger), Semi (a ';' inside it), End (";END" inside it).
enum TState : int { sInvalid, sStart, sNormal, sExplain, sCreate, sTrigger, sSemi, sEndSeen };

constexpr TState Next[8][8] = {
    //            Semi     Blank     Other     Explain   Create    Temp      Trigger   End
    /*Invalid*/ {sStart, sInvalid, sNormal, sExplain, sCreate, sNormal, sNormal, sNormal},
    /*Start  */ {sStart, sStart, sNormal, sExplain, sCreate, sNormal, sNormal, sNormal},
    /*Normal */ {sStart, sNormal, sNormal, sNormal, sNormal, sNormal, sNormal, sNormal},
    /*Explain*/ {sStart, sExplain, sExplain, sNormal, sCreate, sNormal, sNormal, sNormal},
    /*Create */ {sStart, sCreate, sNormal, sNormal, sNormal, sCreate, sTrigger, sNormal},
    /*Trigger*/ {sSemi, sTrigger, sTrigger, sTrigger, sTrigger, sTrigger, sTrigger, sTrigger},
    /*Semi   */ {sSemi, sSemi, sTrigger, sTrigger, sTrigger, sTrigger, sTrigger, sEndSeen},
    /*End    */ {sStart, sEndSeen, sTrigger, sTrigger, sTrigger, sTrigger, sTrigger, sTrigger},
};

TWord WordOf(std::string_view w)
{
    if (SameTextAscii(w, "create"))
        return wCreate;
    if (SameTextAscii(w, "trigger"))
        return wTrigger;
    if (SameTextAscii(w, "temp") || SameTextAscii(w, "temporary"))
        return wTemp;
    if (SameTextAscii(w, "end"))
        return wEnd;
    if (SameTextAscii(w, "explain"))
        return wExplain;
    return wOther;
}

} // namespace

TLiteStatementEnd LiteStatementEnd(std::string_view text, size_t from)
{
    TLiteStatementEnd r;
    const size_t n = text.size();
    TState state = sInvalid;
    size_t i = from;
    while (i < n) {
        const char c = text[i];
        TWord word = wOther;
        if (c == ';') {
            word = wSemi;
            ++i;
        } else if (IsSqlBlank(c)) {
            word = wBlank;
            ++i;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            const size_t eol = text.find('\n', i);
            i = eol == std::string_view::npos ? n : eol + 1;
            word = wBlank;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const size_t close = text.find("*/", i + 2);
            i = close == std::string_view::npos ? n : close + 2;
            word = wBlank;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            // A doubled quote reads as two quoted parts in a row, which changes nothing here.
            const size_t close = text.find(c == '[' ? ']' : c, i + 1);
            i = close == std::string_view::npos ? n : close + 1;
        } else if (IsSqlWordChar(static_cast<unsigned char>(c))) {
            const size_t w = i;
            while (i < n && IsSqlWordChar(static_cast<unsigned char>(text[i])))
                ++i;
            // Only these short words matter; longer ones are never compared.
            if (i - w <= 9)
                word = WordOf(text.substr(w, i - w));
        } else {
            ++i;
        }
        if (word != wSemi && word != wBlank)
            r.Empty = false;
        state = Next[state][word];
        if (state == sStart && word == wSemi) {
            r.End = i;
            r.Semicolon = true;
            return r;
        }
    }
    r.End = n;
    return r;
}
