#include "sqlite/LiteKeyGuard.h"

#include "sqlite/LiteCall.h"
#include "sqlite/LiteError.h"
#include "base/TextUtil.h"

#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

namespace {
// The engine's authorizer actions and answers.
constexpr int AuthPragma = 19;
constexpr int AuthFunction = 31;
constexpr int AuthOk = 0;
constexpr int AuthDeny = 1;
constexpr int EngineAuthCode = 23;

constexpr const char *CipherConfigFunction = "sqlite3mc_config";
constexpr const char *DeniedText = "not authorized";
constexpr const char *DeniedFunctionText = "not authorized to use function: ";

struct TKeyGuard {
    bool KeySettings = false;
    // The pragmas the engine's core knows, in lower case; the others with a value set a key or cipher.
    std::set<std::string, std::less<>> CorePragmas;
};

std::mutex &GuardsLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_map<sqlite3 *, std::unique_ptr<TKeyGuard>> &Guards()
{
    static std::unordered_map<sqlite3 *, std::unique_ptr<TKeyGuard>> guards;
    return guards;
}

bool IsKeyChangePragma(std::string_view name) { return name == "rekey" || name == "hexrekey"; }

// Runs on whatever thread prepares; the guard does not change once installed.
int Authorize(void *data, int action, const char *first, const char *second, const char *, const char *)
{
    const auto &guard = *static_cast<const TKeyGuard *>(data);
    if (action == AuthPragma && first) {
        const std::string name = LowerCaseAscii(first);
        if (IsKeyChangePragma(name))
            return AuthDeny;
        // Only a value changes a setting: asked without one, a pragma answers.
        if (guard.KeySettings && second && name != "key" && name != "hexkey" && !guard.CorePragmas.count(name))
            return AuthDeny;
    } else if (action == AuthFunction && guard.KeySettings && second && SameTextAscii(second, CipherConfigFunction)) {
        return AuthDeny;
    }
    return AuthOk;
}

std::set<std::string, std::less<>> CorePragmasOf(sqlite3 *handle)
{
    std::set<std::string, std::less<>> names;
    sqlite3_stmt *stmt = nullptr;
    if (Lite.prepare_v2(handle, "PRAGMA pragma_list", -1, &stmt, nullptr) != SQLITE_OK_CODE || !stmt)
        return names;
    while (Lite.step(stmt) == SQLITE_ROW_CODE)
        if (const unsigned char *name = Lite.column_text(stmt, 0))
            names.insert(LowerCaseAscii(reinterpret_cast<const char *>(name)));
    Lite.finalize(stmt);
    return names;
}
} // namespace

bool GuardKeyChanges(sqlite3 *handle, bool keySettings)
{
    using TAuthorizer = int (*)(void *, int, const char *, const char *, const char *, const char *);
    const auto setAuthorizer = EngineEntryPoint<int (*)(sqlite3 *, TAuthorizer, void *)>("sqlite3_set_authorizer");
    if (!handle || !setAuthorizer)
        return false;
    auto guard = std::make_unique<TKeyGuard>();
    if (keySettings)
        guard->CorePragmas = CorePragmasOf(handle);
    // A library that cannot list its pragmas cannot tell a key setting from its own: only key changes go.
    guard->KeySettings = !guard->CorePragmas.empty();
    if (setAuthorizer(handle, Authorize, guard.get()) != SQLITE_OK_CODE)
        return false;
    std::lock_guard lock(GuardsLock());
    Guards()[handle] = std::move(guard);
    return true;
}

void ForgetKeyGuard(sqlite3 *handle)
{
    std::lock_guard lock(GuardsLock());
    Guards().erase(handle);
}

bool KeyChangesGuarded(sqlite3 *handle)
{
    std::lock_guard lock(GuardsLock());
    return Guards().count(handle) > 0;
}

std::string KeyGuardErrorText(sqlite3 *handle, const std::string &engineText)
{
    if (!KeyChangesGuarded(handle))
        return engineText;
    // Nothing else on the handle refuses by authorization: these words are the guard's.
    const auto errcode = EngineEntryPoint<int (*)(sqlite3 *)>("sqlite3_errcode");
    const bool pragma = engineText == DeniedText && errcode && errcode(handle) == EngineAuthCode;
    const std::string_view prefix(DeniedFunctionText);
    const bool function = engineText.size() > prefix.size() && engineText.compare(0, prefix.size(), prefix) == 0 &&
                          SameTextAscii(std::string_view(engineText).substr(prefix.size()), CipherConfigFunction);
    return pragma || function ? std::string(LiteMsg::KeyChangeBySql) : engineText;
}
