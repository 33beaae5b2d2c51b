#pragma once
// The interface's half of the data module: the skin data, the two highlighters and the message box.
// The pool and the configuration live in the model's data module.
#include "ui/look/KvSkinData.h"
#include "ui/look/KvSkinMessage.h"
#include "ui/editors/SynPasSyn.h"
#include "ui/editors/SynSQLSyn.h"

class TKvUiDataModule {
public:
    TKvUiDataModule();

    TKvSkinData bsSkinData1;
    TSynSQLSyn SynSQLSyn1;
    TSynPasSyn SynPasSyn1;
    TKvSkinMessage SkinMessageDlg;
};

// The one instance, made on first use (after the application object).
TKvUiDataModule &UiDataModule();
