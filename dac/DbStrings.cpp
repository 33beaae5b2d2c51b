/*
 * Holds SQL as lines and fires OnChange after every mutation, so the owning component reparses.
 * Text and SetText convert between the lines and one string.
 */
#include "dac/DbStrings.h"

void TDbStrings::Changed()
{
    if (OnChange)
        OnChange();
}

void TDbStrings::Add(const std::string &line)
{
    FLines.push_back(line);
    Changed();
}

void TDbStrings::Clear()
{
    FLines.clear();
    Changed();
}

std::string TDbStrings::Text() const
{
    std::string text;
    for (size_t i = 0; i < FLines.size(); ++i) {
        if (i)
            text += '\n';
        text += FLines[i];
    }
    return text;
}

void TDbStrings::SetText(const std::string &text)
{
    FLines.clear();
    size_t start = 0;
    // A trailing "\n" adds no empty last line: "a\nb\n" gives two lines, while "a\n\nb" keeps its
    // empty middle one. Empty text gives no lines.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            if (start < text.size())
                FLines.push_back(text.substr(start));
            break;
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        FLines.push_back(std::move(line));
        start = end + 1;
    }
    Changed();
}
