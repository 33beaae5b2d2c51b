#pragma once
// Date-time numbers (days since 1899-12-30) and their fixed ISO texts.
#include "sqlite/Variant.h"

#include <string>

bool IsValidDate(int year, int month, int day);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
void DecodeDate(TDateTime dt, int &year, int &month, int &day);
void DecodeTime(TDateTime dt, int &hour, int &minute, int &second, int &msec);

// "yyyy-mm-dd", "hh:nn:ss" (24-hour clock) and the two joined by a blank: the forms bound to the engine.
std::string FormatIsoDate(TDateTime dt);
std::string FormatIsoTime(TDateTime dt);
std::string FormatIsoDateTime(TDateTime dt);
