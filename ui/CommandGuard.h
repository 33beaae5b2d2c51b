#pragma once
// The one guard every command slot runs through: the silent abort stays silent, any other exception is
// shown in the error box, and nothing reaches the Qt event loop.
#include <exception>
#include <utility>

// Shows (or swallows, for EAbort) the exception being handled. Call only inside a catch block.
void ShowCurrentException() noexcept;

template <class F> void RunCommand(F &&command) noexcept
{
    try {
        std::forward<F>(command)();
    } catch (...) {
        ShowCurrentException();
    }
}

// Wraps a command for connect(): the slot it gives never lets an exception out.
template <class F> auto Guarded(F command)
{
    return [command = std::move(command)](auto &&...) mutable { RunCommand(command); };
}
