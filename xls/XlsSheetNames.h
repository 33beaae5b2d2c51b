#pragma once
// Worksheet names as a workbook accepts them: not empty, at most 31 characters, none of []:*?/\ , not
// starting or ending with an apostrophe, and unique in the workbook ignoring letter case (Unicode case
// folding, every letter, as spreadsheet programs compare them).
#include <string>
#include <unordered_set>

class TXlsSheetNames {
public:
    static constexpr size_t MaxUnits = 31;

    // The valid name for wanted: forbidden characters become '_', an empty name becomes "Sheet", a long
    // name is cut, and a name already taken gets " (2)", " (3)", ... (cut further to make room).
    // The result is taken.
    std::u16string Take(const std::u16string &wanted);
    // The first name a table continued over several sheets takes for part (2, 3, ...): "<name> (part)".
    std::u16string TakePart(const std::u16string &wanted, int part);

private:
    // Takes name unless a name equal to it ignoring case is taken.
    bool TakeIfFree(const std::u16string &name);
    std::unordered_set<std::string> FTaken; // folded
};
