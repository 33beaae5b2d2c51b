#pragma once
// Editor text files: read with byte-order-mark detection (else UTF-8 when valid, else GBK) and written
// back in the encoding they were read in. Text never read from a file is written as UTF-8 with a BOM.
#include "script/TextFile.h"

#include <QString>

using TKvTextEncoding = orv::script::TextEncoding;

// Raises Exception with the reason when the file cannot be read.
QString KvReadTextFile(const QString &path, TKvTextEncoding &encoding);
// Written atomically. A text that GBK cannot hold is written as UTF-8 with a BOM, and encoding says so.
// Raises Exception with the reason when the file cannot be written.
void KvWriteTextFile(const QString &path, const QString &text, TKvTextEncoding &encoding);
// The bytes of text in an encoding; false when the encoding cannot hold it.
bool KvEncodeText(const QString &text, TKvTextEncoding encoding, std::string &bytes);
