#pragma once
// Answering the program's file dialogs in tests: the path typed and accepted.
#include "ui/filedialog/KvDialogFrm.h"
#include "ui/KvModal.h"

#include <string>

namespace uitest {

// A modal runner that types the path into the file dialog it is given and accepts it.
inline TKvModalRunner TypeFile(const std::string &path)
{
    return [path](QDialog &d) {
        auto *f = qobject_cast<TKvDialogFrm *>(&d);
        if (!f)
            return int(QDialog::Rejected);
        f->SetTypedName(QString::fromStdString(path));
        f->OpenButtonClick();
        return f->result();
    };
}

} // namespace uitest
