#pragma once
// How the program's own dialogs run modally. Tests install a runner that drives the window in place of
// the nested event loop: it gets the prepared window and returns the modal result.
#include <QDialog>
#include <functional>

using TKvModalRunner = std::function<int(QDialog &)>;

// exec(), or the installed runner.
int KvExecModal(QDialog &dialog);

// Installs a runner for its lifetime; the one before comes back afterwards.
class TKvModalRunnerScope {
public:
    explicit TKvModalRunnerScope(TKvModalRunner runner);
    ~TKvModalRunnerScope();
    TKvModalRunnerScope(const TKvModalRunnerScope &) = delete;
    TKvModalRunnerScope &operator=(const TKvModalRunnerScope &) = delete;

private:
    TKvModalRunner FPrevious;
};
