#pragma once
// An editor's text moved in and out of the editing control as the UTF-8 bytes it holds, without a trip
// through UTF-16: the SQL run reads its whole source and writes logs of tens of thousands of lines.
#include <string>
#include <string_view>

class QsciScintilla;

// The selection, else the whole text.
std::string KvEditorSourceBytes(const QsciScintilla &edit);
// Replaces the text with bytes (append false) or adds them at its end; the undo history is dropped, as
// setText and append drop it.
void KvPutEditorBytes(QsciScintilla &edit, std::string_view bytes, bool append);
