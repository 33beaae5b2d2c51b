#pragma once
// Text routines of the script library. Texts are UTF-8 byte strings: positions and lengths count bytes.
#include <cstdint>
#include <string>

// The Index-th field (from 1) of Src split at Token; ASCII letters of Token match either case. Empty
// for an empty field, a field past the end, Index < 1, an empty Src, or an empty Token.
std::string SubStrWithTokenOfIndex(const std::string &Src, int64_t Index, const std::string &Token = ",");
// Every byte as two upper-case hexadecimal digits, high half first.
std::string StrToHex(const std::string &str);
// 1-based position of SubStr in S at Offset or later; 0 when there is none or an argument is out of range.
int64_t PosEx(const std::string &SubStr, const std::string &S, int64_t Offset = 1);
