// Screenshot of the first help sample's form: a script shows a table of its database in a form filled
// from the shipped Unit1 form file.
#include "TestSupport.h"
#include "model/KvScriptReg.h"
#include "model/KvScriptRun.h"
#include "model/KvSqliteConPool.h"
#include "script/TextFile.h"
#include "ui/scriptforms/KvScriptForms.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

// The form classes join the script library before it is first made.
void InstallScriptForms()
{
    SetKvScriptInterfaceRegistration(RegisterKvScriptForms);
    SetKvScriptFormLoader(KvScriptFormsLoader());
}

void ShootScriptForm(const std::function<void(QWidget &, const QString &)> &grab)
{
    testsupport::TempDir dir;
    const std::string file = dir.File("area.db");
    testsupport::Sqlite3Shell(file, "create table AreaInfo(编码 text, 名称 text, 人口 integer);"
                                    "insert into AreaInfo values ('010', '北京', 2189), ('021', '上海', 2487),"
                                    "('020', '广州', 1882), ('0755', '深圳', 1768);");
    TKvSqliteConPool pool;
    pool.SetClientLibrary(testsupport::ProjectEngine());
    TKvScriptRun run;
    run.QueryDb = pool.RegisterDb(file, "area", "");
    run.SetSearchPath(std::string(ORV_PROGRAM_DIR) + "/ScriptInfos;" + ORV_PROGRAM_DIR + "/ScriptInfos/窗口实例");
    std::string sample;
    orv::script::readTextFile(std::string(ORV_PROGRAM_DIR) + "/ScriptInfos/UseFrmScript.Zfs", sample);
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            grab(*d, "script-form-sample1");
            d->close();
        }
    });
    run.RunScript(sample);
}
