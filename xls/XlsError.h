#pragma once
// The writer's one exception: a file that cannot be written, a spool that fails, a misuse of the API.
#include <stdexcept>
#include <string>

class EXlsError : public std::runtime_error {
public:
    // err: the system's error number when a file operation failed, else 0.
    explicit EXlsError(const std::string &message, int err = 0) : std::runtime_error(message), FErrno(err) {}
    int Errno() const { return FErrno; }

private:
    int FErrno;
};
