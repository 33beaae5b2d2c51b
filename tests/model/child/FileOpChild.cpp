// A child process for the kill -9 tests: one file operation of the model on a database, as the program
// runs it. It prints "go" once the database is open, just before the operation starts, and exits 0 when
// the operation succeeded.
//   orv_file_op_child backup|restore|xml|xls|password <database> <target>
// "password" sets <target> as the database's password. ORV_CHILD_KEY, when set, is the database's key. Without a database:
//   orv_file_op_child temp <target>
// creates a temporary file for target as the program does, prints its name and holds it until its input
// ends (or it is killed).
#include "model/KvExcelExport.h"
#include "model/KvExportSource.h"
#include "model/KvSqliteConPool.h"
#include "model/KvTempFile.h"
#include "model/KvXmlExport.h"
#include "base/Exception.h"
#include "xls/XlsWorkbook.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "temp") {
        std::string path;
        if (KvCreateTempFile(argv[2], path) < 0)
            return 1;
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
        while (std::getchar() != EOF) {}
        return 0;
    }
    if (argc != 4)
        return 2;
    const std::string op = argv[1], database = argv[2], target = argv[3];
    try {
        TKvSqliteConPool pool;
        pool.SetClientLibrary(std::string(ORV_PROGRAM_DIR) + "/libsqlite3.so");
        const char *key = std::getenv("ORV_CHILD_KEY");
        TKvSqliteDataBase *db = pool.RegisterDb(database, "db", key ? key : "");
        db->RefreshTables();
        std::printf("go\n");
        std::fflush(stdout);
        bool done = false;
        if (op == "backup") {
            db->BackupDb(target);
            done = true;
        } else if (op == "restore") {
            done = db->RestoreDb(target);
        } else if (op == "xml") {
            TKvExportSource source(*db);
            done = KvExportXmlFile(source, target, {}, {});
        } else if (op == "password") {
            db->ReSetPwd(target);
            done = true;
        } else if (op == "xls") {
            TKvExportSource source(*db);
            TXlsWorkbook book;
            done = !KvFillExcelWorkbook(source, book, {}).Cancelled &&
                   KvSaveExcelFile(book, target, source.OutputMode(), {});
        }
        return done ? 0 : 1;
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
}
