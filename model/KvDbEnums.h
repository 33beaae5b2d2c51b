#pragma once
// The enumerations of the database properties; each ordinal is the number the engine uses.
#include <string>

enum TKvsynchronousModule { Syn_Off = 0, Syn_Normal = 1, Syn_Full = 2 };
enum TKvTmpSaveModule { Save_DEFAULT = 0, Save_FILE = 1, Save_Memory = 2 };
enum TKvDbEncodeType { KvDb_Utf8 = 0, KvDb_Utf16 = 1, KvDb_Utf16le = 2, KvDb_Utf16be = 3 };

// "UTF-8", "UTF-16", "UTF-16le", "UTF-16be".
const char *KvEncodeName(TKvDbEncodeType type);
// The encoding of a name, letter case aside; any other text is UTF-8.
TKvDbEncodeType KvEncodeFromName(const std::string &name);
