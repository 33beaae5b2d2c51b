/*
 * Cuts the text between a begin and an end marker out of a string, once ignoring ASCII case and
 * once matching exactly; both give an empty string for an empty marker or one not found.
 */
#include "model/KvTextBetween.h"

#include "base/TextUtil.h"

std::string stringbetween(const std::string &input, const std::string &beginnStr, const std::string &endStr)
{
    if (beginnStr.empty() || endStr.empty())
        return {};
    const std::string low = LowerCaseAscii(input);
    const size_t p = low.find(LowerCaseAscii(beginnStr));
    if (p == std::string::npos)
        return {};
    const size_t start = p + beginnStr.size();
    // The end marker is searched only from just after the begin marker, so input "a[B]c" with "["
    // and "]" gives "B".
    const size_t q = low.find(LowerCaseAscii(endStr), start);
    if (q == std::string::npos)
        return {};
    return input.substr(start, q - start);
}

std::string GetSubStringBetween(const std::string &aString, const std::string &beginstr, const std::string &endstr)
{
    if (beginstr.empty() || endstr.empty())
        return {};
    const size_t p = aString.find(beginstr);
    if (p == std::string::npos || aString.find(endstr) == std::string::npos)
        return {};
    const size_t start = p + beginstr.size();
    const size_t q = aString.find(endstr.front(), start);
    if (q == std::string::npos)
        return {};
    return aString.substr(start, q - start);
}
