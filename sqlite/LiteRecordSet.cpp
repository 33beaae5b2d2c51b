/*
 * Turns an SQLite statement into a described result that is fetched in blocks. PrepareCursor
 * prepares the command and sets the result kind, ExecuteForCursor takes the first step, and
 * DescribeFields builds FFields from each column's declared type through DescribeDeclaredType,
 * ApplySizeClass and FieldSizeOf. FetchMore and FetchBlock then step the statement and copy rows
 * into FRows, which grows or, for a forward-only reader, refills one block. FCommand's cursor
 * state and FExplicitPrepared decide when the statement is released: one not prepared explicitly
 * is unprepared as soon as it is fully read. Public steps hold the connection's recursive lock, so
 * a disconnect waits for them.
 */
#include "sqlite/LiteRecordSet.h"

#include "base/DateTimeUtil.h"
#include "sqlite/LiteConnection.h"
#include "base/TextUtil.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>
#include <mutex>
#include <optional>

namespace {
// With no connection there is no lock. The mutex is recursive, so Open can hold it while
// ExecuteForCursor, FetchMore and FetchBlock lock it again on the same thread.
std::optional<std::unique_lock<std::recursive_mutex>> LockOf(TLiteConnection *c)
{
    if (!c)
        return std::nullopt;
    return std::unique_lock<std::recursive_mutex>(c->Lock());
}

// A null column text becomes empty, so callers test names and types with empty().
std::string ColumnText(const char *p) { return p ? p : ""; }

// The integer at the start of the trimmed text; 0 when it is not one.
int ReadDeclaredNumber(const std::string &text)
{
    // Only a whole integer counts: " 8 " gives 8, while "8a", an empty text and a value too big
    // for int give 0. from_chars also takes no leading '+'.
    const std::string t = TrimText(text);
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && p == t.data() + t.size() ? v : 0;
}

bool Contains(const std::string &s, const char *word) { return s.find(word) != std::string::npos; }
} // namespace

void DescribeDeclaredType(const std::string &declType, const TLiteTypeRule &rule, int &dataType, int &length,
                          int &scale)
{
    const std::string upper = UpperCaseAscii(declType);
    std::string name = upper;
    length = 0;
    scale = 0;
    // Only the first '(' and the first ')' are used, and the name is the text before '(' as it
    // stands. A ')' before the '(' leaves the arguments empty, so length and scale stay 0.
    const size_t open = upper.find('(');
    const size_t close = upper.find(')');
    if (open != std::string::npos && close != std::string::npos) {
        name = upper.substr(0, open);
        const std::string args = close > open ? TrimText(upper.substr(open + 1, close - open - 1)) : std::string();
        const size_t comma = args.find(',');
        // Example: DECIMAL(10,2) gives name DECIMAL, length 10 and scale 2; VARCHAR(100) gives
        // length 100 and scale 0.
        if (comma != std::string::npos) {
            length = ReadDeclaredNumber(args.substr(0, comma));
            scale = ReadDeclaredNumber(args.substr(comma + 1));
        } else {
            length = ReadDeclaredNumber(args);
        }
    }
    // Lengths that do not fit the description's 16 bits count as none.
    if (length < 0 || length > 65535)
        length = 0;
    if (scale < 0 || scale > 65535)
        scale = 0;
    // The declared values are set aside and length and scale reset, so only the branches that use
    // them (CHAR, the NUMERIC family, BINARY) report any.
    const int declLength = length;
    const int declScale = scale;
    length = 0;
    scale = 0;
    // Tests run in order and the first match wins. INT is tested before CHAR, so any name
    // containing INT is a large integer, and only exactly TINYINT or SMALLINT is small.
    if (name == "TINYINT" || name == "SMALLINT") {
        dataType = fdtSmallint;
    } else if (Contains(name, "INT")) {
        // Every integer column is read whole: no value is cut to 32 bits.
        dataType = fdtLargeint;
    } else if (Contains(name, "CHAR")) {
        dataType = fdtString;
        length = declLength;
    } else if (Contains(name, "TEXT") || Contains(name, "CLOB")) {
        dataType = fdtMemo;
    } else if (Contains(name, "BLOB")) {
        dataType = fdtBlob;
    } else if (Contains(name, "REAL") || Contains(name, "FLOA") || Contains(name, "DOUB")) {
        dataType = fdtFloat;
    } else if (name == "NUMERIC" || name == "DECIMAL" || name == "NUMBER") {
        if (rule.EnableFMTBCD) {
            dataType = fdtFmtBcd;
            // FMTBCD takes precedence over BCD. Precision 1 to 32 is kept, else 32, and the scale
            // is capped by the precision: NUMERIC(40,6) gives 32 and 6, and NUMERIC(5,9) gives 5
            // and 5.
            length = declLength >= 1 && declLength <= 32 ? declLength : 32;
            scale = std::min(length, declScale);
        } else if (rule.EnableBCD) {
            dataType = fdtBcd;
            // BCD keeps precision 1 to 18, else 18, and caps the scale at 4, so DECIMAL(20,6)
            // gives 18 and 4. With neither option on, the family reads as float.
            length = declLength >= 1 && declLength <= 18 ? declLength : 18;
            scale = declScale <= 4 ? declScale : 4;
        } else {
            dataType = fdtFloat;
        }
    } else if (name == "MONEY") {
        dataType = fdtCurrency;
    } else if (name.compare(0, 4, "BOOL") == 0) {
        // Any name starting with BOOL, such as BOOLEAN, lands here.
        dataType = fdtBoolean;
    } else if (name == "BINARY" || name == "VARBINARY") {
        dataType = fdtBytes;
        length = declLength;
    } else if (name == "DATE") {
        dataType = fdtDate;
    } else if (name == "TIME") {
        dataType = fdtTime;
    } else if (name == "TIMESTAMP" || name == "DATETIME") {
        dataType = fdtDateTime;
    } else {
        // Any other name is a string with length 0, which ApplySizeClass then sizes.
        dataType = fdtString;
    }
}

void ApplySizeClass(const TLiteTypeRule &rule, int &dataType, int &length)
{
    // Length 0 means none was declared and becomes 4095. A length of 255 or more makes a memo,
    // unless LongStrings is on and the length is at most 4095. Otherwise 32 or more makes a heap
    // string unless FlatBuffers is on. Example: VARCHAR(300) is a memo without LongStrings and a
    // heap string with it; VARCHAR(20) stays a plain string.
    if (dataType == fdtString) {
        if (length == 0)
            length = 4095;
        if (length >= 255 && (!rule.LongStrings || length > 4095))
            dataType = fdtMemo;
        else if (length >= 32 && !rule.FlatBuffers)
            dataType = fdtHeapString;
    } else if (dataType == fdtBytes) {
        // Bytes with no length or more than 4095 become a blob; 32 or more become heap bytes
        // unless FlatBuffers is on.
        if (length == 0 || length > 4095)
            dataType = fdtBlob;
        else if (length >= 32 && !rule.FlatBuffers)
            dataType = fdtHeapBytes;
    }
    // The wide kinds are chosen only after sizing, and only the three string kinds change; bytes
    // and blobs are untouched.
    if (rule.UseUnicode) {
        if (dataType == fdtString)
            dataType = fdtWideString;
        else if (dataType == fdtMemo)
            dataType = fdtWideMemo;
        else if (dataType == fdtHeapString)
            dataType = fdtHeapWideString;
    }
}

int FieldSizeOf(int dataType, int length)
{
    // The Size reported for a field. A string takes its length plus one, a wide string two per
    // character plus two, and bytes their length plus two. Every kind without a case, memo, blob
    // and the heap kinds included, counts 4.
    switch (dataType) {
    case fdtString:
        return length + 1;
    case fdtSmallint:
    case fdtBoolean:
        return 2;
    case fdtInteger:
        return 4;
    case fdtFloat:
    case fdtDate:
    case fdtTime:
    case fdtDateTime:
    case fdtLargeint:
    case fdtCurrency:
    case fdtBcd:
        return 8;
    case fdtBytes:
        return length + 2;
    case fdtWideString:
        return 2 * length + 2;
    case fdtFmtBcd:
        return 34;
    default:
        return 4;
    }
}

namespace {
// Reads an unsigned number of up to maxDigits digits at pos.
bool ReadNumber(std::string_view s, size_t &pos, int &value, int &digits, int maxDigits = 4)
{
    // Digits beyond maxDigits are left unread. Example: in 12345-01-02 the year reads as 1234, and
    // the '5' that follows fails the check for '-'.
    value = 0;
    digits = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && digits < maxDigits) {
        value = value * 10 + (s[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

void SkipBlanks(std::string_view s, size_t &pos)
{
    // Only spaces are skipped, not tabs or other white space.
    while (pos < s.size() && s[pos] == ' ')
        ++pos;
}

// "AM" or "PM" at pos (letter case ignored): 1 for AM, 2 for PM, 0 for neither.
int ReadAmPm(std::string_view s, size_t &pos)
{
    // Two bytes must remain. am, Pm and the like are read alike, and pos moves only on a match.
    if (pos + 2 > s.size())
        return 0;
    const std::string w = UpperCaseAscii(s.substr(pos, 2));
    if (w != "AM" && w != "PM")
        return 0;
    pos += 2;
    return w == "AM" ? 1 : 2;
}

// A time at pos: hours, optionally ":" minutes, ":" seconds, fraction; AM or PM before or after.
// needColon: a time standing alone must show a colon or AM/PM to count as one.
bool ReadTime(std::string_view s, size_t &pos, double &fraction, bool needColon)
{
    size_t p = pos;
    // A leading AM or PM, as in "PM 7:30", is read first. A trailing one is looked for only when
    // none leads.
    int ampm = ReadAmPm(s, p);
    SkipBlanks(s, p);
    int h, m = 0, sec = 0, ms = 0, digits;
    if (!ReadNumber(s, p, h, digits, 2))
        return false;
    bool colon = false;
    if (p < s.size() && s[p] == ':') {
        ++p;
        colon = true;
        if (!ReadNumber(s, p, m, digits, 2))
            return false;
        if (p < s.size() && s[p] == ':') {
            ++p;
            if (!ReadNumber(s, p, sec, digits, 2))
                return false;
            // A fraction needs a digit after the '.'. Its first three digits give milliseconds,
            // scaled by how many there are: .5 gives 500, .25 gives 250, and .1234 gives 123 with
            // the 4 skipped.
            if (p + 1 < s.size() && s[p] == '.' && std::isdigit(static_cast<unsigned char>(s[p + 1]))) {
                ++p;
                int frac = 0;
                ReadNumber(s, p, frac, digits, 3);
                ms = digits == 1 ? frac * 100 : digits == 2 ? frac * 10 : frac;
                while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])))
                    ++p;
            }
        }
    }
    if (!ampm) {
        // A trailing AM or PM may follow blanks. p moves only when one is found, so blanks alone
        // are not consumed.
        size_t q = p;
        SkipBlanks(s, q);
        if (const int after = ReadAmPm(s, q)) {
            ampm = after;
            p = q;
        }
    }
    // Standing alone, a bare number such as 7 is not a time, while 7 PM or 7:00 is.
    if (needColon && !colon && !ampm)
        return false;
    if (ampm) {
        if (h < 1 || h > 12)
            return false;
        // 12-hour clock: 7 PM gives 19, 12 AM gives 0 and 12 PM gives 12. An hour of 0 or 13 with
        // AM or PM fails.
        h = h % 12 + (ampm == 2 ? 12 : 0);
    }
    if (h > 23 || m > 59 || sec > 59)
        return false;
    fraction = EncodeTime(h, m, sec, ms).Value;
    // pos moves only on success, so a failed read leaves the caller's position where it was.
    pos = p;
    return true;
}

int CurrentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // The year comes from the local clock; localtime_r is the POSIX reentrant form.
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

// A date at pos: year-month-day, or month-day of the current year.
bool ReadDate(std::string_view s, size_t &pos, double &days)
{
    size_t p = pos;
    int a, b, c, da, db, dc;
    // The first number takes up to four digits and must be followed by '-'.
    if (!ReadNumber(s, p, a, da) || p >= s.size() || s[p] != '-')
        return false;
    ++p;
    if (!ReadNumber(s, p, b, db, 2))
        return false;
    int year, month, day;
    if (p < s.size() && s[p] == '-') {
        size_t q = p + 1;
        if (!ReadNumber(s, q, c, dc, 2))
            return false;
        p = q;
        year = a;
        month = b;
        day = c;
        // A year of one or two digits takes the current century. With current year Y, a year
        // written 24 reads as Y/100*100+24.
        if (da <= 2)
            year += CurrentYear() / 100 * 100;
    } else {
        // Without a third part the text is month-day in the current year, and the first number may
        // have at most two digits; a four-digit first number with only two parts is rejected.
        if (da > 2)
            return false;
        year = CurrentYear();
        month = a;
        day = b;
    }
    // An invalid combination fails here and pos stays unmoved.
    if (!IsValidDate(year, month, day))
        return false;
    days = EncodeDate(year, month, day).Value;
    pos = p;
    return true;
}
} // namespace

bool TryParseDateTimeText(std::string_view text, TDateTime &result)
{
    // Surrounding blanks are trimmed first, so pos == s.size() means nothing but the value was
    // present.
    const std::string trimmed = TrimText(text);
    const std::string_view s = trimmed;
    if (s.empty())
        return false;
    size_t pos = 0;
    double days = 0;
    // A date is tried first: either a date alone, or a date and a time joined by blanks or by one
    // T.
    if (ReadDate(s, pos, days)) {
        if (pos == s.size()) {
            result = TDateTime{days};
            return true;
        }
        size_t p = pos;
        // The T counts only directly after the date. After that, p > pos demands a separator, so a
        // date followed at once by any other byte is not read as a date with a time.
        SkipBlanks(s, p);
        // ISO 8601 joins date and time with a "T", as the engine's date functions accept.
        if (p == pos && p < s.size() && (s[p] == 'T' || s[p] == 't'))
            ++p;
        double time = 0;
        // needColon is false here, so after a date a bare hour such as 7 is accepted. For a day
        // count below zero the time is subtracted, so the size of the fraction still measures the
        // time of day.
        if (p > pos && ReadTime(s, p, time, false)) {
            // Whatever follows a readable time is ignored.
            result = TDateTime{days >= 0 ? days + time : days - time};
            return true;
        }
    }
    // A failed date, or a date followed by unreadable text, falls back to reading the whole text
    // as a time alone, which must use all of it.
    pos = 0;
    double time = 0;
    if (ReadTime(s, pos, time, true) && pos == s.size()) {
        result = TDateTime{time};
        return true;
    }
    return false;
}

std::string SqlLiteralOf(const TLiteCell &cell)
{
    // The cell kind picks the literal form; a null cell and any kind without a case give NULL.
    switch (cell.Kind) {
    case ckInteger:
        return std::to_string(cell.Int);
    case ckFloat: {
        // NaN has no literal and becomes NULL. Infinities become exponents too large for a double,
        // which read back as infinite.
        if (std::isnan(cell.Float))
            return "NULL";
        if (std::isinf(cell.Float))
            return cell.Float > 0 ? "9e999" : "-9e999";
        return FloatToText(cell.Float);
    }
    case ckText: {
        // Quotes inside are doubled, so it's becomes 'it''s'. Every other byte goes out unchanged.
        std::string r = "'";
        for (char ch : cell.Bytes) {
            r += ch;
            if (ch == '\'')
                r += '\'';
        }
        return r + "'";
    }
    case ckBlob: {
        // Each byte becomes two upper-case hex digits, high half first: bytes 0x0A and 0xFF give
        // X'0AFF', and an empty blob gives X''.
        static const char hex[] = "0123456789ABCDEF";
        std::string r = "X'";
        for (unsigned char b : cell.Bytes) {
            r += hex[b >> 4];
            r += hex[b & 15];
        }
        return r + "'";
    }
    default:
        return "NULL";
    }
}

TLiteRecordSet::TLiteRecordSet() = default;

TLiteRecordSet::~TLiteRecordSet()
{
    // Close may raise and a destructor must not, so its error is dropped; the statement is
    // unprepared either way.
    try {
        Close();
    } catch (...) {}
    FCommand.Unprepare();
}

void TLiteRecordSet::SetConnection(TLiteConnection *connection)
{
    // The same connection keeps everything. A different one closes the result and drops the
    // prepared state before the command moves.
    if (connection == FCommand.Connection())
        return;
    Close();
    FExplicitPrepared = false;
    FResultKind = rkNone;
    FCommand.SetConnection(connection);
}

bool TLiteRecordSet::SetProperty(int prop, const TVariant &value)
{
    switch (prop) {
    case prUniDirectional:
        // UniDirectional and FetchAll exclude each other whatever the order of calls: turning
        // UniDirectional on clears FetchAll, and FetchAll cannot be set while UniDirectional is
        // on.
        UniDirectional = value.AsBoolean();
        if (UniDirectional)
            FetchAll = false;
        return true;
    case prFetchRows:
        FetchRows = static_cast<int>(value.AsInt64());
        return true;
    case prFetchAll:
        FetchAll = value.AsBoolean() && !UniDirectional;
        return true;
    case prLongStrings:
        LongStrings = value.AsBoolean();
        return true;
    case prFlatBuffers:
        FlatBuffers = value.AsBoolean();
        return true;
    case prExtendedFieldsInfo:
        ExtendedFieldsInfo = value.AsBoolean();
        return true;
    case prSqlLiteralMode:
        // Any nonzero number turns SqlLiteralMode on.
        SqlLiteralMode = value.AsInt64() != 0;
        return true;
    default:
        return false;
    }
}

TVariant TLiteRecordSet::GetProperty(int prop) const
{
    switch (prop) {
    case prUniDirectional:
        return UniDirectional;
    case prFetchRows:
        return FetchRows;
    case prFetchAll:
        return FetchAll;
    case prLongStrings:
        return LongStrings;
    case prFlatBuffers:
        return FlatBuffers;
    case prExtendedFieldsInfo:
        return ExtendedFieldsInfo;
    default:
        return {};
    }
}

void TLiteRecordSet::PrepareCursor()
{
    auto lock = LockOf(FCommand.Connection());
    FCommand.Prepare();
    // Any statement with result columns is a cursor; every other statement has no result.
    FResultKind = Lite.column_count(FCommand.Statement()) > 0 ? rkCursor : rkNoResult;
}

void TLiteRecordSet::UnprepareCursor()
{
    FCommand.Unprepare();
    FResultKind = rkNone;
}

void TLiteRecordSet::Prepare()
{
    // Repeated calls do nothing. Fields are described here only for a cursor, and Open reuses
    // them.
    if (FExplicitPrepared)
        return;
    PrepareCursor();
    FExplicitPrepared = true;
    if (FResultKind == rkCursor) {
        FFields.clear();
        FTables.clear();
        DescribeFields();
    }
}

void TLiteRecordSet::Unprepare()
{
    // Close runs while FExplicitPrepared still holds, so it keeps the statement and the fields;
    // both are then dropped here.
    Close();
    FExplicitPrepared = false;
    UnprepareCursor();
    FFields.clear();
    FTables.clear();
}

void TLiteRecordSet::ExecuteForCursor()
{
    auto lock = LockOf(FCommand.Connection());
    // A new execution clears the lost-statement mark that ReleaseStatement sets.
    FStatementLost = false;
    FCommand.InsideOpen = true;
    // A statement prepared by this call is this call's to release, on failure or when it has no
    // result.
    const bool preparedHere = !FCommand.IsPrepared();
    try {
        if (preparedHere)
            PrepareCursor();
        FCommand.Execute();
        if (FResultKind == rkCursor) {
            // Execute has already taken the first step. DONE means the result was empty and is
            // fully read; otherwise a row is waiting for FetchBlock.
            FCommand.SetCursorState(FCommand.LastStepResult() == SQLITE_DONE_CODE ? csFetched : csExecuted);
        } else if (preparedHere) {
            // A statement without result columns that was prepared here is released at once. The
            // kind stays rkNoResult, so Open sees that no cursor exists.
            FCommand.Unprepare();
            FResultKind = rkNoResult;
        }
    } catch (...) {
        // On any failure a statement prepared here is released, InsideOpen is cleared and
        // AfterExecute is told false before the error goes on.
        if (preparedHere)
            UnprepareCursor();
        FCommand.InsideOpen = false;
        if (FCommand.AfterExecute)
            FCommand.AfterExecute(false);
        throw;
    }
    FCommand.InsideOpen = false;
    if (FCommand.AfterExecute)
        FCommand.AfterExecute(true);
}

void TLiteRecordSet::Open()
{
    if (FActive)
        return;
    // Executing, describing and the first block as one step: a disconnect comes before or after.
    auto lock = LockOf(FCommand.Connection());
    FRowsDiscarded = 0;
    // The kind before executing shows whether Prepare already described the fields; only then is
    // the list reused.
    const uint8_t before = FResultKind;
    ExecuteForCursor();
    // A statement with no result leaves the record set inactive, with no fields and no rows.
    if (FResultKind != rkCursor) {
        FFields.clear();
        FTables.clear();
        FRows.Reset(0);
        return;
    }
    if (before != rkCursor || FFields.empty()) {
        FFields.clear();
        FTables.clear();
        DescribeFields();
    }
    FRows.Reset(static_cast<int>(FFields.size()));
    FActive = true;
    try {
        // With FetchAll every block is read now; otherwise only the first block is read, and later
        // ones on demand.
        if (FetchAll)
            MoveToEnd();
        else
            FetchMore();
    } catch (...) {
        // Blocks read before the failure stay; a failing first block leaves nothing open.
        if (FRows.RowCount() == 0)
            Close();
        throw;
    }
}

void TLiteRecordSet::OpenWith(std::vector<TLiteFieldDesc> fields, TLiteRowStore rows)
{
    // Fields and rows arrive ready-made, with no statement behind them. The kind is set to cursor
    // so the set behaves as an open result.
    Close();
    FFields = std::move(fields);
    FTables.clear();
    FRows = std::move(rows);
    FResultKind = rkCursor;
    FActive = true;
}

void TLiteRecordSet::Close()
{
    auto lock = LockOf(FCommand.Connection());
    FStatementLost = false;
    // The cursor state falls back to prepared. The statement and the fields are dropped only when
    // the statement was not explicitly prepared.
    if (FCommand.CursorState() > csPrepared)
        FCommand.SetCursorState(csPrepared);
    if (!FExplicitPrepared && FCommand.IsPrepared()) {
        FCommand.Unprepare();
        FResultKind = rkNone;
    }
    FRows.Reset(0);
    FActive = false;
    if (!FExplicitPrepared) {
        FFields.clear();
        FTables.clear();
    }
}

void TLiteRecordSet::Reopen()
{
    auto lock = LockOf(FCommand.Connection());
    // Reopen skips the checks Open makes: it expects a cursor, re-executes, and refills FRows for
    // the existing field list.
    if (FCommand.CursorState() > csPrepared)
        FCommand.SetCursorState(csPrepared);
    FActive = false;
    FRowsDiscarded = 0;
    // The field list stays: the result kind is still a cursor.
    ExecuteForCursor();
    FRows.Reset(static_cast<int>(FFields.size()));
    FActive = true;
    if (FetchAll)
        MoveToEnd();
    else
        FetchMore();
}

bool TLiteRecordSet::Fetched() const
{
    auto lock = LockOf(FCommand.Connection());
    const int s = FCommand.CursorState();
    // True when no more rows can come from the statement: it is inactive, fully read or only
    // prepared.
    return s == csInactive || s == csFetched || s == csPrepared;
}

bool TLiteRecordSet::FetchMore()
{
    // Waits for a disconnect in progress, and is waited for by one.
    auto lock = LockOf(FCommand.Connection());
    // Once ReleaseStatement has taken the statement from under an open read, every fetch fails
    // until ExecuteForCursor or Close clears the mark.
    if (FStatementLost)
        throw Exception(LiteMsg::ClosedUnderFetch);
    bool read = false;
    const int s = FCommand.CursorState();
    // Only an active cursor with a row waiting (executed) or a read in progress (fetching) reads a
    // block; otherwise nothing is read and false is returned.
    if (FActive && (s == csExecuted || s == csFetching)) {
        // BeforeFetch may refuse the block. The call then returns false without releasing
        // anything, which ends MoveToEnd.
        if (BeforeFetch && !BeforeFetch())
            return false;
        try {
            FetchBlock();
        } catch (...) {
            // The rows before the failure stay; no more are read.
            FCommand.SetCursorState(csFetched);
            ReleaseWhenFetched();
            throw;
        }
        // read is true even when this block reached the end, and the next call then sees the
        // fetched state and returns false. Example: 5 rows in blocks of 3 take three calls, the
        // last of which reads nothing.
        read = true;
    }
    // Releasing after each block frees a statement not explicitly prepared as soon as its last row
    // is in.
    ReleaseWhenFetched();
    return read;
}

void TLiteRecordSet::ReleaseStatement()
{
    auto lock = LockOf(FCommand.Connection());
    if (!FCommand.IsPrepared())
        return;
    // Only an open cursor had rows left to read.
    FStatementLost = FCommand.CursorState() >= csExecuted;
    // The statement is gone, so the next Prepare or Open prepares it again.
    FExplicitPrepared = false;
    FCommand.Unprepare();
}

void TLiteRecordSet::FinishStatement()
{
    auto lock = LockOf(FCommand.Connection());
    const int s = FCommand.CursorState();
    // Only a read still in progress is ended; an inactive, unprepared or fully read set is left
    // alone.
    if (!FActive || !FCommand.IsPrepared() || (s != csExecuted && s != csFetching))
        return;
    FCommand.SetCursorState(csFetched);
    if (FExplicitPrepared) {
        // A statement prepared for reuse stays prepared; the reset ends its read.
        Lite.reset(FCommand.Statement());
        return;
    }
    ReleaseWhenFetched();
}

void TLiteRecordSet::ReleaseWhenFetched()
{
    if (FCommand.CursorState() == csFetched && !FExplicitPrepared && FCommand.IsPrepared()) {
        // UnprepareCursor clears the kind and the state. Both are put back so the set still reads
        // as a fully fetched cursor and Fetched stays true.
        const uint8_t kind = FResultKind;
        UnprepareCursor();
        FResultKind = kind;
        FCommand.SetCursorState(csFetched);
    }
}

void TLiteRecordSet::MoveToEnd()
{
    // Each FetchMore reads at most one block, and the loop ends at the first call that reads none.
    while (FetchMore()) {}
}

bool TLiteRecordSet::FetchBlock()
{
    auto lock = LockOf(FCommand.Connection());
    sqlite3_stmt *stmt = FCommand.Statement();
    // A FetchRows below 1 means one row per block.
    const int rows = FetchRows < 1 ? 1 : FetchRows;
    // A forward-only reader refills one row buffer of the store; any other adds its rows to the store's
    // append target.
    TLiteRowBlock *block;
    const bool forwardOnly = UniDirectional;
    // Forward-only: the first block is created with room for one block of rows. Later calls clear
    // and refill block 0, adding its previous row count to FRowsDiscarded.
    const bool added = forwardOnly && FRows.BlockCount() == 0;
    int firstRow = 0;
    if (!forwardOnly) {
        block = &FRows.AppendTarget();
        // firstRow marks where this block's rows begin in the append target, so a failure can drop
        // exactly them.
        firstRow = block->Count();
    } else if (added) {
        block = &FRows.AddBlock(rows);
    } else {
        block = &FRows.Block(0).Rows();
        FRowsDiscarded += block->Count();
        block->Clear();
    }
    int rc = SQLITE_ROW_CODE;
    try {
        // The statement already stands on a row, so each pass reads the current row and then
        // steps, and n counts the rows kept. Example with FetchRows 3 and 5 rows: the first call
        // reads rows 1 to 3 and stops with row 4 waiting; the second reads rows 4 and 5, meets
        // DONE and returns false.
        for (int n = 1;; ++n) {
            const int r = block->AddRow();
            if (SqlLiteralMode)
                ReadRowAsSqlLiterals(*block, r);
            else
                ReadRowValues(*block, r);
            // SkipRow may reject the row just read. It is dropped and n goes back, so skipped rows
            // do not use up the block's size.
            const bool skipped = SkipRow && SkipRow(*block, r);
            if (skipped) {
                block->DropLast();
                --n;
            }
            rc = Lite.step(stmt);
            if (rc == SQLITE_DONE_CODE)
                break;
            if (rc != SQLITE_ROW_CODE) {
                // A failing step also drops the row just read, unless SkipRow already dropped it;
                // CheckResult is then given the engine code.
                if (!skipped)
                    block->DropLast();
                FCommand.CheckResult(rc);
            }
            if (n >= rows)
                break;
        }
    } catch (...) {
        // The rows of this block are dropped; a refilled forward-only block keeps those read before the
        // failure.
        if (!forwardOnly)
            FRows.DropAppended(firstRow);
        else if (added)
            FRows.DropLastBlock();
        else
            FRows.BlockChanged(FRows.BlockCount() - 1);
        throw;
    }
    // On success the store is told of the refilled block or the appended rows before the state
    // moves to fetching.
    if (forwardOnly)
        FRows.BlockChanged(FRows.BlockCount() - 1);
    else
        FRows.Appended();
    if (FCommand.CursorState() < csFetching)
        FCommand.SetCursorState(csFetching);
    // DONE marks the cursor fully read. Only a growing store is sealed.
    if (rc == SQLITE_DONE_CODE) {
        FCommand.SetCursorState(csFetched);
        if (!forwardOnly)
            FRows.Seal();
    }
    return rc != SQLITE_DONE_CODE;
}

void TLiteRecordSet::ReadRowValues(TLiteRowBlock &block, int row)
{
    sqlite3_stmt *stmt = FCommand.Statement();
    const int n = static_cast<int>(FFields.size());
    // Without the value functions bound, the per-column functions are used. The cases compare
    // engine type codes with cell kinds, so the two must share numbers.
    if (!LiteValue.Bound()) {
        ReadRowValuesByColumn(block, row);
        return;
    }
    for (int i = 0; i < n; ++i) {
        sqlite3_value *v = LiteValue.column_value(stmt, i);
        switch (LiteValue.value_type(v)) {
        case ckInteger:
            block.SetInt(row, i, LiteValue.value_int64(v));
            break;
        case ckFloat:
            block.SetFloat(row, i, LiteValue.value_double(v));
            break;
        case ckText: {
            // The pointer is taken before the byte count, the order the engine requires for the
            // count to match the returned form.
            const unsigned char *t = LiteValue.value_text(v);
            block.SetBytes(row, i, ckText, t, static_cast<size_t>(LiteValue.value_bytes(v)));
            break;
        }
        case ckBlob: {
            const void *b = LiteValue.value_blob(v);
            block.SetBytes(row, i, ckBlob, b, static_cast<size_t>(LiteValue.value_bytes(v)));
            break;
        }
        default:
            block.SetNull(row, i);
            break;
        }
    }
}

void TLiteRecordSet::ReadRowValuesByColumn(TLiteRowBlock &block, int row)
{
    sqlite3_stmt *stmt = FCommand.Statement();
    const int n = static_cast<int>(FFields.size());
    for (int i = 0; i < n; ++i) {
        switch (Lite.column_type(stmt, i)) {
        case ckInteger:
            block.SetInt(row, i, Lite.column_int64(stmt, i));
            break;
        case ckFloat:
            block.SetFloat(row, i, Lite.column_double(stmt, i));
            break;
        case ckText: {
            const unsigned char *t = Lite.column_text(stmt, i);
            block.SetBytes(row, i, ckText, t, static_cast<size_t>(Lite.column_bytes(stmt, i)));
            break;
        }
        case ckBlob: {
            const void *b = Lite.column_blob(stmt, i);
            block.SetBytes(row, i, ckBlob, b, static_cast<size_t>(Lite.column_bytes(stmt, i)));
            break;
        }
        default:
            block.SetNull(row, i);
            break;
        }
    }
}

void TLiteRecordSet::ReadRowAsSqlLiterals(TLiteRowBlock &block, int row)
{
    sqlite3_stmt *stmt = FCommand.Statement();
    const int n = static_cast<int>(FFields.size());
    for (int i = 0; i < n; ++i) {
        TLiteCell c;
        // Every column is stored as text holding its SQL literal: an integer as digits, text in
        // quotes, a blob as X'..' and null as NULL.
        c.Kind = static_cast<TLiteCellKind>(Lite.column_type(stmt, i));
        std::string bytes;
        if (c.Kind == ckInteger) {
            c.Int = Lite.column_int64(stmt, i);
        } else if (c.Kind == ckFloat) {
            c.Float = Lite.column_double(stmt, i);
        } else if (c.Kind == ckText || c.Kind == ckBlob) {
            const void *p =
                c.Kind == ckText ? static_cast<const void *>(Lite.column_text(stmt, i)) : Lite.column_blob(stmt, i);
            const int len = Lite.column_bytes(stmt, i);
            // A null pointer, from empty text or an empty blob, copies as an empty string.
            bytes.assign(static_cast<const char *>(p ? p : ""), static_cast<size_t>(len));
            c.Bytes = bytes;
        }
        const std::string literal = SqlLiteralOf(c);
        block.SetBytes(row, i, ckText, literal.data(), literal.size());
    }
}

void TLiteRecordSet::DescribeFields()
{
    auto lock = LockOf(FCommand.Connection());
    // When DescribeFields runs before anything is prepared, it prepares the statement only to
    // describe it. The Release guard unprepares it on every exit, exceptions included.
    const bool preparedHere = FCommand.CursorState() == csInactive;
    if (preparedHere)
        PrepareCursor();
    struct Release {
        TLiteRecordSet &R;
        bool Active;
        ~Release()
        {
            if (Active)
                R.UnprepareCursor();
        }
    } release{*this, preparedHere};
    // No result columns means no fields, and FFields is left as it was.
    if (FResultKind != rkCursor)
        return;
    const int n = Lite.column_count(FCommand.Statement());
    FFields.clear();
    FFields.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        TLiteFieldDesc d;
        DescribeField(i, d);
        FFields.push_back(std::move(d));
    }
}

void TLiteRecordSet::DescribeField(int column, TLiteFieldDesc &d)
{
    sqlite3_stmt *stmt = FCommand.Statement();
    // FieldNo and ActualFieldNo are 1-based column positions.
    d.FieldNo = d.ActualFieldNo = column + 1;
    d.Name = ColumnText(Lite.column_name(stmt, column));
    d.ActualName = ColumnText(Lite.column_origin_name(stmt, column));
    // A column from a table gets the table name qualified by its database, as main.t, and an index
    // into FTables, which holds each qualified name once. Expressions get neither.
    std::string table = ColumnText(Lite.column_table_name(stmt, column));
    if (!table.empty()) {
        const std::string db = ColumnText(Lite.column_database_name(stmt, column));
        if (!db.empty())
            table = db + "." + table;
        size_t k = 0;
        while (k < FTables.size() && FTables[k] != table)
            ++k;
        if (k == FTables.size())
            FTables.push_back(table);
        d.TableName = table;
        d.TableIndex = static_cast<int>(k);
    }
    TLiteConnection *c = FCommand.Connection();
    // The type rule combines this set's own settings with the connection's; BCD and FMTBCD are on
    // when either the command or the connection asks for them.
    TLiteTypeRule rule;
    rule.LongStrings = LongStrings;
    rule.FlatBuffers = FlatBuffers;
    rule.UseUnicode = c && c->UseUnicode;
    rule.EnableBCD = FCommand.EnableBCD || (c && c->EnableBCD);
    rule.EnableFMTBCD = FCommand.EnableFMTBCD || (c && c->EnableFMTBCD);
    // In SQL-literal mode every column is a wide memo whatever its declared type, to hold the
    // literal text that ReadRowAsSqlLiterals stores.
    if (SqlLiteralMode) {
        d.DataType = fdtWideMemo;
        d.Size = FieldSizeOf(d.DataType, 0);
        return;
    }
    const std::string decl = ColumnText(Lite.column_decltype(stmt, column));
    // A declared type decides first. A table column with no declared type keeps fdtString and
    // length 0.
    int type = fdtString, length = 0, scale = 0;
    if (!decl.empty()) {
        DescribeDeclaredType(decl, rule, type, length, scale);
    } else if (d.ActualName.empty()) {
        // An expression: typed by its value in the current (first) row.
        switch (Lite.column_type(stmt, column)) {
        case ckInteger:
            type = fdtLargeint;
            break;
        case ckFloat:
            type = fdtFloat;
            break;
        case ckBlob:
            type = fdtBlob;
            break;
        default:
            type = fdtString;
            break;
        }
    }
    // Every path but literal mode passes through sizing, so a string typed from an expression also
    // gets length 4095 and a size class.
    ApplySizeClass(rule, type, length);
    d.DataType = type;
    d.Length = length;
    d.Scale = scale;
    d.Size = FieldSizeOf(type, length);
}
