#pragma once
// A list of text lines with a change notification: the SQL of a component.
#include <functional>
#include <string>
#include <vector>

class TDbStrings {
public:
    std::function<void()> OnChange;

    int Count() const { return static_cast<int>(FLines.size()); }
    const std::string &operator[](int i) const { return FLines.at(static_cast<size_t>(i)); }
    void Add(const std::string &line);
    void Clear();
    // The lines joined by "\n" (no line end after the last one).
    std::string Text() const;
    // Replaces the lines with the text split at "\n" (a "\r" before it is dropped).
    void SetText(const std::string &text);
    const std::vector<std::string> &Lines() const { return FLines; }

private:
    void Changed();
    std::vector<std::string> FLines;
};
