#pragma once
// The exceptions every layer raises. `Exception` carries a message; the engine binding's errors derive
// from `EDatabaseError` (sqlite/LiteError.h).
#include <exception>
#include <string>
#include <string_view>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const char *what() const noexcept override { return FMessage.c_str(); }
    const std::string &Message() const { return FMessage; }
    int HelpContext() const { return 0; }

private:
    std::string FMessage;
};

// The silent abort: callers and the interface's command guard show nothing for it. After an engine error
// that a handler has already shown, it keeps the engine's message for a log that needs it.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    explicit EAbort(std::string engineMessage)
        : Exception("Operation aborted"), FEngineMessage(std::move(engineMessage))
    {}
    const std::string &EngineMessage() const { return FEngineMessage; }

private:
    std::string FEngineMessage;
};

// A failed operation on data: a value that does not convert, a field, a data set, the engine.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// The text of a value that cannot be converted to the type asked for.
inline constexpr const char *CannotConvertText = "Cannot convert type";

// A value that does not convert to the type asked for, named by its text: "'<text>' is not a valid <what>"
// ("integer value", "date and time", ...).
[[noreturn]] inline void RaiseNotValid(std::string_view text, std::string_view what)
{
    throw EDatabaseError("'" + std::string(text) + "' is not a valid " + std::string(what));
}
