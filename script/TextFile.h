#pragma once
#include <string>

namespace orv::script {

enum class TextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Gbk };

// Reads a text file as UTF-8: byte-order mark first, else UTF-8 when the bytes are valid UTF-8,
// else GBK. Returns false when the file cannot be read.
bool readTextFile(const std::string& path, std::string& utf8, TextEncoding* enc = nullptr);
std::string decodeText(const std::string& bytes, TextEncoding* enc = nullptr);
bool isValidUtf8(const std::string& s);

}  // namespace orv::script
