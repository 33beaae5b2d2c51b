// The program Orvandel: the data module first, then the main window, then the message loop.
// The program reads no command line.
#include "model/DModule.h"
#include "model/KvHooks.h"
#include "model/KvScriptReg.h"
#include "model/KvScriptRun.h"
#include "script/HeapReuse.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/KvApplication.h"
#include "ui/main/KvFormMain.h"
#include "ui/scriptforms/KvScriptForms.h"
#include "ui/KvUiDataModule.h"
#include "ui/KvUiHooks.h"

#include <fontconfig/fontconfig.h>

#include <csignal>
#include <memory>
#include <thread>

int main(int argc, char **argv)
{
    // A file-size limit makes a write fail with EFBIG, reported as a failed save ("保存失败"), instead of
    // ending the program and every unsaved setting with it.
    std::signal(SIGXFSZ, SIG_IGN);
    // Freed memory stays for reuse, so scripts and fetches building and dropping large blocks do not
    // trim and grow the heap through the kernel each time.
    orv::script::keepFreedMemoryForReuse();
    // The script library is registered once, when the first script engine is made: the form classes are
    // named here, before anything else exists.
    SetKvScriptInterfaceRegistration(RegisterKvScriptForms);
    // The font configuration (dozens of files) is read on a thread of its own while the application connects
    // to the display and loads its platform plugin; the window's first text would otherwise read it then.
    // Fontconfig keeps one per process.
    std::thread fontConfig([] { FcInit(); });
    TKvApplication app(argc, argv);
    fontConfig.join();
    TKvApplication::setApplicationName("Orvandel");
    TKvUiHooks hooks;
    SetKvHooks(&hooks);
    UiDataModule();
    // Config.cfg and the engine library are read from the program folder only: without it the program
    // stops here rather than take them from any other folder.
    if (!KvProgramFolderFound()) {
        SetKvHooks(nullptr);
        return 1;
    }
    SetKvScriptFormLoader(KvScriptFormsLoader());
    int rc = 1;
    {
        TDModule module;
        TKvFormMain form(module.Pool(), module.Config());
        form.show();
        rc = app.exec();
    }
    SetKvScriptFormLoader(nullptr);
    SetKvHooks(nullptr);
    return rc;
}
