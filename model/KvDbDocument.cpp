// The documentation workbook of a database: one sheet per user table with its columns and types.
#include "model/KvExcelExport.h"
#include "model/KvSqliteDataBase.h"
#include "base/Exception.h"
#include "xls/XlsError.h"
#include "xls/XlsWorkbook.h"

void TKvSqliteDataBase::CreateDbDocument(const std::string &DocFileName)
{
    try {
        TXlsWorkbook book;
        const int title = book.AddStyle({"宋体", 400, true, 10}); // 20 pt bold, palette red
        for (int i = 0; i < TableCount(); ++i) {
            TKvSqliteTable *table = GetTables(i);
            // System tables and views get no sheet.
            if (table->IsSystemTable() || table->IsView())
                continue;
            book.AddSheet(table->TableName());
            // Row 0 holds the title, row 1 the three headings, and field rows start at 2.
            book.Merge(0, 0, 0, 2);
            book.WriteText(0, 0, table->TableName(), title);
            book.WriteText(1, 0, "字段名称");
            book.WriteText(1, 1, "类型");
            book.WriteText(1, 2, "备注说明");
            // Columns are read on demand when the table has none loaded yet.
            if (table->FieldCount() == 0)
                table->RefreshTableInfo();
            for (int f = 0; f < table->FieldCount(); ++f) {
                const TKvFieldInfo *field = table->FieldItems(f);
                book.WriteText(f + 2, 0, field->FieldName(), 0, true);
                book.WriteText(f + 2, 1, field->DataType(), 0, true);
                book.WriteText(f + 2, 2, " ");
            }
        }
        KvSaveExcelFile(book, DocFileName, KvContentFileMode(*this), {});
    } catch (const EXlsError &e) {
        throw Exception(e.what());
    }
}
