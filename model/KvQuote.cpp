#include "model/KvQuote.h"

#include "base/TextUtil.h"

// The access layer quotes the statements it writes with the same rule; one implementation serves both.
std::string KvQuoteName(std::string_view name) { return QuoteSqlName(name); }

std::string KvQuoteText(std::string_view value) { return QuoteSqlText(value); }

std::string KvUnbracket(std::string_view name)
{
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        return std::string(name.substr(1, name.size() - 2));
    return std::string(name);
}
