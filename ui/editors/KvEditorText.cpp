#include "ui/editors/KvEditorText.h"

#include <Qsci/qsciscintilla.h>
#include <QAccessible>

std::string KvEditorSourceBytes(const QsciScintilla &edit)
{
    if (edit.hasSelectedText())
        return edit.selectedText().toStdString();
    const long length = edit.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto *bytes =
        static_cast<const char *>(edit.SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return bytes ? std::string(bytes, static_cast<size_t>(length)) : std::string();
}

void KvPutEditorBytes(QsciScintilla &edit, std::string_view bytes, bool append)
{
    const bool readOnly = edit.isReadOnly();
    edit.setReadOnly(false);
    const long undo = edit.SendScintilla(QsciScintillaBase::SCI_GETUNDOCOLLECTION);
    const long events = edit.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
    edit.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
    // Every change the control reports is also converted for assistive technology, with the whole text
    // before it: appending a long log piece by piece would cost the square of its length. Nothing listens
    // while no such technology is active.
    if (!QAccessible::isActive())
        edit.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
    if (!append)
        edit.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    edit.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.data());
    edit.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, static_cast<unsigned long>(events));
    edit.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    edit.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, static_cast<unsigned long>(undo));
    edit.setReadOnly(readOnly);
}
