#include "model/KvScriptMembers.h"

namespace kvscript {

void RegisterMembers(Registry &r, size_t cls, const std::string &C, const std::vector<TMember> &rows)
{
    for (const TMember &m : rows) {
        if (!m.Decl.empty()) {
            r.addMethod(cls, m.Decl, m.Fn);
            continue;
        }
        const std::string getter = C + "_Get" + m.Name;
        if (!m.Index.empty()) {
            r.addMethod(cls, "function " + getter + "(index: " + m.Index + "):" + m.Type + ";", m.Get);
            r.addProperty(cls, "property " + m.Name + "[index: " + m.Index + "]:" + m.Type + " read " + getter + ";");
            continue;
        }
        r.addMethod(cls, "function " + getter + ":" + m.Type + ";", m.Get);
        std::string property = "property " + m.Name + ":" + m.Type + " read " + getter;
        if (m.Put) {
            const std::string setter = C + "_Put" + m.Name;
            r.addMethod(cls, "procedure " + setter + "(const Value: " + m.Type + ");", m.Put);
            property += " write " + setter;
        }
        r.addProperty(cls, property + ";");
    }
}

} // namespace kvscript
