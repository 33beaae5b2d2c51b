#pragma once
// A main window over a data module of its own: a Config.cfg written by the test in a temporary folder,
// and database files made with the sqlite3 shell.
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "model/DModule.h"
#include "ui/main/KvFormMain.h"

#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace uitest {

struct TRegEntry {
    std::string name, file;
};

class TMainWindowFixture {
public:
    explicit TMainWindowFixture(const std::vector<TRegEntry> &dbs, const std::string &flags = {})
    {
        std::ofstream cfg(Dir.File("Config.cfg"));
        cfg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SysConfig DllPath=\"" << testsupport::ProjectEngine()
            << "\" " << flags << "><RegisterDb>";
        for (const TRegEntry &e : dbs)
            cfg << "<Database DbFile=\"" << e.file << "\" DbName=\"" << e.name << "\" HasPwd=\"False\"/>";
        cfg << "</RegisterDb></SysConfig>\n";
        cfg.close();
        Module = std::make_unique<TDModule>(Dir.File("Config.cfg"));
        Form = std::make_unique<TKvFormMain>(Module->Pool(), Module->Config());
    }
    ~TMainWindowFixture()
    {
        Form.reset();
        Module.reset();
    }

    // A database file made by the sqlite3 shell.
    static std::string MakeDb(const testsupport::TempDir &dir, const std::string &name, const std::string &sql)
    {
        const std::string file = dir.File(name);
        testsupport::Sqlite3Shell(file, sql);
        return file;
    }

    testsupport::TempDir Dir;
    std::unique_ptr<TDModule> Module;
    std::unique_ptr<TKvFormMain> Form;
};

// A shown main window with the interface's hooks installed, over database files made in Dir; Show makes
// the window once those files exist.
struct TShownWindow {
    // First, so that the hooks go only after the window.
    TUiHooksInstalled Hooks;
    testsupport::TempDir Dir;
    std::unique_ptr<TMainWindowFixture> Fixture;
    TShownWindow() = default;
    TShownWindow(const TShownWindow &) = delete;
    TShownWindow &operator=(const TShownWindow &) = delete;
    void Show(const std::vector<TRegEntry> &dbs, const std::string &flags)
    {
        Fixture = std::make_unique<TMainWindowFixture>(dbs, flags);
        Form().show();
    }
    TKvFormMain &Form() { return *Fixture->Form; }
};

// The captions of a node's children.
inline std::vector<std::string> Captions(const QTreeWidgetItem *node)
{
    std::vector<std::string> r;
    for (int i = 0; node && i < node->childCount(); ++i)
        r.push_back(node->child(i)->text(0).toStdString());
    return r;
}

inline TKvTreeNode *Child(QTreeWidgetItem *node, const QString &caption)
{
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i)->text(0) == caption)
            return static_cast<TKvTreeNode *>(node->child(i));
    return nullptr;
}

// The node at the caption path under node, each step unfolded first (which fills it); nullptr when a step
// is missing.
inline TKvTreeNode *NodeAt(TKvTreeNode *node, std::span<const char *const> path)
{
    for (const char *caption : path) {
        if (!node)
            return nullptr;
        node->setExpanded(true);
        node = Child(node, caption);
    }
    return node;
}

// The sample schema: a table with a key, an index and a trigger, a table without either, and a view.
inline const char *SampleSchema =
    "CREATE TABLE Person(Id INTEGER PRIMARY KEY, Name TEXT NOT NULL, Age INT);"
    "CREATE INDEX PersonName ON Person(Name);"
    "CREATE TABLE Log(Msg TEXT, Code INT, PRIMARY KEY(Code));"
    "CREATE TRIGGER PersonLog AFTER INSERT ON Person BEGIN INSERT INTO Log VALUES(new.Name, new.Id); END;"
    "CREATE VIEW Adults AS SELECT Name, Age FROM Person WHERE Age >= 18;";

} // namespace uitest
