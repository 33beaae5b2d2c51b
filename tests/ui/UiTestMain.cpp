// The interface tests run headless unless a display platform is asked for explicitly.
#include "model/KvScriptReg.h"
#include "ui/KvApplication.h"
#include "ui/scriptforms/KvScriptForms.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    SetKvScriptInterfaceRegistration(RegisterKvScriptForms);
    TKvApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
