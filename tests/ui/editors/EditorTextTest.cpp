#include "ui/editors/KvEditorText.h"

#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

// Bytes in and out of the editing control: UTF-8 as it stands, line ends untouched, the undo history
// dropped, a read-only control still read-only.
TEST(EditorText, BytesGoInAndComeOutAsTheyStand)
{
    const std::string chinese = "    执行语句：\r\nselect '表' as x;\n";
    struct TCase {
        bool ReadOnly;
        std::string First, Second;
        bool Append;
        std::string Expected;
    } cases[] = {
        {false, chinese, "--\n", true, chinese + "--\n"},
        {true, chinese, "line\r\n", false, "line\r\n"},
        {false, "old", "", false, ""},
        {true, "", chinese, true, chinese},
    };
    for (const TCase &c : cases) {
        QsciScintilla edit;
        edit.setUtf8(true);
        edit.setReadOnly(c.ReadOnly);
        KvPutEditorBytes(edit, c.First, false);
        KvPutEditorBytes(edit, c.Second, c.Append);
        EXPECT_EQ(edit.text().toStdString(), c.Expected) << c.Second;
        EXPECT_EQ(KvEditorSourceBytes(edit), c.Expected);
        EXPECT_FALSE(edit.isUndoAvailable());
        EXPECT_EQ(edit.isReadOnly(), c.ReadOnly);
    }
}

TEST(EditorText, TheSelectionElseTheWholeText)
{
    QsciScintilla edit;
    edit.setUtf8(true);
    edit.setText("select 1;\r\nselect '值';");
    EXPECT_EQ(KvEditorSourceBytes(edit), "select 1;\r\nselect '值';");
    edit.setSelection(0, 0, 0, 8);
    EXPECT_EQ(KvEditorSourceBytes(edit), "select 1");
    // A change the user makes after the bytes were put is undone as usual.
    KvPutEditorBytes(edit, "a", false);
    edit.selectAll(false);
    edit.insert("b");
    EXPECT_EQ(edit.text(), "ba");
    edit.undo();
    EXPECT_EQ(edit.text(), "a");
}
