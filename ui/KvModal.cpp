/*
 * Keeps one runner in a function-local static. KvExecModal prepares the frame, then uses the
 * runner when one is set and exec() otherwise. Scopes restore the previous runner, so nested
 * scopes must end in reverse order.
 */
#include "ui/KvModal.h"

#include "ui/look/KvDialogFrame.h"

namespace {
TKvModalRunner &Runner()
{
    static TKvModalRunner runner;
    return runner;
}
} // namespace

int KvExecModal(QDialog &dialog)
{
    KvPrepareDialogFrame(dialog);
    if (TKvModalRunner &runner = Runner())
        return runner(dialog);
    return dialog.exec();
}

TKvModalRunnerScope::TKvModalRunnerScope(TKvModalRunner runner) : FPrevious(std::move(Runner()))
{
    Runner() = std::move(runner);
}

TKvModalRunnerScope::~TKvModalRunnerScope() { Runner() = std::move(FPrevious); }
