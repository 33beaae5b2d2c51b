#pragma once
// A value as the data-access layer passes it: parameters, field values, metadata cells.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using TBytes = std::vector<uint8_t>;

// A date-time number: days since 1899-12-30, the fraction being the time of day.
struct TDateTime {
    double Value = 0;
    bool operator==(const TDateTime &) const = default;
};

// A blob object: its data, shared between a field and the statements that read it.
struct TBlobData {
    std::string Data;
};

// Stands for a reference to an object that is neither a blob nor convertible.
struct TOpaqueObject {
    const void *Ptr = nullptr;
    bool operator==(const TOpaqueObject &) const = default;
};

enum class TVarType { Empty, Null, Boolean, Integer, Float, String, Bytes, DateTime, Blob, Object };

class TVariant {
public:
    TVariant() = default;
    static TVariant Null();
    TVariant(bool v) : FValue(v) {}
    TVariant(int v) : FValue(int64_t(v)) {}
    TVariant(int64_t v) : FValue(v) {}
    TVariant(double v) : FValue(v) {}
    TVariant(const char *v) : FValue(std::string(v)) {}
    TVariant(std::string v) : FValue(std::move(v)) {}
    TVariant(TBytes v) : FValue(std::move(v)) {}
    TVariant(TDateTime v) : FValue(v) {}
    TVariant(std::shared_ptr<TBlobData> v) : FValue(std::move(v)) {}
    TVariant(TOpaqueObject v) : FValue(v) {}

    TVarType Type() const;
    bool IsEmpty() const { return Type() == TVarType::Empty; }
    bool IsNull() const { return Type() == TVarType::Null; }
    bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }

    // Conversions in the manner of the class library: text parses, numbers convert, empty is zero.
    // A conversion that cannot be made raises "Cannot convert type".
    std::string AsString() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;

    const TBytes *Bytes() const { return std::get_if<TBytes>(&FValue); }
    const std::shared_ptr<TBlobData> *Blob() const { return std::get_if<std::shared_ptr<TBlobData>>(&FValue); }
    const TOpaqueObject *Object() const { return std::get_if<TOpaqueObject>(&FValue); }

    bool operator==(const TVariant &o) const { return FValue == o.FValue; }

private:
    struct TNullTag {
        bool operator==(const TNullTag &) const = default;
    };
    using Storage = std::variant<std::monostate, TNullTag, bool, int64_t, double, std::string, TBytes, TDateTime,
                                 std::shared_ptr<TBlobData>, TOpaqueObject>;
    Storage FValue;
};

// A real as people read it: the shortest digits that read back as the same double, in plain decimal
// notation when 1e-4 <= |v| < 1e15 (a whole number keeps ".0": "300000.0"), in scientific notation
// outside that range ("1e-300", "1e+21"); "0.0" for zero, "NAN", "INF" and "-INF" for the rest.
std::string FloatToText(double v);
// The same text into buf, which holds FloatTextSize bytes; returns its end.
constexpr size_t FloatTextSize = 64;
char *FloatToText(double v, char *buf);

// A real rounded to the nearest 64-bit integer, halves away from zero. NaN, an infinity or a real outside
// [-2^63, 2^63) raises "'<text>' is not a valid integer value", text being what the real was read from
// (its FloatToText when not given).
int64_t RoundToInt64(double v, std::string_view text);
int64_t RoundToInt64(double v);
