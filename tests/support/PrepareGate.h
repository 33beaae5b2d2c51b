#pragma once
// Holds the engine inside the preparation of a statement until the test lets it go on. A statement that
// names the collation PrepareGate::Collation ("SELECT a COLLATE held_gate ...", also inside a view) makes
// the engine ask for that collation while it prepares, once per connection, on the thread that prepares.
// While the gate is shut, that thread waits there; once it is open, the collation (bytewise) is given and
// the statement prepares as any other. Every connection opened while the object lives asks this gate; it
// opens when the object goes. A gate left shut for minutes (a hung test) gives up: the engine is refused
// the collation, and the statement fails with "no such collation sequence".
#include "sqlite/LiteCall.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <strings.h>

namespace testsupport {

class PrepareGate {
public:
    static constexpr const char *Collation = "held_gate";

    PrepareGate()
    {
        LoadEngineLibrary();
        Entry<int (*)(void (*)())>("sqlite3_auto_extension")(reinterpret_cast<void (*)()>(&PrepareGate::Attach));
    }
    ~PrepareGate()
    {
        Open();
        Entry<int (*)(void (*)())>("sqlite3_cancel_auto_extension")(reinterpret_cast<void (*)()>(&PrepareGate::Attach));
    }
    PrepareGate(const PrepareGate &) = delete;
    PrepareGate &operator=(const PrepareGate &) = delete;

    void Shut()
    {
        std::lock_guard guard(Gate().Lock);
        Gate().Shut = true;
    }
    void Open()
    {
        {
            std::lock_guard guard(Gate().Lock);
            Gate().Shut = false;
        }
        Gate().Change.notify_all();
    }
    // A thread is held in the gate now.
    bool Holding() const
    {
        std::lock_guard guard(Gate().Lock);
        return Gate().Held > 0;
    }

private:
    // Shared by every connection that asks, also after the object has gone.
    struct TState {
        std::mutex Lock;
        std::condition_variable Change;
        bool Shut = false;
        int Held = 0;
    };
    static TState &Gate()
    {
        static TState state;
        return state;
    }
    template <typename F> static F Entry(const char *name)
    {
        F f = EngineEntryPoint<F>(name);
        if (!f)
            throw std::runtime_error(std::string("the engine library lacks ") + name);
        return f;
    }
    static int Attach(sqlite3 *db, char **, const void *)
    {
        using Needed = void (*)(void *, sqlite3 *, int, const char *);
        Entry<int (*)(sqlite3 *, void *, Needed)>("sqlite3_collation_needed")(db, nullptr, &PrepareGate::Asked);
        return 0;
    }
    static void Asked(void *, sqlite3 *db, int, const char *name)
    {
        if (::strcasecmp(name, Collation) != 0)
            return;
        {
            std::unique_lock guard(Gate().Lock);
            ++Gate().Held;
            const bool opened = Gate().Change.wait_for(guard, std::chrono::minutes(2), [] { return !Gate().Shut; });
            --Gate().Held;
            if (!opened)
                return;
        }
        using Compare = int (*)(void *, int, const void *, int, const void *);
        Entry<int (*)(sqlite3 *, const char *, int, void *, Compare, void (*)(void *))>("sqlite3_create_collation_v2")(
            db, Collation, 1 /* UTF-8 */, nullptr, &PrepareGate::Bytewise, nullptr);
    }
    static int Bytewise(void *, int an, const void *a, int bn, const void *b)
    {
        const int c = std::memcmp(a, b, static_cast<size_t>(std::min(an, bn)));
        return c != 0 ? c : an - bn;
    }
};

} // namespace testsupport
