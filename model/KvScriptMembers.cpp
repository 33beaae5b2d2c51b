/*
 * Registers a class's member table with the script registry. A method row goes in as its own
 * declaration text. A property row goes in as generated accessor declarations plus the property
 * line naming them. Every routine passes through Guarded, so an EAbort thrown inside reaches the
 * script as a raised EAbort.
 */
#include "model/KvScriptMembers.h"

#include "script/HostCall.h"
#include "base/Exception.h"

namespace kvscript {

namespace {

// The program's silent abort (an engine error already shown) reaches scripts as their own EAbort.
HostRoutine Guarded(HostRoutine fn)
{
    // An empty routine stays empty instead of becoming a wrapper around nothing.
    if (!fn)
        return fn;
    return [fn = std::move(fn)](orv::script::HostCall &c) {
        try {
            fn(c);
        } catch (const EAbort &e) {
            c.raise(e.what(), "EAbort");
        }
    };
}

} // namespace

void RegisterMembers(Registry &r, size_t cls, const std::string &C, const std::vector<TMember> &rows)
{
    for (const TMember &m : rows) {
        if (!m.Decl.empty()) {
            r.addMethod(cls, m.Decl, Guarded(m.Fn));
            continue;
        }
        // C "TFoo", Name "Size" and Type "Integer" with a setter give TFoo_GetSize, TFoo_PutSize
        // and "property Size:Integer read TFoo_GetSize write TFoo_PutSize;".
        const std::string getter = C + "_Get" + m.Name;
        if (!m.Index.empty()) {
            r.addMethod(cls, "function " + getter + "(index: " + m.Index + "):" + m.Type + ";", Guarded(m.Get));
            r.addProperty(cls, "property " + m.Name + "[index: " + m.Index + "]:" + m.Type + " read " + getter + ";");
            continue;
        }
        r.addMethod(cls, "function " + getter + ":" + m.Type + ";", Guarded(m.Get));
        std::string property = "property " + m.Name + ":" + m.Type + " read " + getter;
        if (m.Put) {
            const std::string setter = C + "_Put" + m.Name;
            r.addMethod(cls, "procedure " + setter + "(const Value: " + m.Type + ");", Guarded(m.Put));
            property += " write " + setter;
        }
        r.addProperty(cls, property + ";");
    }
}

} // namespace kvscript
