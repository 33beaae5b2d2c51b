#pragma once
// Date-time numbers (days since 1899-12-30) and their fixed ISO texts.
#include "base/Variant.h"

#include <cstdint>
#include <string>

bool IsValidDate(int year, int month, int day);
// A date-time number within the years 1 to 9999: finite, from 0001-01-01 to 9999-12-31 23:59:59.999.
bool IsValidDateTime(TDateTime dt);
// dt itself; a number outside the years 1 to 9999, NaN or an infinity raises a conversion error
// ("'1.7e+12' is not a valid date and time").
TDateTime CheckDateTime(TDateTime dt);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
// The whole days (since 1899-12-30) and the millisecond of the day of dt, rounded to the millisecond; a
// time that rounds up to midnight is the next day's start. A negative number counts its days backwards and
// its time forwards (-1.25 is 1899-12-29 06:00). dt is not checked.
void SplitDateTime(TDateTime dt, int64_t &days, int64_t &msecOfDay);
void DecodeDate(TDateTime dt, int &year, int &month, int &day);
void DecodeTime(TDateTime dt, int &hour, int &minute, int &second, int &msec);

// "yyyy-mm-dd", "hh:nn:ss" (24-hour clock) and the two joined by a blank: the forms bound to the engine.
// Decoding and formatting raise for a number CheckDateTime refuses.
std::string FormatIsoDate(TDateTime dt);
std::string FormatIsoTime(TDateTime dt);
std::string FormatIsoDateTime(TDateTime dt);
