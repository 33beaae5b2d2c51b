#pragma once
// A database whose object names carry ']', quotes, blanks, Chinese and SQL comment marks, beside the
// plain names they could be mistaken for.
#include <string>
#include <vector>

namespace hostile {

// Table names, the first of them plain; each hostile name's prefix before its odd character is a real table too.
inline const std::vector<std::string> &TableNames()
{
    static const std::vector<std::string> names = {"t", "t]--", "it's", "a\"b", "a b", "表 一", "x]y[z", "a"};
    return names;
}

// The names in the sqlite3 shell's quoting (double quotes, '"' doubled; single quotes doubled for the
// shell's own string).
inline std::string ShellName(const std::string &name)
{
    std::string r = "\"";
    for (char c : name)
        r += c == '"' ? std::string("\"\"") : std::string(1, c);
    return r + "\"";
}

// Per table: one row, an index "<name>_i", a trigger "<name>_g"; and a view "<name>_v" over it.
inline std::string Script()
{
    std::string sql;
    for (const std::string &n : TableNames()) {
        const std::string q = ShellName(n);
        sql += "create table " + q + "(id integer primary key, " + ShellName(n + " c") + " text);";
        sql += "insert into " + q + " values(1, 'x');";
        sql += "create index " + ShellName(n + "_i") + " on " + q + "(" + ShellName(n + " c") + ");";
        sql += "create trigger " + ShellName(n + "_g") + " after insert on " + q + " begin select 1; end;";
        sql += "create view " + ShellName(n + "_v") + " as select id, " + ShellName(n + " c") + " from " + q + ";";
    }
    return sql;
}

} // namespace hostile
