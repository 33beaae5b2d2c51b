#pragma once
// The program folder: the folder of the running executable, which holds the engine library, Config.cfg,
// the script folders and the help file.
#include <string>

// The folder of the running executable, with a trailing '/'.
std::string ProgramFolder();
// A path as the program reads it: an absolute path as it is, a relative one in the program folder.
std::string InProgramFolder(const std::string &path);
