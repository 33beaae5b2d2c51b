// The editor's script mode: compiling and running the script. The script run fills this in.
#include "ui/FrameSqlEditor.h"

void TFrameSqlEditor::RunScript() {}
