// The program Orvandel: the data module first, then the main window, then the message loop.
// The program reads no command line.
#include "model/DModule.h"
#include "model/KvHooks.h"
#include "model/KvScriptReg.h"
#include "ui/KvApplication.h"
#include "ui/KvFormMain.h"
#include "ui/KvUiDataModule.h"
#include "ui/KvUiHooks.h"

#include <memory>

int main(int argc, char **argv)
{
    // The script library is registered once, before anything else exists.
    KvScriptRegistry();
    TKvApplication app(argc, argv);
    TKvApplication::setApplicationName("Orvandel");
    TKvUiHooks hooks;
    SetKvHooks(&hooks);
    UiDataModule();
    int rc = 1;
    {
        TDModule module;
        TKvFormMain form(module.Pool(), module.Config());
        form.show();
        rc = app.exec();
    }
    SetKvHooks(nullptr);
    return rc;
}
