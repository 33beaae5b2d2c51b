#pragma once
// One column data type offered by the column dialog, with the length rules the dialog applies.
#include <cstdint>
#include <string>

class TKvDataTypeInfo {
public:
    std::string Name;
    int32_t MaxLen = 0;
    int32_t MinLen = 0;
    int32_t DefaultLen = 0;
    // The type takes a number of decimal places.
    bool HasJD = false;

    // The column dialog does not let the user change a fixed length.
    bool IsFixedLength() const { return MinLen == MaxLen && MaxLen == DefaultLen; }
};
