#include "sqlite/LiteKeyGuard.h"

#include "sqlite/LiteCall.h"
#include "sqlite/LiteError.h"
#include "base/TextUtil.h"

#include <cstdint>
#include <mutex>

namespace {
// The engine's authorizer actions and answers, and its function flags.
constexpr int AuthPragma = 19;
constexpr int AuthOk = 0;
constexpr int AuthDeny = 1;
constexpr int EngineAuthCode = 23;
constexpr int EngineUtf8 = 1;
constexpr int EngineDeterministic = 0x800;

constexpr const char *CipherConfigFunction = "sqlite3mc_config";
constexpr const char *DeniedText = "not authorized";
constexpr const char *GuardDataName = "orvandel.keyguard";

using TPragmaNames = std::set<std::string, std::less<>>;

bool IsKeyPragma(std::string_view name)
{
    return name == "key" || name == "hexkey" || name == "rekey" || name == "hexrekey";
}

// Runs on whatever thread prepares; the guard does not change once installed.
int Authorize(void *data, int action, const char *first, const char *second, const char *, const char *)
{
    if (action != AuthPragma || !first)
        return AuthOk;
    const auto &guard = *static_cast<const TLiteKeyGuard *>(data);
    const std::string name = LowerCaseAscii(first);
    if (IsKeyPragma(name))
        return AuthDeny;
    // Only a value changes a setting: asked without one, a pragma answers.
    if (guard.KeySettings && second && !guard.CorePragmas->count(name))
        return AuthDeny;
    return AuthOk;
}

TPragmaNames ReadCorePragmas(sqlite3 *handle)
{
    TPragmaNames names;
    sqlite3_stmt *stmt = nullptr;
    if (Lite.prepare_v2(handle, "PRAGMA pragma_list", -1, &stmt, nullptr) != SQLITE_OK_CODE || !stmt)
        return names;
    while (Lite.step(stmt) == SQLITE_ROW_CODE)
        if (const unsigned char *name = Lite.column_text(stmt, 0))
            names.insert(LowerCaseAscii(reinterpret_cast<const char *>(name)));
    Lite.finalize(stmt);
    return names;
}

// The list is the library's, the same on every handle: read once per loaded library.
std::shared_ptr<const TPragmaNames> CorePragmasOf(sqlite3 *handle)
{
    static std::mutex lock;
    static uint64_t readFor = 0;
    static std::shared_ptr<const TPragmaNames> names;
    std::lock_guard guard(lock);
    const uint64_t loaded = EngineLibraryGeneration();
    if (!names || readFor != loaded) {
        auto read = std::make_shared<const TPragmaNames>(ReadCorePragmas(handle));
        // A list the library could not give is asked again on the next handle.
        if (read->empty())
            return read;
        names = std::move(read);
        readFor = loaded;
    }
    return names;
}

void FreeGuard(void *guard) { delete static_cast<TLiteKeyGuard *>(guard); }

using TResultError = void (*)(void *, const char *, int);

void RefuseCipherConfig(void *context, int, void **)
{
    // Looked up on the call: a schema's expression reaches it rarely, and the library is loaded then.
    if (const auto resultError = EngineEntryPoint<TResultError>("sqlite3_result_error"))
        resultError(context, LiteMsg::KeyChangeBySql, -1);
}
} // namespace

bool GuardKeyChanges(sqlite3 *handle, bool keySettings, std::unique_ptr<TLiteKeyGuard> &kept)
{
    using TAuthorizer = int (*)(void *, int, const char *, const char *, const char *, const char *);
    using TSetClientData = int (*)(sqlite3 *, const char *, void *, void (*)(void *));
    const auto setAuthorizer = EngineEntryPoint<int (*)(sqlite3 *, TAuthorizer, void *)>("sqlite3_set_authorizer");
    if (!handle || !setAuthorizer)
        return false;
    auto guard = std::make_unique<TLiteKeyGuard>();
    guard->CorePragmas = keySettings ? CorePragmasOf(handle) : std::make_shared<const TPragmaNames>();
    // A library that cannot list its pragmas cannot tell a key setting from its own: only key pragmas go.
    guard->KeySettings = !guard->CorePragmas->empty();
    TLiteKeyGuard *data = guard.get();
    // The handle frees its client data when it closes, and never before: the guard lives exactly as long.
    if (const auto setClientData = EngineEntryPoint<TSetClientData>("sqlite3_set_clientdata")) {
        if (setClientData(handle, GuardDataName, data, FreeGuard) != SQLITE_OK_CODE)
            return false;
        guard.release();
    } else {
        kept = std::move(guard);
    }
    if (setAuthorizer(handle, Authorize, data) == SQLITE_OK_CODE)
        return true;
    // Without its authorizer the guard guards nothing; the handle may free it whenever it closes.
    return false;
}

bool ShutOutCipherConfig(sqlite3 *handle)
{
    using TFunction = void (*)(void *, int, void **);
    using TCreateFunction =
        int (*)(sqlite3 *, const char *, int, int, void *, TFunction, TFunction, void (*)(void *), void (*)(void *));
    const auto createFunction = EngineEntryPoint<TCreateFunction>("sqlite3_create_function_v2");
    // A library without the cipher extension has no such function to shut out.
    if (!createFunction)
        return !EngineEntryPoint("sqlite3mc_config");
    // Deterministic, as the engine's own: a generated column or an index calling it would otherwise make
    // every statement on its table fail to prepare.
    for (int arguments = 1; arguments <= 3; ++arguments)
        if (createFunction(handle, CipherConfigFunction, arguments, EngineUtf8 | EngineDeterministic, nullptr,
                           RefuseCipherConfig, nullptr, nullptr, nullptr) != SQLITE_OK_CODE)
            return false;
    return true;
}

std::string KeyGuardErrorText(sqlite3 *handle, const std::string &engineText)
{
    // Nothing but the guard refuses by authorization on the program's handles: these words are the guard's.
    // The words first: every error's text passes here, and the code is looked up only for these.
    if (engineText != DeniedText)
        return engineText;
    const auto errcode = EngineEntryPoint<int (*)(sqlite3 *)>("sqlite3_errcode");
    return errcode && (errcode(handle) & 0xFF) == EngineAuthCode ? std::string(LiteMsg::KeyChangeBySql) : engineText;
}
