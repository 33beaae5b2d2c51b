#pragma once
// The program's temporary files. Each sits beside the file it becomes or serves, is named
// ".NAME.orvandel-tmp-<16 hex digits>" after that file, is created exclusively (never through a link),
// 0600, and carries an open-file-description lock for as long as its writer holds the descriptor.
// A file of that name that nobody holds locked is a killed run's leftover; nothing else is ever removed.
#include <string>

// Creates a new, empty temporary file for target and gives its locked descriptor (the lock lasts until
// the last descriptor of it closes), with its name in path; -1 with errno set when it cannot.
int KvCreateTempFile(const std::string &target, std::string &path);

// True while path still names the file open on fd (nothing was planted in its place). errno is set
// when false.
bool KvTempFileStillNamed(int fd, const std::string &path);

// True for a name KvCreateTempFile gives (the engine's "-journal", "-wal", "-shm" of one excluded).
bool KvIsTempFileName(const std::string &name);

// Removes, in folder, the temporary files of this program that nobody holds (those of killed runs),
// with the engine's "-journal", "-wal" and "-shm" files beside them. Only regular files of this user.
void KvRemoveDeadTempFiles(const std::string &folder);
