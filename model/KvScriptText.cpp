/*
 * Byte-level text helpers for scripts: a field splitter whose token matches ASCII letters in
 * either case, a hex encoder and a 1-based search.
 */
#include "model/KvScriptText.h"

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool TokenAt(const std::string &s, size_t at, const std::string &token)
{
    if (s.size() - at < token.size())
        return false;
    for (size_t k = 0; k < token.size(); ++k)
        if (FoldAscii(s[at + k]) != FoldAscii(token[k]))
            return false;
    return true;
}

} // namespace

std::string SubStrWithTokenOfIndex(const std::string &Src, int64_t Index, const std::string &Token)
{
    // An empty token would never advance the scan.
    if (Index < 1 || Src.empty() || Token.empty())
        return {};
    int64_t field = 1;
    size_t begin = 0;
    size_t i = 0;
    while (i < Src.size()) {
        if (TokenAt(Src, i, Token)) {
            if (field == Index)
                return Src.substr(begin, i - begin);
            ++field;
            // The whole token is skipped, so matches never overlap: "aaa" split at "aa" gives
            // fields "" and "a".
            i += Token.size();
            begin = i;
        } else {
            ++i;
        }
    }
    // Src "aXbxc", Token "x", Index 3: both separators match, begin ends at 4 and the last field
    // is "c".
    return field == Index ? Src.substr(begin) : std::string();
}

std::string StrToHex(const std::string &str)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(str.size() * 2);
    // Unsigned bytes keep each shift in 0..15: byte 0x4F gives "4F".
    for (unsigned char b : str) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

int64_t PosEx(const std::string &SubStr, const std::string &S, int64_t Offset)
{
    if (SubStr.empty() || S.empty() || Offset < 1 || uint64_t(Offset) > S.size())
        return 0;
    const size_t p = S.find(SubStr, size_t(Offset - 1));
    // "bc" in "abcabc" from Offset 3 is found at index 4 and returned as 5.
    return p == std::string::npos ? 0 : int64_t(p) + 1;
}
