#pragma once
// The program folder: the folder of the running executable, which holds the engine library, Config.cfg,
// the script folders and the help file.
#include <string>

// The folder of the running executable, with a trailing '/'. Raises Exception when it cannot be found.
std::string ProgramFolder();
// The folder of the executable that the symbolic link names, with a trailing '/'; raises Exception, with
// the message the program stops with, when the link cannot be read. ProgramFolder reads /proc/self/exe.
std::string ExecutableFolder(const std::string &link);
// A path as the program reads it: an absolute path as it is, a relative one in the program folder.
std::string InProgramFolder(const std::string &path);
