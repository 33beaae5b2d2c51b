#include "model/KvQuote.h"

namespace {
std::string Enclose(std::string_view s, char open, char close, char doubled)
{
    std::string r;
    r.reserve(s.size() + 2);
    r += open;
    for (char c : s) {
        if (c == doubled)
            r += c;
        r += c;
    }
    r += close;
    return r;
}
} // namespace

std::string KvQuoteName(std::string_view name)
{
    if (name.find(']') == std::string_view::npos)
        return Enclose(name, '[', ']', '\0');
    return Enclose(name, '"', '"', '"');
}

std::string KvQuoteText(std::string_view value) { return Enclose(value, '\'', '\'', '\''); }

std::string KvUnbracket(std::string_view name)
{
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        return std::string(name.substr(1, name.size() - 2));
    return std::string(name);
}
