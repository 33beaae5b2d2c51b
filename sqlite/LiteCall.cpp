#include "sqlite/LiteCall.h"

#include "sqlite/LiteError.h"
#include "sqlite/LiteKeyGuard.h"
#include "base/ProgramFolder.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>
#include <sys/stat.h>

namespace {

[[noreturn]] void RaiseNotLinked() { throw Exception(LiteMsg::NotLinked); }

// Stands in for every entry point the library does not export, whatever its signature.
template <typename R, typename... A> R NotLinkedStub(A...) { RaiseNotLinked(); }

template <typename F> struct StubFor;
template <typename R, typename... A> struct StubFor<R (*)(A...)> {
    static constexpr R (*value)(A...) = &NotLinkedStub<R, A...>;
};

// Applies f(member, "name") to every entry point, in table order.
template <typename F> void ForEachEntryPoint(TLiteEntryPoints &t, F &&f)
{
    f(t.open, "open");
    f(t.open16, "open16");
    f(t.open_v2, "open_v2");
    f(t.close, "close");
    f(t.errmsg, "errmsg");
    f(t.last_insert_rowid, "last_insert_rowid");
    f(t.changes, "changes");
    f(t.prepare_v2, "prepare_v2");
    f(t.step, "step");
    f(t.reset, "reset");
    f(t.finalize, "finalize");
    f(t.column_count, "column_count");
    f(t.column_type, "column_type");
    f(t.column_name, "column_name");
    f(t.column_origin_name, "column_origin_name");
    f(t.column_table_name, "column_table_name");
    f(t.column_database_name, "column_database_name");
    f(t.column_decltype, "column_decltype");
    f(t.column_blob, "column_blob");
    f(t.column_bytes, "column_bytes");
    f(t.column_double, "column_double");
    f(t.column_int, "column_int");
    f(t.column_int64, "column_int64");
    f(t.column_text, "column_text");
    f(t.bind_parameter_count, "bind_parameter_count");
    f(t.bind_blob, "bind_blob");
    f(t.bind_double, "bind_double");
    f(t.bind_int, "bind_int");
    f(t.bind_int64, "bind_int64");
    f(t.bind_null, "bind_null");
    f(t.bind_text, "bind_text");
    f(t.libversion, "libversion");
    f(t.libversion_number, "libversion_number");
    f(t.busy_timeout, "busy_timeout");
    f(t.key, "key");
    f(t.rekey, "rekey");
}

TLiteEntryPoints MakeUnboundTable()
{
    TLiteEntryPoints t{};
    // Every entry, busy timeout and keys included, raises until a load binds it.
    ForEachEntryPoint(t, [](auto &entry, const char *) { entry = StubFor<std::decay_t<decltype(entry)>>::value; });
    return t;
}

std::mutex &LibraryLock()
{
    static std::mutex lock;
    return lock;
}

std::string g_libraryName;
void *g_libraryHandle = nullptr;
std::atomic<bool> g_loaded{false};
std::atomic<int> g_openHandles{0};
std::atomic<uint64_t> g_generation{0};

// The library comes from an absolute path or the program folder, never from the folder the program was
// started in nor the system's search (whose start-up code would run before its entry points are checked).
std::string ResolveLibraryPath(const std::string &name) { return InProgramFolder(name); }

struct LibraryFinalizer {
    ~LibraryFinalizer()
    {
        FreeEngineLibrary();
        std::lock_guard guard(LibraryLock());
        g_libraryName.clear();
    }
} g_finalizer;

} // namespace

TLiteEntryPoints Lite = MakeUnboundTable();
TLiteValueEntryPoints LiteValue;

namespace {
void BindValueReaders(void *handle)
{
    TLiteValueEntryPoints t;
    bool all = true;
    const auto bind = [&](auto &entry, const char *name) {
        void *p = ::dlsym(handle, name);
        entry = reinterpret_cast<std::decay_t<decltype(entry)>>(p);
        all = all && p;
    };
    bind(t.column_value, "sqlite3_column_value");
    bind(t.value_type, "sqlite3_value_type");
    bind(t.value_int64, "sqlite3_value_int64");
    bind(t.value_double, "sqlite3_value_double");
    bind(t.value_text, "sqlite3_value_text");
    bind(t.value_blob, "sqlite3_value_blob");
    bind(t.value_bytes, "sqlite3_value_bytes");
    LiteValue = all ? t : TLiteValueEntryPoints{};
}
} // namespace

void LoadEngineLibrary()
{
    std::lock_guard guard(LibraryLock());
    if (g_loaded.load())
        return;
    if (g_libraryName.empty())
        g_libraryName = "libsqlite3.so";
    void *handle = ::dlopen(ResolveLibraryPath(g_libraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw Exception(LiteMsg::CannotLoad + g_libraryName);
    g_libraryHandle = handle;
    ForEachEntryPoint(Lite, [handle](auto &entry, const char *name) {
        using F = std::decay_t<decltype(entry)>;
        void *p = ::dlsym(handle, (std::string("sqlite3_") + name).c_str());
        entry = p ? reinterpret_cast<F>(p) : StubFor<F>::value;
    });
    BindValueReaders(handle);
    g_generation.fetch_add(1);
    g_loaded.store(true);
}

namespace {
// With LibraryLock held.
bool FreeLoadedLibrary()
{
    if (!g_loaded.load())
        return true;
    // Freeing the code under an open handle would leave it pointing into unmapped memory.
    if (g_openHandles.load() > 0)
        return false;
    g_loaded.store(false);
    // The engine keeps process-wide allocations of its own; give them back before its code goes.
    if (auto shutdown = reinterpret_cast<int (*)()>(::dlsym(g_libraryHandle, "sqlite3_shutdown")))
        shutdown();
    ::dlclose(g_libraryHandle);
    g_libraryHandle = nullptr;
    // A call after the free raises instead of jumping into unmapped code.
    Lite = MakeUnboundTable();
    LiteValue = {};
    return true;
}
} // namespace

void FreeEngineLibrary()
{
    std::lock_guard guard(LibraryLock());
    FreeLoadedLibrary();
}

bool IsEngineLibraryLoaded() { return g_loaded.load(); }

uint64_t EngineLibraryGeneration() { return g_generation.load(); }

std::string GetEngineErrorText(sqlite3 *handle)
{
    const char *text = Lite.errmsg(handle);
    return KeyGuardErrorText(handle, text ? std::string(text) : std::string());
}

std::string EngineLibraryName()
{
    std::lock_guard guard(LibraryLock());
    return g_libraryName;
}

bool SetEngineLibraryName(const std::string &name)
{
    std::lock_guard guard(LibraryLock());
    if (name == g_libraryName)
        return true;
    // The name always names the library in use: a loaded one is freed first, and one still serving
    // an open handle keeps its name.
    if (!FreeLoadedLibrary())
        return false;
    g_libraryName = name;
    return true;
}

void *EngineLibraryHandle()
{
    std::lock_guard guard(LibraryLock());
    return g_libraryHandle;
}

void NoteEngineHandleOpened() { g_openHandles.fetch_add(1); }
void NoteEngineHandleClosed() { g_openHandles.fetch_sub(1); }
int OpenEngineHandleCount() { return g_openHandles.load(); }

void *EngineEntryPoint(const char *name)
{
    void *library = EngineLibraryHandle();
    return library ? ::dlsym(library, name) : nullptr;
}

void InterruptEngine(sqlite3 *handle)
{
    if (!handle)
        return;
    if (auto interrupt = EngineEntryPoint<void (*)(sqlite3 *)>("sqlite3_interrupt"))
        interrupt(handle);
}
