/*
 * An atomic pointer to the installed hooks, starting at the null hooks and falling back to them,
 * so it never holds null.
 */
#include "model/KvHooks.h"

#include <atomic>

namespace {
TKvNullHooks g_nullHooks;
std::atomic<IKvHooks *> g_hooks{&g_nullHooks};
} // namespace

IKvHooks &KvHooks() { return *g_hooks.load(std::memory_order_acquire); }

void SetKvHooks(IKvHooks *hooks) { g_hooks.store(hooks ? hooks : &g_nullHooks, std::memory_order_release); }
