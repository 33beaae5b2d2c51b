#pragma once
// Text as the workbook holds it: UTF-16 code units, and the width a text takes in a cell.
#include <string>
#include <string_view>

// UTF-8 to UTF-16; a byte that is not valid UTF-8 becomes U+FFFD. Characters outside the BMP become
// surrogate pairs.
std::u16string XlsUtf16(std::string_view utf8);
// The same into out (its capacity is reused).
void XlsUtf16Into(std::u16string &out, std::string_view utf8);

// UTF-16 back to UTF-8; a lone surrogate becomes U+FFFD.
std::string XlsUtf8(std::u16string_view utf16);

// The text's width in character cells of the default font: East Asian wide characters count twice.
// A line break starts a new line; the widest line counts.
int XlsDisplayWidth(std::u16string_view text);
