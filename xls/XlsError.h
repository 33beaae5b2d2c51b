#pragma once
// The writer's one exception: a file that cannot be written, a spool that fails, a misuse of the API.
#include <stdexcept>
#include <string>

class EXlsError : public std::runtime_error {
public:
    explicit EXlsError(const std::string &message) : std::runtime_error(message) {}
};
