#include "ui/KvUiDataModule.h"

// Every start begins with the second skin of the list.
TKvUiDataModule::TKvUiDataModule() { bsSkinData1.SetSkinIndex(1); }

TKvUiDataModule &UiDataModule()
{
    static TKvUiDataModule module;
    return module;
}
